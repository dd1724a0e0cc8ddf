// Voice commands end to end, in the real program: a simulated receiver's
// search key (held: "Action_VS" in the shipped key file) opens a
// voice-command session, the fake speech service's final text is executed,
// and the user's text command is pasted into the foreign field, a website
// command is opened (recorded) or the phrase ends in the web search.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/main_wnd.h"
#include "app/program.h"
#include "cloud/model_config.h"
#include "commands/command_manager.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/single_instance.h"
#include "os/window_system.h"
#include "program_road.h"
#include "support/fake_speech_service.h"
#include "support/foreign_app.h"
#include "support/program_run.h"
#include "support/recording_shell.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "voice/speech_service.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeSpeechStep;
using testsupport::SimulatedDevice;

using road::kWait;
using road::WaitUntil;

constexpr std::uint8_t kSearchKeyHeldCode = 0x31;
constexpr std::uint8_t kSearchKeyLetGoCode = 0x32;

CustomCommand User(const std::wstring& word, const std::wstring& target, const std::wstring& kind) {
  CustomCommand command;
  command.customCmd = word;
  command.customName = target;
  command.cmdType = kind;
  return command;
}

class VoiceCommandRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                                "[firstStartup]\r\nisFirst=1\r\n"
                                "[language]\r\nlanguage=ZH_CN\r\n"
                                "[display_language]\r\ndlanguage=ZH_CN\r\n"
                                "[speech_service]\r\ntest_host=" +
                                    fake_.Host() + "\r\n");
    road::Bus();
    CMainWnd::SetDeviceMonitorEnabled(false);
  }
  void TearDown() override {
    WsAsrSetCallback(nullptr);
    os::testing::SetRuntimeFolderForTesting({});
  }

  void RunProgram(const std::function<void()>& scenario) {
    road::RunProgram(scenario, [] {
      WsAsrDisconnect();  // what a failed scenario left open
      EXPECT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    });
  }

  // One voice-command session whose final text is the phrase; returns once
  // its effect shows.
  void Say(SimulatedDevice& device, std::size_t connection, const std::string& phrase,
           const std::function<bool()>& effect) {
    device.PressKey(kSearchKeyHeldCode);
    ASSERT_TRUE(WaitUntil([&] { return WsAsrIsConnected() && fake_.ConnectionCount() > connection; }));
    ASSERT_TRUE(WaitUntil([] { return CAppConfig::Instance()->m_voiceIdle.load() == 0; })) << "no session";
    EXPECT_EQ(CAppConfig::Instance()->m_voiceMode.load(), 1) << "a voice-command session";
    device.PressKey(kSearchKeyLetGoCode);
    device.EndAudio();
    ASSERT_TRUE(fake_.WaitForEndFrame(connection, kWait));
    fake_.Play(connection, FakeSpeechStep().Reply(200, "LAST", phrase));
    EXPECT_TRUE(WaitUntil(effect)) << phrase;
    ASSERT_TRUE(WaitUntil([] { return CAppConfig::Instance()->m_voiceIdle.load() == 1; }));
    ASSERT_TRUE(fake_.WaitForClosed(connection, kWait));
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
  }

  const testsupport::PrivateProgramFolders folders_{TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR};
  testsupport::FakeSpeechService fake_;
};

TEST_F(VoiceCommandRoadTest, ASpokenCommandPastesOpensOrSearches) {
  RunProgram([this] {
    testsupport::RecordingShellBackend shell;
    SimulatedDevice& device = road::PlugInFamily2Receiver();
    ASSERT_EQ(CModelConfig::Instance()->GetKeyAction(L"search_key", L"lk"), L"Action_VS");
    CCommandManager::Instance()->SetCustomCommands(
        {User(L"签名", L"此致敬礼", L"text"), User(L"邮箱", L"https://mail.example/", L"website")});
    testsupport::ForeignTextField field;
    field.Activate();

    Say(device, 0, "我的签名", [&] { return field.Text() == L"此致敬礼"; });
    EXPECT_TRUE(shell.Opened().empty());
    Say(device, 1, "打开邮箱", [&] { return shell.Opened().size() == 1; });
    EXPECT_EQ(shell.Opened().at(0), L"https://mail.example/");
    Say(device, 2, "天气", [&] { return shell.Opened().size() == 2; });
    EXPECT_EQ(shell.Opened().at(1), L"https://www.baidu.com/s?ie=utf-8&wd=天气");
    EXPECT_EQ(field.Text(), L"此致敬礼");
  });
}

}  // namespace
