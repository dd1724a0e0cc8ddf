// The settings object's session checks against a recording twin of its
// session services: the speech-service connection, the tips and the event log.
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/clock.h"
#include "support/neighbour_doubles.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"

namespace {

using testsupport::Neighbours;
using Strings = std::vector<std::string>;

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() { os::InstallClock(&clock_); }
  ~SessionTest() override { os::InstallClock(nullptr); }

  // Settings that select the back-end kind.
  void UseBackend(int kind) {
    CAppConfig* config = CAppConfig::Instance();
    config->SetRecognitionEngine(kind == 3 ? "talvex_local_mic" : "xf");
    config->SetAsrLang(kind == 4 ? "on" : "off");
    config->SetLanguage("ZH_CN");
    ASSERT_EQ(config->GetAsrBackendKind(), kind);
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::ManualClock clock_;
  testsupport::RecordingSessionServices services_;
  testsupport::Installed<ISessionServices> installed_{InstallSessionServices, &services_};
};

TEST_F(SessionTest, OtherBackendsNeverTouchTheConnection) {
  for (int kind : {1, 3}) {
    UseBackend(kind);
    Neighbours().connected = true;
    EXPECT_TRUE(CAppConfig::Instance()->CheckPreviousSession());
  }
  EXPECT_EQ(Neighbours().calls, Strings{});
  EXPECT_EQ(Neighbours().tipCalls, Strings{});
}

TEST_F(SessionTest, ANewSessionStartsConnectingWhenNoneIsOpen) {
  UseBackend(4);
  EXPECT_TRUE(CAppConfig::Instance()->CheckPreviousSession());
  EXPECT_EQ(Neighbours().calls, (Strings{"frame_status 0", "connect_async"}));
}

TEST_F(SessionTest, AnOpenConnectionRefusesTheSessionAndHidesTheTips) {
  UseBackend(4);
  Neighbours().connected = true;
  const std::int64_t before = clock_.NowMs();
  EXPECT_FALSE(CAppConfig::Instance()->CheckPreviousSession());
  EXPECT_EQ(clock_.NowMs() - before, 100);
  EXPECT_EQ(Neighbours().calls, Strings{"disconnect"});
  const Strings& tips = Neighbours().tipCalls;
  EXPECT_NE(std::find(tips.begin(), tips.end(), "voice hide_timer 2000"), tips.end());
  EXPECT_NE(std::find(tips.begin(), tips.end(), "smart hide_timer 2000"), tips.end());
}

TEST_F(SessionTest, UsageReportOnFirstStartAndOnLaterStarts) {
  const struct {
    const char* ini;
    Strings events;
    bool autostart;
  } cases[] = {
      {"", {"4|" + WideToAnsi(L"新装用户") + "|"}, true},
      {"[firstStartup]\r\nisFirst=1\r\n[startup]\r\nstartup=on\r\n", {"3|" + WideToAnsi(L"启动软件") + "|"}, true},
      {"[firstStartup]\r\nisFirst=1\r\n[startup]\r\nstartup=off\r\n", {}, false},
  };
  for (const auto& c : cases) {
    testsupport::WriteFileBytes(folders_.program() / "custom.ini", c.ini);
    const auto autostartFolder = folders_.userConfig() / "autostart";
    std::filesystem::remove_all(autostartFolder);
    // The start-up state is read once per process.
    const int status = testsupport::RunInChildProcess([&] {
      EXPECT_EQ(UsageReportThread(nullptr), 0u);
      if (Neighbours().events != c.events) throw 1;
    });
    EXPECT_EQ(status, 0) << c.ini;
    EXPECT_EQ(std::filesystem::exists(autostartFolder / "talvex.desktop"), c.autostart) << c.ini;
  }
}

}  // namespace
