// The open-web-page action's address signing (the digest is MD5HexUpper of
// config/base64_md5.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>


// The settings of the open-web-page signing, in custom.ini section
// [web_signing]: partner_host, personal_center_host and signing_key, each
// empty by default. An empty host matches no address.
struct WebSigningSettings {
  std::wstring partnerHost;
  std::wstring personalCentreHost;
  std::string signingKey;  // shared with the personal-centre service
};
WebSigningSettings ReadWebSigningSettings();

// The host of an address "scheme://[userinfo@]host[:port]/...", as a browser
// would connect to it: the authority ends at "/", "\", "?" or "#", user
// information before the last "@" and a port are dropped. Empty when the
// address has no authority.
std::wstring UrlHost(std::wstring_view address);

// The address the open-web-page action opens, for the device serial and the
// time in seconds since 1970. Hosts are compared with the parsed host of the
// address, without regard to case:
//   partner host: the Base64 text of serial + time appended directly;
//   personal-centre host: "?sn=" serial (percent-encoded) "&sign="
//   md5(key + serial + time) "&timestamp=" time appended;
//   otherwise the address unchanged.
std::wstring SignWebAddress(const std::wstring& address, const std::wstring& serial, std::int64_t unixSeconds,
                            const WebSigningSettings& settings);
