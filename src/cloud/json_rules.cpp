#include "cloud/json_rules.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace {

std::string RealText(double number) {
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), number);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

}  // namespace

const Json::Value& JsonMember(const Json::Value& object, std::string_view key) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  const Json::Value* found = object.find(key.data(), key.data() + key.size());
  return found ? *found : Json::Value::nullSingleton();
}

std::optional<int> JsonInt(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue: return 0;
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    case Json::intValue: {
      const Json::Value::LargestInt number = value.asLargestInt();
      if (number < INT_MIN || number > INT_MAX) return std::nullopt;
      return static_cast<int>(number);
    }
    case Json::uintValue:
      if (value.asLargestUInt() > static_cast<Json::Value::LargestUInt>(INT_MAX)) return std::nullopt;
      return static_cast<int>(value.asLargestUInt());
    case Json::realValue: {
      const double cut = std::trunc(value.asDouble());
      if (!std::isfinite(cut) || cut < static_cast<double>(INT_MIN) || cut > static_cast<double>(INT_MAX)) {
        return std::nullopt;
      }
      return static_cast<int>(cut);
    }
    default: return std::nullopt;
  }
}

std::optional<std::string> JsonText(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue: return std::string();
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      return begin ? std::string(begin, end) : std::string();
    }
    case Json::booleanValue: return std::string(value.asBool() ? "true" : "false");
    case Json::intValue: return std::to_string(value.asLargestInt());
    case Json::uintValue: return std::to_string(value.asLargestUInt());
    case Json::realValue: return RealText(value.asDouble());
    default: return std::nullopt;
  }
}
