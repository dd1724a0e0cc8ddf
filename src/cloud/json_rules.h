// The reading rules of the maker's JSON documents, shared by the model-info
// reader and the reply reader of the HTTP helpers. An integer: absent or
// null gives 0, true 1 and false 0, a fraction is cut towards zero. A text:
// absent or null gives empty text, a number its decimal text, true and
// false "true" and "false". A value these rules do not cover (an array or
// object, text for an integer, an integer beyond 32 bits) gives nothing.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <string_view>

// The member of an object; the null value when it is absent or the value is
// not an object.
const Json::Value& JsonMember(const Json::Value& object, std::string_view key);

std::optional<int> JsonInt(const Json::Value& value);
// UTF-8 text as the document holds it.
std::optional<std::string> JsonText(const Json::Value& value);
