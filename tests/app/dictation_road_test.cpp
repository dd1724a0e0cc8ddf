// Voice typing on the dictation engine end to end, in the real program: a
// simulated receiver appears, the user holds its voice key and speaks, the
// engine streams the audio over verified TLS with a signed request to the
// fake dictation service, and the service's revised results come back
// through the main window's paced queue into the foreign field, which ends
// with exactly the final text.
//
// The real clock runs throughout, so every step waits for its effect.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/main_wnd.h"
#include "app/program.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/input.h"
#include "os/window_system.h"
#include "program_road.h"
#include "support/fake_dictation_service.h"
#include "support/foreign_app.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "voice/xf_engine.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeDictationConnection;
using testsupport::FakeDictationStep;
using testsupport::SimulatedDevice;

using road::Bus;
using road::kWait;
using road::WaitUntil;

const testsupport::FakeDictationAccount kAccount{"c0ffee01", "0123456789abcdef0123456789abcdef",
                                                 "SecretSecretSecretSecretSecret12"};

class DictationRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    // Back-end kind 1: a dictation language with the maker's service off.
    testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                                "[firstStartup]\r\nisFirst=1\r\n"
                                "[language]\r\nlanguage=ZH_CN\r\n"
                                "[display_language]\r\ndlanguage=ZH_CN\r\n"
                                "[asr_lang]\r\nasr_lang=off\r\n"
                                "[type_mode]\r\nmode=type1\r\n"
                                "[recognition_engine]\r\nengine=xf\r\n"
                                "[xf_dictation]\r\nhost=" + fake_.Host() +
                                    "\r\napp_id1=" + kAccount.appId + "\r\napi_key1=" + kAccount.apiKey +
                                    "\r\napi_secret1=" + kAccount.apiSecret + "\r\n");
    Bus();
    CMainWnd::SetDeviceMonitorEnabled(false);
  }

  void TearDown() override {
    XfSetCallback(nullptr);
    os::testing::SetRuntimeFolderForTesting({});
  }

  void RunProgram(const std::function<void()>& scenario) {
    road::RunProgram(scenario, [this] {
      fake_.Stop();  // closes what a failed scenario left open
      EXPECT_TRUE(XfWaitForThreads(0, kWait));
    });
  }

  SimulatedDevice& PlugIn() { return road::PlugInFamily2Receiver(); }

  // Plays a result of the service and waits until the field shows its text.
  void Result(testsupport::ForeignTextField& field, const std::string& result, const std::wstring& fieldText) {
    fake_.Play(0, FakeDictationStep().Reply(0, 1, result));
    EXPECT_TRUE(WaitUntil([&] { return field.Text() == fieldText; }))
        << "after " << result << " the field holds \"" << WideStringToUtf8(field.Text()) << "\"";
  }

  const testsupport::PrivateProgramFolders folders_{TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR};
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "ca.pem"};
  testsupport::FakeDictationService fake_{ca_, kAccount};
};

TEST_F(DictationRoadTest, AHeldVoiceKeyIsDictatedAndEveryRevisionReachesTheField) {
  RunProgram([this] {
    SimulatedDevice& device = PlugIn();
    CAppConfig* config = CAppConfig::Instance();
    ASSERT_EQ(config->GetAsrBackendKind(), kAsrBackendXfEngine);
    fake_.SetScript({FakeDictationStep::OnLastFrame().Reply(
        0, 2, testsupport::DictationReplace(4, true, 1, 3, "今天天气很好"))});
    // The receiver's link reply makes the main window take up the engine.
    device.SendLinkReply();
    ASSERT_TRUE(WaitUntil([config] { return config->m_asrConnected.load(); })) << "the engine was not taken up";
    testsupport::ForeignTextField field;
    field.Activate();

    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait)) << "no frame reached the service: " << ::testing::PrintToString(fake_.Refusals());
    device.StreamAudio(std::vector<std::uint8_t>(50 * 40, 0x11));  // two hand-offs of 1600 samples
    ASSERT_TRUE(fake_.WaitForFrames(0, 3, kWait));

    Result(field, testsupport::DictationResult(1, false, "今天"), L"今天");
    Result(field, testsupport::DictationReplace(2, false, 1, 1, "今天天气"), L"今天天气");
    Result(field, testsupport::DictationReplace(3, false, 1, 2, "今天天汽"), L"今天天汽");

    device.PressKey(testsupport::kVoiceKeyLetGoCode);
    device.EndAudio();
    ASSERT_TRUE(fake_.WaitForLastFrame(0, kWait)) << "no last frame";
    EXPECT_TRUE(WaitUntil([&] { return field.Text() == L"今天天气很好"; }))
        << WideStringToUtf8(field.Text());
    ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(WideStringToUtf8(field.Text()), "今天天气很好");

    const FakeDictationConnection connection = fake_.Connection(0);
    EXPECT_TRUE(fake_.Refusals().empty());
    EXPECT_EQ(connection.origin, "https://" + fake_.Host());
    EXPECT_TRUE(connection.sequenceFaults.empty()) << ::testing::PrintToString(connection.sequenceFaults);
    EXPECT_EQ(connection.frames.front().appId, kAccount.appId);
    EXPECT_EQ(connection.frames.back().status, 2);
    EXPECT_EQ(connection.clientCloseCode, 1000);
    std::size_t audioBytes = 0;
    for (const auto& frame : connection.frames) audioBytes += frame.audio.value_or("").size();
    EXPECT_GT(audioBytes, 0u);
  });
}

}  // namespace
