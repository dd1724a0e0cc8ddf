// System queries of the operating-system stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The user's UI language as a Windows language id, from the first non-empty
// of LC_ALL, LC_MESSAGES and LANG ("zh_CN.UTF-8" gives 0x0804, "de_AT"
// 0x0C07: language and territory, as Windows numbers them). A known language
// with a territory Windows has no id for gives 0x1000, as Windows does; "C",
// "POSIX", unset or an unknown language give 0x0409 (English, United States).
std::uint16_t UserDefaultUiLanguage();
// The mapping itself, for one locale name.
std::uint16_t LanguageIdFromLocaleName(std::string_view localeName);

// The system version. Fixed values that no Windows-version test matches.
struct SystemVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
};
SystemVersion GetSystemVersion();

// DPI of the main monitor.
inline constexpr int kMainMonitorDpi = 96;
int MainMonitorDpi();

// The hardware address of the first non-loopback network interface with a
// non-zero address, in interface-name order; nullopt when there is none.
using MacAddress = std::array<std::uint8_t, 6>;
std::optional<MacAddress> FirstAdapterMacAddress();
// Test seam: answer FirstAdapterMacAddress with this value (nullopt: none);
// Reset restores the real query.
void SetAdapterMacAddressForTesting(std::optional<MacAddress> address);
void ResetAdapterMacAddressForTesting();

}  // namespace os
