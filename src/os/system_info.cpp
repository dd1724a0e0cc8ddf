#include "os/system_info.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/ascii_case.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
// What Windows reports for a locale it has no language id of its own for.
constexpr std::uint16_t kCustomUnspecified = 0x1000;

struct LocaleLanguage {
  std::string_view language;   // lower case
  std::string_view territory;  // upper case; empty: the locale names no territory
  std::uint16_t languageId;
};

// Windows' ids of each language and territory of the languages the program
// knows: the territory is part of the id (de_AT is 0x0C07, not 0x0407).
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "MO", 0x1404}, {"zh", "", 0x0804},

    {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09}, {"en", "JM", 0x2009},
    {"en", "BZ", 0x2809}, {"en", "TT", 0x2C09}, {"en", "ZW", 0x3009}, {"en", "PH", 0x3409},
    {"en", "IN", 0x4009}, {"en", "MY", 0x4409}, {"en", "SG", 0x4809}, {"en", "", 0x0409},

    {"ko", "KR", 0x0412}, {"ko", "", 0x0412},   {"ja", "JP", 0x0411}, {"ja", "", 0x0411},
    {"id", "ID", 0x0421}, {"id", "", 0x0421},

    {"de", "DE", 0x0407}, {"de", "CH", 0x0807}, {"de", "AT", 0x0C07}, {"de", "LU", 0x1007},
    {"de", "LI", 0x1407}, {"de", "", 0x0407},

    {"fr", "FR", 0x040C}, {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C}, {"fr", "MC", 0x180C}, {"fr", "", 0x040C},

    {"it", "IT", 0x0410}, {"it", "CH", 0x0810}, {"it", "", 0x0410},
    {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816}, {"pt", "", 0x0816},

    {"es", "ES", 0x0C0A}, {"es", "MX", 0x080A}, {"es", "GT", 0x100A}, {"es", "CR", 0x140A},
    {"es", "PA", 0x180A}, {"es", "DO", 0x1C0A}, {"es", "VE", 0x200A}, {"es", "CO", 0x240A},
    {"es", "PE", 0x280A}, {"es", "AR", 0x2C0A}, {"es", "EC", 0x300A}, {"es", "CL", 0x340A},
    {"es", "UY", 0x380A}, {"es", "PY", 0x3C0A}, {"es", "BO", 0x400A}, {"es", "SV", 0x440A},
    {"es", "HN", 0x480A}, {"es", "NI", 0x4C0A}, {"es", "PR", 0x500A}, {"es", "US", 0x540A},
    {"es", "", 0x0C0A},

    {"ru", "RU", 0x0419}, {"ru", "MD", 0x0819}, {"ru", "", 0x0419},
    {"tr", "TR", 0x041F}, {"tr", "", 0x041F},   {"vi", "VN", 0x042A}, {"vi", "", 0x042A},
    {"th", "TH", 0x041E}, {"th", "", 0x041E},
};

bool IsKnownLanguage(std::string_view language) {
  for (const LocaleLanguage& row : kLocaleLanguages) {
    if (row.language == language) return true;
  }
  return false;
}

std::optional<std::uint16_t> FindLanguageId(std::string_view language, std::string_view territory) {
  for (const LocaleLanguage& row : kLocaleLanguages) {
    if (row.language == language && row.territory == territory) return row.languageId;
  }
  return std::nullopt;
}

Mutex adapterAddressOverrideMutex;
// Set: the test seam's answer; unset: ask the system.
std::optional<std::optional<MacAddress>> adapterAddressOverride GUARDED_BY(adapterAddressOverrideMutex);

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
      separator == std::string_view::npos ? std::string() : AsciiUpper(localeName.substr(separator + 1));
  if (const auto exact = FindLanguageId(language, territory)) return *exact;
  // A territory Windows has no id for gives its "custom" id, not the
  // language's main one.
  if (IsKnownLanguage(language)) return kCustomUnspecified;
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
    os::MutexLock lock(adapterAddressOverrideMutex);
    if (adapterAddressOverride) return *adapterAddressOverride;
  }
  return QueryFirstAdapterMacAddress();
}

void SetAdapterMacAddressForTesting(std::optional<MacAddress> address) {
  os::MutexLock lock(adapterAddressOverrideMutex);
  adapterAddressOverride.emplace(address);
}

void ResetAdapterMacAddressForTesting() {
  os::MutexLock lock(adapterAddressOverrideMutex);
  adapterAddressOverride.reset();
}

}  // namespace os
