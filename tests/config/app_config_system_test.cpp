#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_config.h"
#include "os/autostart.h"
#include "support/temp_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class AppConfigSystemTest : public ::testing::Test {
 protected:
  std::filesystem::path Entry(const std::string& name) const {
    return folders_.userConfig() / "autostart" / (name + ".desktop");
  }
  void WriteChannel(const std::string& channel) {
    WriteFileBytes(folders_.program() / "custom.ini", "[channel]\r\nchannel=" + channel + "\r\n");
  }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(AppConfigSystemTest, AutoStartEntryIsWrittenAndClearedForTheChannel) {
  WriteChannel("edition1");
  CAppConfig* config = CAppConfig::Instance();
  ASSERT_TRUE(config->SetAutoStart());
  EXPECT_EQ(config->GetStartup(), "on");
  const std::string entry = ReadFileBytes(Entry("edition1"));
  EXPECT_NE(entry.find("Exec=\"" + os::ExecutablePath().string() + "\" -auto"), std::string::npos) << entry;

  ASSERT_TRUE(config->ClearAutoStart());
  EXPECT_EQ(config->GetStartup(), "off");
  EXPECT_FALSE(std::filesystem::exists(Entry("edition1")));
  EXPECT_TRUE(config->ClearAutoStart());  // a missing entry is no error
}

TEST_F(AppConfigSystemTest, AnEmptyOrUnsafeChannelUsesTheFallbackEntryName) {
  const std::filesystem::path fallback = Entry(std::string(os::kFallbackChannelName));
  for (const std::string channel : {"", "../evil", "a/b"}) {
    WriteChannel(channel);
    // The channel is read once per process, so each case starts one.
    EXPECT_EQ(testsupport::RunInChildProcess([] {
                if (!CAppConfig::Instance()->SetAutoStart()) throw 1;
              }),
              0);
    EXPECT_TRUE(std::filesystem::exists(fallback)) << channel;
    EXPECT_FALSE(std::filesystem::exists(folders_.userConfig() / "evil.desktop"));
    std::filesystem::remove(fallback);
  }
}

TEST_F(AppConfigSystemTest, UiLanguageComesFromTheLocaleEnvironment) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {
      {"en_GB.UTF-8", "EN_US"}, {"zh_HK.UTF-8", "EN_US"}, {"vi_VN.UTF-8", "VI_VN"},
      {"zh_CN.UTF-8", "ZH_CN"}, {"fr_FR.UTF-8", "FR_Fr"}, {"C", "EN_US"},
      // The territory counts, as it does for the system's language id.
      {"de_DE.UTF-8", "DE_DE"}, {"de_AT.UTF-8", "EN_US"}, {"pt_PT.UTF-8", "EN_US"}, {"es_MX.UTF-8", "EN_US"},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);  // no other thread runs in this test
    EXPECT_EQ(config->DetectUiLanguage(), c.code) << c.locale;
  }
  unsetenv("LC_ALL");
}

TEST_F(AppConfigSystemTest, ApplicationScaleMapsToDpi) {
  const struct {
    int percent;
    int dpi;
  } cases[] = {{100, 96}, {125, 120}, {150, 144}, {175, 168}, {200, 192}, {110, 96}, {0, 96}};
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    config->SetAppDpi(c.percent);
    EXPECT_EQ(config->GetScreenDpi(), c.dpi) << c.percent;
  }
  EXPECT_FALSE(config->IsWindows7());
}

TEST(PenColour, RunsAndFallback) {
  const struct {
    int index;
    std::uint32_t argb;
  } cases[] = {{0, 0xFFF40687}, {11, 0xFFF40687}, {12, 0xFFC010F3}, {50, 0xFF390DC9}, {51, 0xFF390DC9},
               {52, 0xFF0D4FC9}, {110, 0xFF39F66A}, {129, 0xFF3AF11B}, {130, 0xFFFF0000}, {-1, 0xFFFF0000}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(GetPenColor(c.index)), c.argb) << c.index;
}

TEST(IntToStringStream, LowerCaseHexWithoutPrefix) {
  EXPECT_EQ(IntToStringStream(255), "ff");
  EXPECT_EQ(IntToStringStream(4096), "1000");
  EXPECT_EQ(IntToStringStream(0), "0");
  EXPECT_EQ(IntToStringStream(-1), "ffffffff");
}

}  // namespace
