// Reading JSON from outside the program (peers' replies, files, pages): one
// parse that a hostile document cannot crash.
#pragma once

#include <json/json.h>

#include <string>
#include <string_view>

namespace os {

// Parses text into root with the reader settings given, or the JSON
// library's defaults. False for text that is not JSON or that nests beyond
// the settings' stack limit (the reader throws then); root may be partly
// filled on failure, and errors, when given, gets the reader's message.
bool ParseJson(std::string_view text, Json::Value& root, const Json::CharReaderBuilder& settings,
               std::string* errors = nullptr);
bool ParseJson(std::string_view text, Json::Value& root);

}  // namespace os
