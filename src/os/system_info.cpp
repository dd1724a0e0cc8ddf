#include "os/system_info.h"
#include "os/ascii_case.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace os {
namespace {

constexpr std::uint16_t kEnglishUnitedStates = 0x0409;

struct LocaleLanguage {
  std::string_view language;   // lower case
  std::string_view territory;  // upper case; empty: any territory of the language
  std::uint16_t languageId;
};

// Exact language and territory rows first; the language-only rows catch the
// other territories.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "", 0x0804},   {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09},
    {"en", "CA", 0x1009}, {"en", "", 0x0409},   {"ko", "", 0x0412},   {"ja", "", 0x0411},
    {"id", "", 0x0421},   {"de", "", 0x0407},   {"fr", "", 0x040C},   {"it", "", 0x0410},
    {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816}, {"pt", "", 0x0816},   {"es", "ES", 0x0C0A},
    {"es", "MX", 0x080A}, {"es", "", 0x0C0A},   {"ru", "", 0x0419},   {"tr", "", 0x041F},
    {"vi", "", 0x042A},   {"th", "", 0x041E},
};

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::optional<std::uint16_t> FindLanguageId(std::string_view language, std::string_view territory) {
  for (const LocaleLanguage& row : kLocaleLanguages) {
    if (row.language == language && row.territory == territory) return row.languageId;
  }
  return std::nullopt;
}

// guards adapterAddressOverride
std::mutex adapterAddressOverrideMutex;
// Set: the test seam's answer; unset: ask the system.
std::optional<std::optional<MacAddress>> adapterAddressOverride;

bool IsZero(const MacAddress& address) {
  return std::all_of(address.begin(), address.end(), [](std::uint8_t byte) { return byte == 0; });
}

std::optional<MacAddress> QueryFirstAdapterMacAddress() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return std::nullopt;
  std::optional<MacAddress> best;
  const char* bestName = nullptr;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0 || entry->ifa_name == nullptr) continue;
    sockaddr_ll link;
    std::memcpy(&link, entry->ifa_addr, sizeof link);
    if (link.sll_halen != 6) continue;
    MacAddress address;
    std::copy_n(link.sll_addr, address.size(), address.begin());
    if (IsZero(address)) continue;
    if (bestName == nullptr || std::strcmp(entry->ifa_name, bestName) < 0) {
      best = address;
      bestName = entry->ifa_name;
    }
  }
  freeifaddrs(interfaces);
  return best;
}

}  // namespace

std::uint16_t LanguageIdFromLocaleName(std::string_view localeName) {
  // "ll_CC.codeset@modifier": only the language and the territory count.
  const std::size_t end = localeName.find_first_of(".@");
  if (end != std::string_view::npos) localeName = localeName.substr(0, end);
  const std::size_t separator = localeName.find('_');
  const std::string language = AsciiLower(localeName.substr(0, separator));
  const std::string territory =
      separator == std::string_view::npos ? std::string() : ToUpper(localeName.substr(separator + 1));
  if (const auto exact = FindLanguageId(language, territory)) return *exact;
  if (const auto anyTerritory = FindLanguageId(language, "")) return *anyTerritory;
  return kEnglishUnitedStates;
}

std::uint16_t UserDefaultUiLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LanguageIdFromLocaleName(value);
  }
  return kEnglishUnitedStates;
}

SystemVersion GetSystemVersion() { return SystemVersion{}; }

int MainMonitorDpi() { return kMainMonitorDpi; }

std::optional<MacAddress> FirstAdapterMacAddress() {
  {
    std::lock_guard<std::mutex> lock(adapterAddressOverrideMutex);
    if (adapterAddressOverride) return *adapterAddressOverride;
  }
  return QueryFirstAdapterMacAddress();
}

void SetAdapterMacAddressForTesting(std::optional<MacAddress> address) {
  std::lock_guard<std::mutex> lock(adapterAddressOverrideMutex);
  adapterAddressOverride.emplace(address);
}

void ResetAdapterMacAddressForTesting() {
  std::lock_guard<std::mutex> lock(adapterAddressOverrideMutex);
  adapterAddressOverride.reset();
}

}  // namespace os
