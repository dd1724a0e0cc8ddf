// The PC-microphone engine over the in-process capture backend and the fake
// speech service: what a recording sends, how a cancel ends, how the
// opening retries while a receiver is attached and how UnInit ends it, and
// the capture-device list the settings window reads.
#include "voice/ws_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/audio_capture.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/fake_speech_service.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"
#include "voice/capture_devices.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeSpeechConnection;
using testsupport::FakeSpeechFrame;

constexpr auto kWait = 5s;

bool WaitUntil(const std::function<bool()>& done) { return testsupport::WaitUntil(done, kWait); }

// A ramp of 16-bit samples: every stretch of the recording is recognisable.
std::vector<char> Ramp(int samples) {
  std::vector<char> pcm;
  for (int i = 0; i < samples; ++i) {
    pcm.push_back(static_cast<char>(i & 0xFF));
    pcm.push_back(static_cast<char>((i >> 8) & 0x7F));
  }
  return pcm;
}

// The settings object reads its folder once, so every test of the binary
// shares one set of private folders.
CAppConfig* Config() {
  testsupport::ProcessProgramFolders();
  return CAppConfig::Instance();
}

class NullCallback : public ISpeechRecognizerEngineCallBack {
 public:
  bool OnStatus(int, bool, int) override { return true; }
  bool OnTranslateText(std::string) override { return true; }
  bool OnResultText(std::string, int) override { return true; }
  bool OnResultJson(std::string, bool) override { return true; }
  bool OnTimeLimit(int, char, int) override { return true; }
};

// A window of the settings window's class on the test thread that counts
// the messages the voice subsystem posts to it.
class SettingsWindowProbe {
 public:
  SettingsWindowProbe() {
    os::WindowCreateParams params;
    params.className = kSettingsWindowClass;
    params.title = L"settings";
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam w, os::Lparam l) {
      if (message == UM_SET_MIC_OPENED) ++opened_;
      if (message == UM_SET_MIC_CLOSED) ++closed_;
      if (message == UM_SET_CAPTURE_DEVICES) ++devices_;
      return os::DefWindowProcW(window, message, w, l);
    };
    window_ = os::CreateWindowW(params);
  }
  ~SettingsWindowProbe() { os::DestroyWindow(window_); }

  int Opened() { return Pump(opened_); }
  int Closed() { return Pump(closed_); }
  int Devices() { return Pump(devices_); }

 private:
  static int Pump(const int& count) {
    os::RunUntilIdle();
    return count;
  }
  os::WindowHandle window_ = nullptr;
  int opened_ = 0;
  int closed_ = 0;
  int devices_ = 0;
};

// A stand-in receiver handle: the engine only asks whether one is open.
HidDevicePtr FakeReceiver() { return HidDevicePtr(reinterpret_cast<hid_device*>(0x1), [](hid_device*) {}); }

class WsEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    config_->SetSpeechTestHost(fake_.Host());
    config_->SetLanguage("ZH_CN");
    config_->SetSn(L"SN-1");
    config_->SetRecognitionEngine("talvex_local_mic");
    config_->m_serverAppKey.Set("app-key");
    config_->m_macAddress.Set(L"AA-BB-CC-DD-EE-FF");
    config_->m_voiceIdle = 0;
    config_->m_sessionEnded = false;
    config_->m_hidReceiver.store(nullptr);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    GetSmartTipWnd(nullptr);  // the UI thread makes the tips before a connection thread asks
    capture_.AddMicrophone({L"mic-1", L"Microphone (USB)", Ramp(16000 * 6), false, false, false});
  }

  void TearDown() override {
    engine_.UnInit();
    config_->m_hidReceiver.store(nullptr);
    WsAsrSetCallback(nullptr);
    WsAsrDisconnect();
    EXPECT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    fake_.Stop();
    probe_.reset();
    os::testing::ResetWindowSystem();
    CPaintManagerUI::Term();
  }

  // Init, and wait until the opening thread has opened the microphone.
  void InitOpened() {
    ASSERT_TRUE(engine_.Init(&callback_, false));
    ASSERT_TRUE(WaitUntil(WsAsrIsMicrophoneReady));
    EXPECT_EQ(config_->GetMicState(), "1");
    EXPECT_TRUE(WaitUntil([&] { return probe_->Opened() == 2; })) << "by the device's notice and by the opening";
    EXPECT_EQ(capture_.OpenDevices(), 1);
    EXPECT_TRUE(config_->m_asrConnected.load());
  }

  // The audio of the connection's frames, in order.
  static std::string Audio(const FakeSpeechConnection& connection) {
    std::string audio;
    for (const FakeSpeechFrame& frame : connection.frames) audio += frame.content;
    return audio;
  }

  CAppConfig* config_ = Config();
  os::InProcessAudioCapture capture_;
  testsupport::Installed<os::IAudioCapture> captureGuard_{os::InstallAudioCapture, &capture_};
  testsupport::FakeSpeechService fake_;
  NullCallback callback_;
  std::unique_ptr<SettingsWindowProbe> probe_ = std::make_unique<SettingsWindowProbe>();
  CWSEngine engine_;
};

