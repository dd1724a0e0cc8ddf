// How requests to the maker's API and its partners are written and their
// replies read: the one place that builds query strings, form bodies and JSON
// bodies, and the one reader of reply members.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <string_view>

// Pairs "key=value" joined by "&" in the order added; every value encoded
// with UrlEncode, keys kept as they stand (they are the requests' fixed names).
class RequestFields {
 public:
  RequestFields& Add(std::string_view key, std::string_view value);
  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

// The address with the query appended: after a trailing "?" as it stands,
// else after "?" (or "&" when the address has a query already). An empty
// query leaves the address unchanged; an empty address stays empty.
std::string WithQuery(const std::string& url, const RequestFields& query);

// The JSON writer's compact form: no spaces or line breaks, members sorted by
// name byte by byte, followed by one line feed.
std::string CompactJsonBody(const Json::Value& body);

// A reply parsed as JSON; nothing when it does not parse or is not an object.
std::optional<Json::Value> ParseReplyObject(std::string_view text);
// A member by the reading rules; nothing when it cannot be converted.
std::optional<std::string> ReplyText(const Json::Value& reply, std::string_view key);
std::optional<int> ReplyInt(const Json::Value& reply, std::string_view key);
