// The app key of the maker's API that the program is configured with. The
// real key belongs to the maker's server account, so it is not part of the
// sources: the installation sets it as [server] app_key in custom.ini, and
// until it does a placeholder of the same form stands in.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kApiAppKeySection = "server";
inline constexpr std::string_view kApiAppKeyName = "app_key";
inline constexpr std::string_view kPlaceholderApiAppKey = "00000000000000000000000000000000";

// [server] app_key of that custom.ini when it holds 32 hexadecimal digits,
// else the placeholder.
std::string ReadApiAppKey(const std::string& customIniPathA);