TEST_F(WsEngineTest, ATwoSecondRecordingSendsItsFramesAfterTheOpeningAndOneEmptyLastFrame) {
  InitOpened();
  ASSERT_TRUE(engine_.Start());
  ASSERT_TRUE(WaitUntil(WsAsrIsConnected));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(engine_.Stop());
  EXPECT_EQ(config_->m_voiceIdle.load(), 1);
  EXPECT_TRUE(config_->m_sessionEnded.load());
  ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait));

  const FakeSpeechConnection connection = fake_.Connection(0);
  const std::vector<FakeSpeechFrame>& frames = connection.frames;
  ASSERT_GE(frames.size(), 2u);
  // 50 frames of 40 ms in two seconds, fewer by those recorded while connecting.
  EXPECT_GE(frames.size(), 35u);
  EXPECT_LE(frames.size(), 52u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const bool last = i + 1 == frames.size();
    EXPECT_EQ(frames[i].start, i == 0);
    EXPECT_EQ(frames[i].end, last);
    EXPECT_EQ(frames[i].content.size(), last ? 0u : 1280u);
    EXPECT_EQ(frames[i].format, std::nullopt) << "16 kHz PCM: no format member";
    EXPECT_EQ(frames[i].rate, std::nullopt);
  }
  // The microphone's audio, whole and in order from where the opening found it.
  const std::vector<char> ramp = Ramp(16000 * 6);
  const std::string audio = Audio(connection);
  const std::string all(ramp.begin(), ramp.end());
  const std::size_t at = all.find(audio.substr(0, 1280));
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(all.compare(at, audio.size(), audio) == 0) << "the recording arrived changed";
}

TEST_F(WsEngineTest, CancelClosesTheConnectionWith1000AndSendsNoLastFrame) {
  InitOpened();
  ASSERT_TRUE(engine_.Start());
  ASSERT_TRUE(fake_.WaitForFrames(0, 2, kWait));
  ASSERT_TRUE(engine_.Cancel());
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  const FakeSpeechConnection connection = fake_.Connection(0);
  EXPECT_EQ(connection.clientCloseCode, 1000);
  EXPECT_FALSE(connection.closedByService);
  for (const FakeSpeechFrame& frame : connection.frames) EXPECT_FALSE(frame.end);
  EXPECT_EQ(WsAsrRecorderState(), STATUS_READY);
}

TEST_F(WsEngineTest, TheEngineTakesNoDeviceAudioAndRecordsNothingWithoutAMicrophone) {
  EXPECT_EQ(engine_.GetEngineKind(), 0);
  const std::uint8_t block[64] = {};
  EXPECT_FALSE(engine_.WriteAudio(block, sizeof block, false));
  EXPECT_FALSE(engine_.WriteAudio(block, sizeof block, true));
  EXPECT_TRUE(engine_.SwitchLanguage(false));

  // No microphone and no receiver: the opening gives up at once, and Start
  // succeeds without recording or connecting.
  capture_.SetFailsToOpen(L"mic-1", true);
  ASSERT_TRUE(engine_.Init(&callback_, false));
  ASSERT_TRUE(WaitUntil([&] { return probe_->Closed() == 0 && config_->GetMicState() != "1"; }));
  EXPECT_TRUE(engine_.Start());
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(WsAsrIsConnected());
  EXPECT_EQ(fake_.ConnectionCount(), 0u);
  EXPECT_EQ(capture_.OpenDevices(), 0);
}

TEST_F(WsEngineTest, UnpluggedWithAReceiverAttachedTheOpeningRetriesEvery200ms) {
  testsupport::ManualClock clock;
  os::InstallClock(&clock);
  capture_.Unplug(L"mic-1");
  config_->m_hidReceiver.store(FakeReceiver());
  ASSERT_TRUE(engine_.Init(&callback_, false));
  ASSERT_TRUE(WaitUntil([&] { return probe_->Closed() == 1; }));
  EXPECT_EQ(config_->GetMicState(), "2");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(probe_->Closed(), 1) << "the retry waits for the clock, not the real time";
  for (int expected = 2; expected <= 4; ++expected) {
    clock.Advance(200ms);
    ASSERT_TRUE(WaitUntil([&] { return probe_->Closed() == expected; })) << expected;
    EXPECT_EQ(config_->GetMicState(), "2");
  }
  capture_.PlugBack(L"mic-1");
  clock.Advance(200ms);
  ASSERT_TRUE(WaitUntil([&] { return probe_->Opened() >= 1 && config_->GetMicState() == "1"; }));
  EXPECT_EQ(capture_.OpenDevices(), 1);
  engine_.UnInit();
  EXPECT_EQ(capture_.OpenDevices(), 0);
  os::InstallClock(nullptr);
}

