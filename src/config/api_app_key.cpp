#include "config/api_app_key.h"

#include <algorithm>
#include <cctype>

#include "os/ini_file.h"

namespace {

constexpr std::size_t kAppKeyChars = 32;
// Room for more than a key, so an over-long value is seen and refused
// rather than cut to a key that looks valid.
constexpr std::size_t kReadBufferChars = 2 * kAppKeyChars;

bool IsAppKey(const std::string& text) {
  const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  return text.size() == kAppKeyChars && std::all_of(text.begin(), text.end(), isHexDigit);
}

}  // namespace

std::string ReadApiAppKey(const std::string& customIniPathA) {
  const std::string value =
      os::IniReadString(customIniPathA, kApiAppKeySection, kApiAppKeyName, "", kReadBufferChars);
  return IsAppKey(value) ? value : std::string(kPlaceholderApiAppKey);
}
