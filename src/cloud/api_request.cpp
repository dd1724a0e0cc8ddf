#include "cloud/api_request.h"

#include <sstream>

#include "cloud/json_rules.h"
#include "config/text_helpers.h"
#include "os/json_text.h"

namespace {

// Replies are small JSON objects; a larger text is no reply of the API.
constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;
constexpr int kMaxReplyDepth = 64;

}  // namespace

RequestFields& RequestFields::Add(std::string_view key, std::string_view value) {
  if (!text_.empty()) text_ += '&';
  text_ += key;
  text_ += '=';
  text_ += UrlEncode(std::string(value));
  return *this;
}

std::string WithQuery(const std::string& url, const RequestFields& query) {
  if (url.empty() || query.empty()) return url;
  if (url.back() == '?') return url + query.Text();
  return url + (url.find('?') == std::string::npos ? '?' : '&') + query.Text();
}

std::string CompactJsonBody(const Json::Value& body) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // A value read from a document may carry its comments, which the writer
  // would put on lines of their own.
  builder["commentStyle"] = "None";
  return Json::writeString(builder, body) + "\n";
}

std::optional<Json::Value> ParseReplyObject(std::string_view text) {
  if (text.empty() || text.size() > kMaxReplyBytes) return std::nullopt;
  Json::CharReaderBuilder settings;
  settings["collectComments"] = false;
  settings["stackLimit"] = kMaxReplyDepth;
  Json::Value root;
  if (!os::ParseJson(text, root, settings)) return std::nullopt;
  if (!root.isObject()) return std::nullopt;
  return root;
}

std::optional<std::string> ReplyText(const Json::Value& reply, std::string_view key) {
  return JsonText(JsonMember(reply, key));
}

std::optional<int> ReplyInt(const Json::Value& reply, std::string_view key) {
  return JsonInt(JsonMember(reply, key));
}
