// The open-web-page action's address signing.
#include "commands/web_signing.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/ini_file.h"
#include "os/paths.h"

namespace {

std::string HexDigits(const unsigned char* bytes, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += HexDigit(bytes[i] >> 4);
    text += HexDigit(bytes[i]);
  }
  return text;
}

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

bool HostIs(const std::wstring& host, const std::wstring& wanted) {
  return !wanted.empty() && AsciiLower(host) == AsciiLower(wanted);
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string ReadSetting(const std::string& iniPath, const char* key) {
  return os::IniReadString(iniPath, "web_signing", key, "", 256);
}

}  // namespace

std::string MD5HexUpper(const std::string& bytes) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length != 16) {
    return {};
  }
  return HexDigits(digest, length);
}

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
    const std::string sign = ToLowerAscii(MD5HexUpper(settings.signingKey + narrowSerial + time));
    return address + L"?sn=" + serial + L"&sign=" + AnsiToWide(sign) + L"&timestamp=" + AnsiToWide(time);
  }
  return address;
}
