#include "os/system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct LocaleCase {
  std::string locale;
  std::uint16_t languageId;
};

void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << ::testing::PrintToString(locale.locale); }

class LanguageIdFromLocaleNameTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageIdFromLocaleNameTest, MapsToTheWindowsLanguageId) {
  EXPECT_EQ(os::LanguageIdFromLocaleName(GetParam().locale), GetParam().languageId) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageIdFromLocaleNameTest,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", 0x0804}, LocaleCase{"zh_TW.UTF-8", 0x0404},
                      LocaleCase{"zh_HK.UTF-8", 0x0C04}, LocaleCase{"zh_SG.GB2312", 0x1004},
                      LocaleCase{"zh_MO", 0x1404}, LocaleCase{"en_GB.UTF-8", 0x0809},
                      LocaleCase{"en_US", 0x0409}, LocaleCase{"en_IN.UTF-8", 0x4009},
                      LocaleCase{"de_AT.UTF-8", 0x0C07}, LocaleCase{"de_CH", 0x0807},
                      LocaleCase{"fr_CA.UTF-8", 0x0C0C}, LocaleCase{"de", 0x0407},
                      LocaleCase{"de_BE.UTF-8", 0x1000}, LocaleCase{"en_DK.UTF-8", 0x1000},
                      LocaleCase{"pt_BR.UTF-8", 0x0416}, LocaleCase{"pt", 0x0816},
                      LocaleCase{"es_MX.UTF-8", 0x080A}, LocaleCase{"es_AR.UTF-8", 0x2C0A},
                      LocaleCase{"vi_VN", 0x042A}, LocaleCase{"ko_KR.EUC-KR", 0x0412},
                      LocaleCase{"de_DE.UTF-8@euro", 0x0407}, LocaleCase{"sr_RS@latin", 0x0409},
                      LocaleCase{"th_TH", 0x041E}, LocaleCase{"C", 0x0409}, LocaleCase{"C.UTF-8", 0x0409},
                      LocaleCase{"POSIX", 0x0409}, LocaleCase{"", 0x0409}, LocaleCase{"_", 0x0409},
                      LocaleCase{"xx_YY", 0x0409}));

// Each test runs in its own process, so changing the environment here
// touches no other test.
TEST(UserDefaultUiLanguageTest, FirstNonEmptyVariableWins) {
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(os::UserDefaultUiLanguage(), 0x0419);

  setenv("LC_ALL", "tr_TR.UTF-8", 1);
  EXPECT_EQ(os::UserDefaultUiLanguage(), 0x041F);

  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(os::UserDefaultUiLanguage(), 0x0411);

  unsetenv("LANG");
  EXPECT_EQ(os::UserDefaultUiLanguage(), 0x0409);
}

TEST(SystemVersionTest, MatchesNoWindowsVersionTest) {
  const os::SystemVersion version = os::GetSystemVersion();
  EXPECT_FALSE(version.major == 6 && version.minor == 1);  // Windows 7
  EXPECT_FALSE(version.major > 6 || (version.major == 6 && version.minor >= 3));
}

TEST(AdapterMacAddressTest, SeamReplacesAndResetRestoresTheQuery) {
  const std::optional<os::MacAddress> real = os::FirstAdapterMacAddress();
  const os::MacAddress planted{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

  os::SetAdapterMacAddressForTesting(planted);
  EXPECT_EQ(os::FirstAdapterMacAddress(), planted);
  os::SetAdapterMacAddressForTesting(std::nullopt);
  EXPECT_EQ(os::FirstAdapterMacAddress(), std::nullopt);

  os::ResetAdapterMacAddressForTesting();
  EXPECT_EQ(os::FirstAdapterMacAddress(), real);
}

TEST(AdapterMacAddressTest, RealQueryNeverAnswersZero) {
  const std::optional<os::MacAddress> address = os::FirstAdapterMacAddress();
  if (address) {
    EXPECT_NE(*address, os::MacAddress{});
  }
}

}  // namespace
