// What the key-action executor (CModelConfig::ExecuteKeyAction and its
// neighbours in model_config.h) uses that stands on its own: the address
// signing of the open-web-page action, the DPI ladders and the repeat-delete
// timer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/window_handle.h"

// The repeat-delete timer on the main window: an id of its own, so starting
// or stopping it never touches the link monitor (timer 1) or any other timer
// of that window.
inline constexpr std::uintptr_t kRepeatDeleteTimerId = 0xDE1E;

// One tick of the repeat-delete timer: a Backspace key-down and no key-up,
// as a held key's auto-repeat.
void RepeatDeleteTimerProc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);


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
//   personal-centre host: "?sn=" serial "&sign=" md5(key + serial + time)
//   "&timestamp=" time appended;
//   otherwise the address unchanged.
std::wstring SignWebAddress(const std::wstring& address, const std::wstring& serial, std::int64_t unixSeconds,
                            const WebSigningSettings& settings);

// The DPI level after level on the ladder of the mouse model (and, for
// models 3 and 5, the device family); empty when the model has no ladder or
// the level is not on it.
std::string NextDpiLevel(int modelIndex, int deviceFamily, const std::string& level);
