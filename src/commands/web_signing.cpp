// The open-web-page action's address signing.
#include "commands/web_signing.h"

#include <algorithm>

#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/ini_file.h"
#include "os/paths.h"

namespace {

bool HostIs(const std::wstring& host, const std::wstring& wanted) {
  return !wanted.empty() && os::AsciiLower(host) == os::AsciiLower(wanted);
}

std::string ReadSetting(const std::string& iniPath, const char* key) {
  return os::IniReadString(iniPath, "web_signing", key, "", 256);
}

}  // namespace

WebSigningSettings ReadWebSigningSettings() {
  const std::string iniPath = os::PathToAnsi(os::ProgramFileForWriting("custom.ini"));
  WebSigningSettings settings;
  settings.partnerHost = AnsiToWide(ReadSetting(iniPath, "partner_host"));
  settings.personalCentreHost = AnsiToWide(ReadSetting(iniPath, "personal_center_host"));
  settings.signingKey = ReadSetting(iniPath, "signing_key");
  return settings;
}

std::wstring UrlHost(std::wstring_view address) {
  const std::size_t separator = address.find(L"://");
  if (separator == std::wstring_view::npos || separator == 0) return {};
  std::wstring_view authority = address.substr(separator + 3);
  authority = authority.substr(0, std::min(authority.find_first_of(L"/\\?#"), authority.size()));
  const std::size_t at = authority.rfind(L'@');
  if (at != std::wstring_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == L'[') {
    const std::size_t close = authority.find(L']');
    return std::wstring(authority.substr(0, close == std::wstring_view::npos ? authority.size() : close + 1));
  }
  return std::wstring(authority.substr(0, std::min(authority.find(L':'), authority.size())));
}

std::wstring SignWebAddress(const std::wstring& address, const std::wstring& serial, std::int64_t unixSeconds,
                            const WebSigningSettings& settings) {
  const std::wstring host = UrlHost(address);
  const std::string narrowSerial = WideToAnsi(serial);
  const std::string time = Int64ToString(unixSeconds);
  if (HostIs(host, settings.partnerHost)) {
    const std::string stamped = narrowSerial + time;
    return address + AnsiToWide(Base64Encode(stamped.data(), static_cast<std::int32_t>(stamped.size())));
  }
  if (HostIs(host, settings.personalCentreHost)) {
    const std::string sign = os::AsciiLower(MD5HexUpper(settings.signingKey + narrowSerial + time));
    // The serial comes from the device: encoded, it cannot add parameters.
    return address + L"?sn=" + AnsiToWide(UrlEncode(narrowSerial)) + L"&sign=" + AnsiToWide(sign) +
           L"&timestamp=" + AnsiToWide(time);
  }
  return address;
}