TEST_F(WsEngineTest, UnInitDuringTheRetryReturnsAtOnceAndLeavesNothingOpen) {
  testsupport::ManualClock clock;  // never moved: only UnInit can end the pause
  os::InstallClock(&clock);
  capture_.Unplug(L"mic-1");
  config_->m_hidReceiver.store(FakeReceiver());
  ASSERT_TRUE(engine_.Init(&callback_, false));
  ASSERT_TRUE(WaitUntil([&] { return probe_->Closed() == 1; }));
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine_.UnInit());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_FALSE(config_->m_asrConnected.load());
  capture_.PlugBack(L"mic-1");
  clock.Advance(1s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(capture_.OpenDevices(), 0) << "the ended loop opened the microphone after all";
  os::InstallClock(nullptr);
}

TEST_F(WsEngineTest, UnInitRacingTheOpeningThreadLeavesNoDeviceOpen) {
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(engine_.Init(&callback_, false));
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    ASSERT_TRUE(engine_.UnInit());
    ASSERT_EQ(capture_.OpenDevices(), 0);
  }
}

TEST_F(WsEngineTest, TwoSessionsBackToBackEachReachTheServiceWithTheirOwnFirstFrame) {
  InitOpened();
  ASSERT_TRUE(engine_.Start());
  ASSERT_TRUE(fake_.WaitForFrames(0, 3, kWait));
  ASSERT_TRUE(engine_.Stop());
  // The next key press comes while the first connection is still open.
  ASSERT_TRUE(engine_.Start());
  ASSERT_TRUE(fake_.WaitForFrames(1, 3, kWait));
  ASSERT_TRUE(engine_.Stop());
  ASSERT_TRUE(fake_.WaitForEndFrame(1, kWait));

  const FakeSpeechConnection first = fake_.Connection(0);
  const FakeSpeechConnection second = fake_.Connection(1);
  ASSERT_FALSE(first.frames.empty());
  ASSERT_FALSE(second.frames.empty());
  EXPECT_TRUE(first.frames.front().start);
  EXPECT_TRUE(first.frames.back().end);
  EXPECT_TRUE(second.frames.front().start);
  EXPECT_TRUE(second.frames.back().end);
  EXPECT_NE(first.frames.front().clientId, second.frames.front().clientId);
  EXPECT_EQ(std::count_if(second.frames.begin(), second.frames.end(), [](auto& f) { return f.start; }), 1);
}

// The main window makes its next engine before it lets go of the last one:
// the older engine's end leaves its successor's microphone open.
TEST_F(WsEngineTest, AnOlderEngineLetGoLateLeavesItsSuccessorsMicrophoneOpen) {
  auto older = std::make_unique<CWSEngine>();
  ASSERT_TRUE(older->Init(&callback_, false));
  ASSERT_TRUE(WaitUntil(WsAsrIsMicrophoneReady));
  InitOpened();
  older.reset();
  EXPECT_TRUE(WsAsrIsMicrophoneReady());
  EXPECT_EQ(capture_.OpenDevices(), 1);
}

// ---- the capture-device list ----------------------------------------------------

class CaptureDeviceListTest : public ::testing::Test {
 protected:
  CAppConfig* config_ = Config();
  os::InProcessAudioCapture capture_;
  testsupport::Installed<os::IAudioCapture> captureGuard_{os::InstallAudioCapture, &capture_};
  SettingsWindowProbe probe_;
  CaptureDeviceList list_;

  ~CaptureDeviceListTest() override { os::testing::ResetWindowSystem(); }
};

TEST_F(CaptureDeviceListTest, NoActiveDeviceLeavesTheListEmptyAndPostsNothing) {
  capture_.AddMicrophone({L"gone", L"Unplugged", {}, false, false, false});
  capture_.AddMicrophone({L"out.monitor", L"Monitor of Speakers", {}, false, false, true});
  capture_.Unplug(L"gone");
  list_.Enumerate();
  EXPECT_TRUE(list_.Devices().empty());
  EXPECT_EQ(probe_.Devices(), 0);
  list_.SetDefaultByName(L"Unplugged");
  EXPECT_TRUE(capture_.DefaultsSet().empty());
}

TEST_F(CaptureDeviceListTest, EveryDeviceOfTheExactNameBecomesDefaultInListOrder) {
  capture_.AddMicrophone({L"a", L"Talvex Microphone", {}, false, false, false});
  capture_.AddMicrophone({L"b", L"Built-in Microphone", {}, false, false, false});
  capture_.AddMicrophone({L"c", L"Talvex Microphone", {}, false, false, false});
  list_.Enumerate();
  ASSERT_EQ(list_.Devices().size(), 3u);
  EXPECT_EQ(list_.Devices()[2].id, L"c");
  EXPECT_EQ(probe_.Devices(), 1);

  list_.SetDefaultByName(L"talvex microphone");  // the case counts
  list_.SetDefaultByName(L"Talvex");             // a part of the name is not the name
  EXPECT_TRUE(capture_.DefaultsSet().empty());
  list_.SetDefaultByName(L"Talvex Microphone");
  EXPECT_EQ(capture_.DefaultsSet(), (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_EQ(capture_.DefaultEndpoint(), L"c") << "the last one wins";

  // A refill forgets what is gone.
  capture_.Unplug(L"a");
  list_.Enumerate();
  EXPECT_EQ(list_.Devices().size(), 2u);
  EXPECT_EQ(probe_.Devices(), 2);
}

}  // namespace
