// Feeds arbitrary bytes to the reply reader of the HTTP helpers and checks
// what must hold for every input: nothing crashes, a parsed reply is an
// object, the members the requests read convert or count as missing, and
// the compact JSON writer gives one line that reads back as an object.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "cloud/api_request.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<Json::Value> reply = ParseReplyObject(input);
  if (!reply) return 0;
  Check(reply->isObject());
  for (const char* key : {"status", "statusCode"}) {
    const std::optional<int> value = ReplyInt(*reply, key);
    if (!reply->isMember(key) || (*reply)[key].isNull()) Check(value == 0);
  }
  for (const char* key : {"message", "token"}) {
    const std::optional<std::string> value = ReplyText(*reply, key);
    const Json::Value& member = (*reply)[key];
    Check(value.has_value() == !(member.isArray() || member.isObject()));
    if (member.isString()) Check(*value == member.asString());
  }
  const std::string compact = CompactJsonBody(*reply);
  Check(!compact.empty() && compact.back() == '\n');
  Check(compact.find('\n') == compact.size() - 1);
  // The writer re-encodes text that is not UTF-8, so only the shape holds
  // for every input; a body the requests build is always UTF-8.
  const std::optional<Json::Value> again = ParseReplyObject(compact);
  Check(again.has_value());
  return 0;
}
