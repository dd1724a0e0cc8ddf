// The voice session and the voice cases of the main window's hub, over the
// real main window on a manual clock, with recording tips and speech-service
// doubles and, where the session needs one, a fake speech engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>

#include "app/connection_state.h"
#include "app/main_window_fixture.h"
#include "app/main_wnd.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/bluetooth_reader.h"
#include "device/device_audio.h"
#include "device/voice_keys.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "support/foreign_app.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/neighbour_doubles.h"
#include "support/reader_body.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"
#include "voice/speech_engine.h"
#include "voice/text_plan.h"
#include "voice/ws_engine.h"
#include "voice/xf_engine.h"
#include "support/manual_clock.h"

namespace {

using Strings = std::vector<std::string>;
using testsupport::ClearRecordedCalls;
using testsupport::RecordedCalls;
using testsupport::RecordedTipCalls;
using testsupport::WaitForTipCall;

// A speech engine that records what it is asked. Start runs on the session
// thread and may deliver results there, as a real engine's thread would.
class FakeEngine : public ISpeechRecognizerEngine {
 public:
  bool Init(ISpeechRecognizerEngineCallBack* callback, bool narrowband) override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    inits.push_back(narrowband);
    return true;
  }
  bool UnInit() override {
    ++uninits;
    return true;
  }
  bool Reserved3() override { return true; }
  bool Start() override {
    ISpeechRecognizerEngineCallBack* callback = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      callback = callback_;
    }
    ++starts;
    if (onStart && callback != nullptr) onStart(*callback);
    return startSucceeds;
  }
  bool WriteAudio(const std::uint8_t*, int length, bool isLast) override {
    writes.emplace_back(length, isLast);
    return true;
  }
  bool Stop() override {
    ++stops;
    return true;
  }
  bool Cancel() override { return true; }
  bool SwitchLanguage(bool narrowband) override {
    languageSwitches.push_back(narrowband);
    return true;
  }
  bool UpdateUserWords() override { return true; }
  bool Reserved10() override { return true; }
  int GetEngineKind() override { return 1; }

  // Set before the session starts.
  std::function<void(ISpeechRecognizerEngineCallBack&)> onStart;
  bool startSucceeds = true;
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<int> uninits{0};
  // UI thread only.
  std::vector<bool> inits;
  std::vector<std::pair<int, bool>> writes;
  std::vector<bool> languageSwitches;

 private:
  std::mutex mutex_;  // guards callback_
  ISpeechRecognizerEngineCallBack* callback_ = nullptr;
};

// The dictation engine with its initialisation and language switch recorded.
class RecordingXfEngine : public XFEngine {
 public:
  bool Init(ISpeechRecognizerEngineCallBack*, bool narrowband) override {
    inits.push_back(narrowband);
    return true;
  }
  bool SwitchLanguage(bool narrowband) override {
    switches.push_back(narrowband);
    return true;
  }
  std::vector<bool> inits;
  std::vector<bool> switches;
};

// A window of the main window's class created after it, so that lookups by
// class find it: it keeps the result blocks the callbacks post.
class ResultBlockRecorder {
 public:
  ResultBlockRecorder() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_ENGINE_RESULT) blocks.push_back(TakeRecognitionResult(wParam));
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~ResultBlockRecorder() { os::DestroyWindow(window); }

  HWND window = nullptr;
  std::vector<RecognitionResultPtr> blocks;
};

// A foreground window titled as the chat window.
class ChatWindowInFront {
 public:
  ChatWindowInFront() {
    os::WindowCreateParams params;
    params.className = L"ChatStandIn";
    params.title = L"NorbrookChat";
    params.proc = [](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window_ = os::CreateWindowW(params);
    os::SetForegroundWindow(window_);
  }
  ~ChatWindowInFront() { os::DestroyWindow(window_); }

 private:
  HWND window_ = nullptr;
};

std::u16string WideField(const RecognitionResultBlock& block) { return std::u16string(block.wideText); }

// A TeLink receiver audio report: one IMA block whose codes are all zero
// from predictor 1000, so all 56 samples decode to 1000.
ReportBuffer TeLinkReportOf1000() {
  ReportBuffer report{};
  report[0] = 0x1B;
  report[1] = 0xE8;  // predictor 1000, little-endian
  report[2] = 0x03;
  return report;
}

std::string SamplesOf1000(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += std::string("\xE8\x03", 2);
  return bytes;
}

// The tip log without the typing's own "processing" tip steps.
Strings WithoutTypingTips(Strings calls) {
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.ends_with("show_status 3"); }),
              calls.end());
  return calls;
}

class VoiceHubTest : public apptest::MainWindowTest {
 protected:
  testsupport::RecordedNeighbours neighbours_;
  testsupport::ReaderBodyTwin readerBody_{[](void*) -> unsigned { return 0; }};

  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    // No device threads: the receiver reader's body ends at once (readerBody_)
    // and the Bluetooth reader is told to stop before it starts.
    RequestBluetoothReaderStop();
    os::InstallClock(&clock_);
  }
  void TearDown() override {
    CMainWnd::SetStreamingMergeForTesting({});
    apptest::MainWindowTest::TearDown();
    os::InstallClock(nullptr);
    ClearBluetoothReaderStop();
    CMainWnd::SetDeviceMonitorEnabled(true);
  }

  // The back-end kind (1 dictation engine, 3 PC microphone, 4 device audio
  // to the speech service) and the recognition language.
  static void UseBackend(int kind, const std::string& language = "ZH_CN") {
    CAppConfig* config = CAppConfig::Instance();
    config->SetRecognitionEngine(kind == 3 ? config->GetRecognitionEngineNames()[7] : "xf");
    config->SetAsrLang(kind == 1 ? "off" : "on");
    config->SetLanguage(language);
  }

  void Start(int backend, const std::string& language = "ZH_CN") {
    UseBackend(backend, language);
    hwnd_ = CreateMainWindow();
    ASSERT_NE(hwnd_, nullptr);
    // The tips exist from here on, so the logs hold only their operations.
    GetSmartTipWnd(hwnd_);
    GetVoiceTipWnd(hwnd_);
    ClearRecordedCalls();
  }

  std::shared_ptr<FakeEngine> InstallFakeEngine() {
    auto engine = std::make_shared<FakeEngine>();
    engine->Init(main_, false);
    engine->inits.clear();
    main_->SetRecognizerForTesting(engine);
    return engine;
  }

  void KeyDown(std::int32_t kind) {
    os::SendMessageW(hwnd_, UM_VOICE_KEY_DOWN, reinterpret_cast<os::Wparam>(MakeParamBlock(kind).release()), 0);
  }
  void KeyUp() { os::SendMessageW(hwnd_, UM_VOICE_KEY_UP, 0, 0); }
  // Key down, then the session thread's start tip; the logs start empty.
  void StartSession(std::int32_t kind, const std::string& startTip) {
    KeyDown(kind);
    ASSERT_TRUE(WaitForTipCall(startTip)) << startTip;
    ClearRecordedCalls();
  }

  void Advance(int ms) {
    clock_.Advance(std::chrono::milliseconds(ms));
    os::RunUntilIdle();
  }

  testsupport::ManualClock clock_;
  HWND hwnd_ = nullptr;
};

// ---- the session ---------------------------------------------------------------

TEST_F(VoiceHubTest, ASessionWithoutTextEndsWithTheRightTipAndNoResult) {
  struct Case {
    std::int32_t kind;
    const char* startTip;
    int heldMs;
    Strings tips;  // after the session-end result
  };
  const Case cases[] = {
      {kVoiceKeyCommand, "smart show_status 1", 300,
       {"smart start_animation", "smart stop_animation", "smart hide_timer 600", "smart show_status 4",
        "smart hide_timer 700", "voice hide_timer 700"}},
      {kVoiceKeyTranslation, "smart show_status 1", 3000,
       {"smart start_animation", "smart stop_animation", "smart hide_timer 600", "smart show_status 2",
        "smart hide_timer 700", "voice hide_timer 700"}},
      {kVoiceKeyTyping, "voice show_status 1", 300,
       {"voice play_loop", "smart stop_animation", "smart hide_timer 700", "voice hide_timer 700"}},
  };
  Start(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    StartSession(c.kind, c.startTip);
    Advance(c.heldMs);
    KeyUp();
    main_->OnResultText("", 1);
    os::RunUntilIdle();  // a posted result would show tips here
    EXPECT_EQ(RecordedTipCalls(), c.tips);
    EXPECT_TRUE(CAppConfig::Instance()->m_sessionEnded);
    ClearRecordedCalls();
  }
}

TEST_F(VoiceHubTest, TheServiceEndingTheSessionWhileTheKeyIsDownStillDeliversTheResult) {
  Start(3);
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  // The engine's thread delivers the session end while the key is held.
  engine->onStart = [](ISpeechRecognizerEngineCallBack& callback) { callback.OnResultText("你好", 1); };
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->m_voiceIdle, 1);
  EXPECT_TRUE(config->m_sessionEnded);
  os::RunUntilIdle();
  // The hub got the status-1 result: typed, and the typing-finish tip.
  const Strings tips = WithoutTypingTips(RecordedTipCalls());
  EXPECT_NE(std::find(tips.begin(), tips.end(), "voice hide_timer 100"), tips.end());
}

TEST_F(VoiceHubTest, TheEndedWhileHeldPathHidesBothTipsAfter500Ms) {
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  main_->OnResultText("你好", 1);
  EXPECT_EQ(RecordedTipCalls(),
            (Strings{"voice play_loop", "smart stop_animation", "smart hide_timer 500", "voice hide_timer 500"}));
  EXPECT_EQ(CAppConfig::Instance()->m_voiceIdle, 1);
}

TEST_F(VoiceHubTest, TheEngineStartDecidesTheStartTip) {
  struct Case {
    std::int32_t kind;
    bool startSucceeds;
    std::string marker;  // the last tip the session thread shows
    std::string absent;
  };
  const Case cases[] = {
      {kVoiceKeyTyping, true, "voice show_status 1", "voice hide_timer 500"},
      {kVoiceKeyTyping, false, "voice hide_timer 500", "voice show_status 1"},
      {kVoiceKeyCommand, true, "smart show_status 1", "voice hide_timer 500"},
      {kVoiceKeyTranslation, false, "voice hide_timer 500", "smart show_status 1"},
      {kVoiceKeyAiChat, false, "voice hide_timer 500", "smart show_status 1"},
  };
  Start(1);
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  int starts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.startSucceeds);
    engine->startSucceeds = c.startSucceeds;
    KeyDown(c.kind);
    ASSERT_TRUE(WaitForTipCall(c.marker));
    EXPECT_EQ(engine->starts, ++starts);
    const Strings tips = RecordedTipCalls();
    EXPECT_EQ(std::find(tips.begin(), tips.end(), c.absent), tips.end());
    KeyUp();
    EXPECT_EQ(engine->stops, starts);  // key up stops the engine
    ClearRecordedCalls();
  }
}

TEST_F(VoiceHubTest, TypingInLanguageFamilyOneNeverCallsTheEngine) {
  Start(3, "JA_JP");
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  KeyDown(kVoiceKeyTyping);
  ASSERT_TRUE(WaitForTipCall("smart show_status 1"));
  EXPECT_EQ(engine->starts, 0);
  const Strings tips = RecordedTipCalls();
  EXPECT_NE(std::find(tips.begin(), tips.end(), "smart set_mode 1"), tips.end());
  EXPECT_NE(std::find(tips.begin(), tips.end(), "smart kill_tip"), tips.end());
}

TEST_F(VoiceHubTest, ResultBlocksCarryTheTextsOfTheirMode) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  ResultBlockRecorder recorder;

  struct Case {
    std::int32_t kind;
    const char* startTip;
    int status;
    std::string wide;  // UTF-8 of the expected wideText
    std::string text;
    std::string payload;
  };
  // Each session says "早" (sentence end), then "安" with the case's status.
  const Case cases[] = {
      {kVoiceKeyTyping, "voice show_status 1", 0, "安", "早", ""},
      {kVoiceKeyCommand, "smart show_status 1", 2, "安", "", ""},
      {kVoiceKeyTranslation, "smart show_status 1", 0, "", "安", ""},
      {kVoiceKeyTranslation, "smart show_status 1", 1, "", "早安", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.status);
    StartSession(c.kind, c.startTip);
    main_->OnResultText("早", 2);
    main_->OnResultText("安", c.status);
    recorder.blocks.clear();
    os::RunUntilIdle();
    ASSERT_EQ(recorder.blocks.size(), 2u);
    const RecognitionResultBlock& block = *recorder.blocks[1];
    EXPECT_EQ(WideField(block), os::ToUtf16(Utf8StringToWide(c.wide)));
    EXPECT_EQ(std::string(block.text), c.text);
    EXPECT_EQ(std::string(block.payload), c.payload);
    EXPECT_EQ(block.status, c.status);
    EXPECT_EQ(block.mode, config->m_voiceMode.load());
    KeyUp();
  }

  // The AI chat takes the latest text as the payload only.
  config->m_voiceMode = 3;
  main_->OnResultText("安", 2);
  recorder.blocks.clear();
  os::RunUntilIdle();
  ASSERT_EQ(recorder.blocks.size(), 1u);
  EXPECT_EQ(std::string(recorder.blocks[0]->payload), "安");
  EXPECT_EQ(recorder.blocks[0]->wideText[0], u'\0');
  EXPECT_EQ(recorder.blocks[0]->text[0], '\0');

  // A JSON result goes in the payload in every mode.
  for (int mode = 0; mode < 4; ++mode) {
    config->m_voiceMode = mode;
    main_->OnResultJson("{\"sn\":1}", mode == 3);
  }
  recorder.blocks.clear();
  os::RunUntilIdle();
  ASSERT_EQ(recorder.blocks.size(), 4u);
  for (int mode = 0; mode < 4; ++mode) {
    EXPECT_EQ(std::string(recorder.blocks[mode]->payload), "{\"sn\":1}");
    EXPECT_EQ(recorder.blocks[mode]->status, mode == 3 ? 1 : 0);
    EXPECT_EQ(recorder.blocks[mode]->mode, mode);
  }
}

TEST_F(VoiceHubTest, LongTextsAreCutAtTheFieldLessOneWithoutSplittingACharacter) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  config->m_voiceIdle = 0;
  config->m_voiceMode = 0;
  ResultBlockRecorder recorder;
  std::wstring text = L"a";
  for (int i = 0; i < 5000; ++i) text += L"字";
  main_->OnResultText(WideStringToUtf8(text), 2);
  os::RunUntilIdle();
  ASSERT_EQ(recorder.blocks.size(), 1u);
  const RecognitionResultBlock& block = *recorder.blocks[0];
  EXPECT_EQ(WideField(block), os::ToUtf16(text.substr(0, 4095)));
  EXPECT_EQ(block.wideText[4095], u'\0');
  // 4095 bytes of UTF-8 end inside a character: the cut keeps whole ones.
  EXPECT_EQ(std::string(block.text), WideStringToUtf8(text.substr(0, 1 + 1364)));

  // A character outside the basic plane is not split at the cut either.
  std::wstring astral(4094, L'a');
  astral += L"😀";
  main_->OnResultText(WideStringToUtf8(astral), 0);
  recorder.blocks.clear();
  os::RunUntilIdle();
  ASSERT_EQ(recorder.blocks.size(), 1u);
  EXPECT_EQ(WideField(*recorder.blocks[0]), std::u16string(4094, u'a'));
}

TEST_F(VoiceHubTest, KeyUpWritesTheRecordingWhenSaveDataIsOn) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceFamily = 10;
  const std::filesystem::path folder = os::ProgramFolder() / "pcms";

  config->SetSaveData("off");
  OnTeLinkAudioReport(main_, TeLinkReportOf1000(), 10);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  KeyUp();
  EXPECT_FALSE(std::filesystem::exists(folder));
  TakeDeviceSaveBuffer();
  TakeDevicePcmBuffer();

  config->SetSaveData("on");
  OnTeLinkAudioReport(main_, TeLinkReportOf1000(), 10);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  KeyUp();
  const std::string name = std::to_string(static_cast<std::int32_t>(clock_.UnixSeconds())) + ".pcm";
  EXPECT_EQ(testsupport::ReadFileBytes(folder / name), SamplesOf1000(56));
  EXPECT_TRUE(TakeDeviceSaveBuffer().empty());
}

TEST_F(VoiceHubTest, AnInstalledCopyKeepsRecordingsInTheUsersDataFolder) {
  Start(4);
  os::SetProgramFolderWritableForTesting(false);
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceFamily = 10;
  config->SetSaveData("on");
  OnTeLinkAudioReport(main_, TeLinkReportOf1000(), 10);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  KeyUp();
  os::SetProgramFolderWritableForTesting(std::nullopt);
  const std::string name = std::to_string(static_cast<std::int32_t>(clock_.UnixSeconds())) + ".pcm";
  EXPECT_EQ(testsupport::ReadFileBytes(folders_.userData() / "talvex" / "pcms" / name), SamplesOf1000(56));
  EXPECT_FALSE(std::filesystem::exists(os::ProgramFolder() / "pcms"));
}

TEST_F(VoiceHubTest, TheTeLinkFamiliesPauseTheLinkMonitorForTheSession) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  for (const int family : {2, 10, 11}) {
    SCOPED_TRACE(family);
    config->m_deviceFamily = family;
    const bool teLink = family != 2;
    os::SetTimer(hwnd_, 1, 5000);  // the link monitor runs
    StartSession(kVoiceKeyTyping, "voice show_status 1");
    EXPECT_EQ(os::KillTimer(hwnd_, 1), !teLink);
    KeyUp();
    EXPECT_EQ(os::KillTimer(hwnd_, 1), teLink);
  }
}

TEST_F(VoiceHubTest, KeyDownRestoresTheTypeModeOrFollowsTheChatWindow) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  config->m_userTypeMode.Set("type2");
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  EXPECT_EQ(config->GetTypeMode(), "type2");
  KeyUp();

  config->m_userTypeMode.Set("");
  config->SetTypeMode("type2");
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  EXPECT_EQ(config->GetTypeMode(), "type1");
  KeyUp();

  // The chat window in front without a tab of its own types character by character.
  config->m_userTypeMode.Set("type2");
  ChatWindowInFront chat;
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  EXPECT_EQ(config->GetTypeMode(), "type1");
}

TEST_F(VoiceHubTest, TheTimeLimitEndsTheSessionOnlyForItsCode) {
  Start(1);
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  CAppConfig* config = CAppConfig::Instance();
  config->m_voiceIdle = 0;
  config->m_sessionEnded = false;
  EXPECT_TRUE(main_->OnTimeLimit(0, 'x', 0));
  EXPECT_EQ(config->m_voiceIdle, 0);
  EXPECT_EQ(engine->stops, 0);
  EXPECT_TRUE(main_->OnTimeLimit(0, 'y', 0));
  EXPECT_EQ(config->m_voiceIdle, 1);
  EXPECT_TRUE(config->m_sessionEnded);
  EXPECT_EQ(engine->stops, 1);
}

// ---- the hub: key down and results taken at once -----------------------------------

TEST_F(VoiceHubTest, ASecondKeyDownDuringASessionChangesNothing) {
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  KeyDown(kVoiceKeyCommand);  // its block is freed unread
  KeyDown(0);                 // and so is a missing one
  os::SendMessageW(hwnd_, UM_VOICE_KEY_DOWN, 0, 0);
  EXPECT_EQ(CAppConfig::Instance()->m_voiceMode, 0);
  EXPECT_EQ(RecordedTipCalls(), Strings{});
}

TEST_F(VoiceHubTest, ImmediateResultsAreRoutedByModeLanguageAndChatWindow) {
  struct Case {
    const char* name;
    std::int32_t kind;
    const char* language;
    const char* startTip;
    bool chatInFront;
    const char* mouseType;
    int status;
    Strings tips;  // the hub's handling of the result
  };
  const Case cases[] = {
      {"typing, sentence end", kVoiceKeyTyping, "ZH_CN", "voice show_status 1", false, "50", 2,
       {"voice play_loop", "voice reset_icon"}},
      {"typing, family 1", kVoiceKeyTyping, "JA_JP", "smart show_status 1", false, "50", 1,
       {"smart start_animation", "smart stop_animation", "smart show_text 你好", "smart hide_timer 200"}},
      {"typing, chat without tab", kVoiceKeyTyping, "ZH_CN", "voice show_status 1", true, "50", 2,
       {"smart start_animation", "smart stop_animation"}},
      {"typing, chat on model 209", kVoiceKeyTyping, "ZH_CN", "voice show_status 1", true, "209", 2,
       {"smart start_animation", "smart stop_animation", "smart show_text 你好"}},
      {"voice command", kVoiceKeyCommand, "ZH_CN", "smart show_status 1", false, "50", 1,
       {"smart start_animation", "smart stop_animation", "smart show_text 你好", "smart hide_timer 200"}},
      // Last: a partial result leaves the path's count running.
      {"translation, partial", kVoiceKeyTranslation, "ZH_CN", "smart show_status 1", false, "50", 0,
       {"smart start_animation", "smart show_result 你好 0"}},
  };
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config->SetLanguage(c.language);
    config->SetMouseType(c.mouseType);
    StartSession(c.kind, c.startTip);
    {
      std::unique_ptr<ChatWindowInFront> chat;
      if (c.chatInFront) chat = std::make_unique<ChatWindowInFront>();
      main_->OnResultText("你好", c.status);
      ClearRecordedCalls();  // what the callback itself showed
      os::RunUntilIdle();
      EXPECT_EQ(WithoutTypingTips(RecordedTipCalls()), c.tips);
    }
    KeyUp();
    os::RunUntilIdle();
    ClearRecordedCalls();
  }
}

TEST_F(VoiceHubTest, ASentenceEndIsTypedAndStartsTheNextSentenceAfresh) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  main_->OnResultText("你好", 2);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"你好");
  Strings tips = RecordedTipCalls();
  EXPECT_EQ(std::find(tips.begin(), tips.end(), "voice hide_timer 100"), tips.end()) << "no typing-finish tip";

  // What was typed is forgotten: the next sentence is typed after it.
  main_->OnResultText("世界", 0);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"你好世界");

  KeyUp();
  main_->OnResultText("世界", 1);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"你好世界");
  tips = RecordedTipCalls();
  EXPECT_NE(std::find(tips.begin(), tips.end(), "voice hide_timer 100"), tips.end()) << "typing finish";
}

// The service often sends a sentence's end and the session's end together:
// each result is typed with its own text, not the session's latest one.
TEST_F(VoiceHubTest, ASentenceEndArrivingWithTheSessionEndIsStillTyped) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  main_->OnResultText("hello word", 0);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  KeyUp();
  main_->OnResultText("hello world ", 2);  // both posted before the hub handles either
  main_->OnResultText("", 1);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"hello world ");
}

// What a translation session hands the smart tip, the shapes the tip's own
// tests feed it: each sentence end with its space, the sentence in
// progress, and at the session end the whole text, its sentences first. The
// tip hides 1500 ms after the end.
TEST_F(VoiceHubTest, ATranslationSessionHandsTheTipItsSentencesThenTheWholeText) {
  Start(4);
  StartSession(kVoiceKeyTranslation, "smart show_status 1");
  // As the speech service delivers its replies, each handled before the
  // next comes (a partial that a newer result overtakes is never shown).
  main_->OnResultText("你好时间。 ", 2);
  main_->OnResultText("再", 0);
  os::RunUntilIdle();
  KeyUp();
  main_->OnResultText("再见。", 1);
  os::RunUntilIdle();
  Strings calls = RecordedTipCalls();
  std::erase_if(calls, [](const std::string& call) { return call.ends_with("_animation"); });
  EXPECT_EQ(calls, (Strings{"smart show_result 你好时间。  2", "smart show_result 再 0",
                            "smart show_result 你好时间。 再见。 1", "smart hide_timer 1500"}));
}

// ---- results on their way to the hub ------------------------------------------------

// The typing's tip steps: one per character typed, one per paste.
int TypingSteps() {
  const Strings calls = RecordedTipCalls();
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.ends_with("show_status 3"); }));
}

Strings ShownTexts() {
  Strings shown;
  for (const std::string& call : RecordedTipCalls()) {
    if (call.starts_with("smart show_text ")) shown.push_back(call.substr(16));
  }
  return shown;
}

// Waits until the engine thread's count stops moving: it is done or waits.
int SettledCount(const std::atomic<int>& count) {
  int seen = -1;
  while (count != seen) {
    seen = count;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return seen;
}

TEST_F(VoiceHubTest, AFloodOfPartialsIsTypedOnceAsItsNewestText) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  // The engine thread delivers them all before the hub handles one.
  std::packaged_task<void()> flood([this] {
    for (int i = 1; i <= 20000; ++i) main_->OnResultText(std::to_string(i), 0);
  });
  std::future<void> done = flood.get_future();
  std::thread engine(std::move(flood));
  const bool neverWaited = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(neverWaited) << "the partials were not folded: the engine thread waits for the hub";
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) os::RunUntilIdle();
  engine.join();
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"20000");
  EXPECT_EQ(TypingSteps(), 5);
}

// A partial that a sentence end follows before the hub takes it is left out;
// a partial after the sentence end starts the next one.
TEST_F(VoiceHubTest, APartialThatASentenceEndFollowsIsNotTyped) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  main_->OnResultText("你号", 0);
  main_->OnResultText("你好 ", 2);
  main_->OnResultText("再", 0);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"你好 再");
  EXPECT_EQ(TypingSteps(), 4);  // "你好 " and "再": nothing typed and deleted again
}

TEST_F(VoiceHubTest, AResultOfAnEndedSessionIsNotTypedIntoTheNextOne) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  for (const int status : {0, 2}) {
    SCOPED_TRACE(status);
    StartSession(kVoiceKeyTyping, "voice show_status 1");
    main_->OnResultText("旧", status);  // still on its way when the session ends
    KeyUp();
    config->m_sessionEnded = false;
    StartSession(kVoiceKeyTyping, "voice show_status 1");
    os::RunUntilIdle();
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(field.Text(), L"");
    EXPECT_EQ(RecordedTipCalls(), Strings{});
    EXPECT_FALSE(config->m_sessionEnded);
    main_->OnResultText("新", 2);
    os::RunUntilIdle();
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(field.Text(), L"新");
    KeyUp();
    field.SetText(L"");
  }
}

// The device numbers a session when it sends the key down; the main window
// may still be busy with the previous session when the new one's first
// results come, and they are the new session's.
TEST_F(VoiceHubTest, ResultsThatComeBeforeTheKeyDownIsHandledAreTheNewSessions) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  main_->OnResultText("旧", 2);
  os::PostMessageW(hwnd_, UM_VOICE_KEY_UP, 0, 0);
  // What the device does on the next press: number, then post.
  ASSERT_TRUE(PostParamBlock(hwnd_, UM_VOICE_KEY_DOWN, kVoiceKeyTyping, NextVoiceSessionNumber()));
  main_->OnResultText("新", 2);  // before the window has taken the key down
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"旧新");
  KeyUp();
}

// A key down that the window ignores (a session is running) starts nothing,
// so the running session's later results are still typed.
TEST_F(VoiceHubTest, AnIgnoredKeyDownLeavesTheRunningSessionsResultsCurrent) {
  testsupport::ForeignTextField field;
  field.Activate();
  Start(4);
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  ASSERT_TRUE(PostParamBlock(hwnd_, UM_VOICE_KEY_DOWN, kVoiceKeyTyping, NextVoiceSessionNumber()));
  os::RunUntilIdle();
  main_->OnResultText("还在", 2);
  os::RunUntilIdle();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"还在");
  KeyUp();
}

// Sentence ends are never dropped: an engine thread that outruns the hub
// waits for it instead of heaping up blocks.
TEST_F(VoiceHubTest, AFloodOfSentenceEndsWaitsForTheHubAndLosesNone) {
  constexpr int kResults = 1000;
  Start(4);
  StartSession(kVoiceKeyCommand, "smart show_status 1");
  std::atomic<int> delivered{0};
  std::thread engine([&] {
    for (int i = 0; i < kResults; ++i) {
      main_->OnResultText("r" + std::to_string(i), 2);
      ++delivered;
    }
  });
  EXPECT_LE(SettledCount(delivered), 100);  // the hub has taken none yet
  while (delivered < kResults) {
    os::RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  engine.join();
  os::RunUntilIdle();
  Strings expected;
  for (int i = 0; i < kResults; ++i) expected.push_back("r" + std::to_string(i));
  EXPECT_EQ(ShownTexts(), expected);
}

TEST_F(VoiceHubTest, ShutDownReleasesAnEngineThreadThatWaitsForTheHub) {
  Start(4);
  StartSession(kVoiceKeyCommand, "smart show_status 1");
  std::atomic<int> delivered{0};
  std::packaged_task<void()> flood([&] {
    for (int i = 0; i < 1000; ++i) {
      main_->OnResultText("r", 2);
      ++delivered;
    }
  });
  std::future<void> done = flood.get_future();
  std::thread engine(std::move(flood));
  ASSERT_LT(SettledCount(delivered), 1000);
  StopTextOutput();
  const bool released = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  EXPECT_TRUE(released);
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) os::RunUntilIdle();
  engine.join();
}

// 300 sentence ends of 30,000 bytes, then a partial of 20 MB: the session
// keeps no more of them than a block can carry.
TEST_F(VoiceHubTest, TheSessionsFinalTextsKeepWhatABlockCanCarry) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  config->m_voiceIdle = 0;
  config->m_voiceMode = 5;  // blocks of no mode carry no text: the hub shows nothing
  const std::string sentence(30000, 'a');
  main_->OnResultText(sentence, 2);
  os::RunUntilIdle();
  // Heap and mapped blocks: a long string lives in a mapping of its own.
  const auto inUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = inUse();
  for (int i = 0; i < 300; ++i) {
    main_->OnResultText(sentence, 2);
    os::RunUntilIdle();
  }
  std::size_t after = inUse();
  EXPECT_LT(after > before ? after - before : 0, std::size_t{1} << 20);

  // Nor of one result longer than the widest field.
  main_->OnResultText(std::string(std::size_t{20} << 20, 'b'), 0);
  os::RunUntilIdle();
  after = inUse();
  EXPECT_LT(after > before ? after - before : 0, std::size_t{1} << 20);
}

// ---- the hub: queued results and their pacing ------------------------------------------

class QueuedResultTest : public VoiceHubTest {
 protected:
  void SetUp() override {
    VoiceHubTest::SetUp();
    CMainWnd::SetStreamingMergeForTesting([this](const std::string& json) {
      merged_.push_back(json);
      const auto found = mergeResults_.find(json);
      return found != mergeResults_.end() ? found->second : std::wstring();
    });
  }

  void PostJson(const std::string& json, int status, int mode = 0) {
    RecognitionResultPtr block(new RecognitionResultBlock());
    std::strncpy(block->payload, json.c_str(), sizeof(block->payload) - 1);
    block->status = status;
    block->mode = mode;
    ASSERT_TRUE(os::PostMessageW(hwnd_, UM_ENGINE_RESULT, reinterpret_cast<os::Wparam>(block.release()), 0));
  }

  std::map<std::string, std::wstring> mergeResults_;
  Strings merged_;  // the results merged, in order (UI thread)
};

TEST_F(QueuedResultTest, AFakeDictationEngineIsTypedOneResultPerTick) {
  Start(1);
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  engine->onStart = [](ISpeechRecognizerEngineCallBack& callback) {
    callback.OnResultJson("{\"sn\":1}", false);
    callback.OnResultJson("{\"sn\":2}", false);
    callback.OnResultJson("{\"sn\":3}", true);
  };
  StartSession(kVoiceKeyTyping, "voice show_status 1");
  os::RunUntilIdle();  // the three results are queued
  EXPECT_TRUE(merged_.empty());
  Advance(15);
  EXPECT_EQ(merged_, Strings{"{\"sn\":1}"});
  EXPECT_EQ(RecordedTipCalls(), Strings{"voice play_loop"});
  Advance(14);
  EXPECT_EQ(merged_.size(), 1u);
  Advance(1);
  Advance(15);
  EXPECT_EQ(merged_, (Strings{"{\"sn\":1}", "{\"sn\":2}", "{\"sn\":3}"}));
  EXPECT_EQ(RecordedTipCalls(), (Strings{"voice play_loop", "voice reset_icon", "voice hide_timer 100"}));
  EXPECT_TRUE(CAppConfig::Instance()->m_sessionEnded);

  // An empty queue leaves the timer armed and does nothing.
  ClearRecordedCalls();
  Advance(45);
  EXPECT_EQ(merged_.size(), 3u);
  EXPECT_EQ(RecordedTipCalls(), Strings{});
  EXPECT_TRUE(os::KillTimer(hwnd_, 3000));
}

TEST_F(QueuedResultTest, ASentenceMarkInTheMergedTextSlowsThePacing) {
  struct Case {
    std::wstring merged;
    bool slowed;
  };
  const Case cases[] = {
      {L"你好，", true}, {L"，你好", true}, {L"你好。", true}, {L"你好！吗", true}, {L"你？", true},
      {L"。你好", false}, {L"你好", false}, {L"", false},
  };
  Start(1);
  CAppConfig::Instance()->m_voiceMode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideStringToUtf8(c.merged));
    merged_.clear();
    mergeResults_ = {{"first", c.merged}};
    PostJson("first", 0);
    PostJson("second", 0);
    os::RunUntilIdle();
    Advance(15);
    ASSERT_EQ(merged_, Strings{"first"});
    Advance(15);
    EXPECT_EQ(merged_.size(), c.slowed ? 1u : 2u);
    Advance(85);
    EXPECT_EQ(merged_.size(), 2u);
  }
}

TEST_F(QueuedResultTest, ResultsQueuedBeforeASwitchAwayFromTheDictationEngineSkipTheMerge) {
  Start(1);
  CAppConfig::Instance()->m_voiceMode = 0;
  PostJson("{\"sn\":1}", 1);
  os::RunUntilIdle();
  UseBackend(4);
  Advance(15);
  EXPECT_TRUE(merged_.empty());
  // The typing finish of the session end still runs.
  const Strings tips = RecordedTipCalls();
  EXPECT_NE(std::find(tips.begin(), tips.end(), "voice hide_timer 100"), tips.end());
}

// The dictation engine's results in translation and command sessions: the
// merged text goes to the smart tip, which hides after the session end.
TEST_F(QueuedResultTest, QueuedTranslationAndCommandResultsReachTheSmartTip) {
  struct Case {
    int mode;
    Strings tips;
  };
  const Case cases[] = {
      {2,
       {"smart start_animation", "smart show_result 打开 0", "smart stop_animation",
        "smart show_result 打开浏览器 1", "smart hide_timer 1500"}},
      {1,
       {"smart start_animation", "smart show_at_caret 打开", "smart stop_animation",
        "smart show_at_caret 打开浏览器", "smart hide_timer 200"}},
  };
  // The command session's final text runs as a voice command on a detached
  // thread: recorded, so no browser starts; never freed, since that thread
  // may outlive the test.
  static const testsupport::RecordingShellBackend* const shell = new testsupport::RecordingShellBackend();
  (void)shell;
  Start(1);
  mergeResults_ = {{"{\"sn\":1}", L"打开"}, {"{\"sn\":2}", L"打开浏览器"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CAppConfig::Instance()->m_voiceMode = c.mode;
    ClearRecordedCalls();
    PostJson("{\"sn\":1}", 0, c.mode);
    PostJson("{\"sn\":2}", 1, c.mode);
    os::RunUntilIdle();
    Advance(15);
    Advance(15);
    EXPECT_EQ(RecordedTipCalls(), c.tips);
  }
}

// ---- the end of a recording ---------------------------------------------------------

TEST_F(VoiceHubTest, TheEndOfARecordingHandsOnTheRestOfTheAudio) {
  struct Case {
    int backend;
    unsigned message;
    const wchar_t* firmware;
    Strings calls;                      // to the speech service
    std::vector<std::pair<int, bool>> writes;  // to the engine
  };
  const Case cases[] = {
      {4, UM_RECORDING_ENDED, L"10", {"frame_status 2", "send_frame 112 8k"}, {}},
      {4, UM_RECEIVER_RECORDING_ENDED, L"22", {"frame_status 2", "send_frame 112"}, {}},
      {1, UM_RECORDING_ENDED, L"10", {}, {{112, true}}},
      {1, UM_RECEIVER_RECORDING_ENDED, L"10", {}, {}},
  };
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  const std::shared_ptr<FakeEngine> engine = InstallFakeEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backend * 1000 + c.message);
    UseBackend(c.backend);
    config->SetFirmwareVersion(c.firmware);
    engine->writes.clear();
    OnTeLinkAudioReport(main_, TeLinkReportOf1000(), 10);  // 56 samples wait in the buffer
    os::SendMessageW(hwnd_, c.message, 0, 0);
    EXPECT_EQ(RecordedCalls(), c.calls);
    EXPECT_EQ(engine->writes, c.writes);
    EXPECT_EQ(RecordedTipCalls(), (Strings{"voice hide_timer 2000", "smart hide_timer 2000"}));
    EXPECT_TRUE(TakeDevicePcmBuffer().empty());
    ClearRecordedCalls();
  }
}

// ---- engines ---------------------------------------------------------------------

TEST_F(VoiceHubTest, TheNarrowbandRuleFollowsFamilyRateModeAndFirmware) {
  struct Case {
    int family;
    int rateMode;
    const wchar_t* firmware;
    bool narrowband;
    bool languageSwitched;
  };
  const Case cases[] = {
      {10, 1, L"10", true, true},  {10, 1, L"22", false, true}, {11, 0, L"22", true, true},
      {11, 2, L"", false, true},   {2, 0, L"10", false, true},  {5, 0, L"10", false, false},
  };
  Start(1);
  CAppConfig* config = CAppConfig::Instance();
  auto engine = std::make_shared<RecordingXfEngine>();
  main_->SetRecognizerForTesting(engine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family * 100 + c.rateMode);
    config->m_deviceFamily = c.family;
    config->m_audioRateMode = c.rateMode;
    config->SetFirmwareVersion(c.firmware);
    engine->inits.clear();
    engine->switches.clear();
    // Already the dictation engine: the same object is initialised again.
    os::SendMessageW(hwnd_, UM_USE_XF_ENGINE, 0, 0);
    os::SendMessageW(hwnd_, UM_USE_XF_ENGINE, 0, 0);
    EXPECT_EQ(main_->GetRecognizer(), engine);
    EXPECT_EQ(engine->inits, (std::vector<bool>{c.narrowband, c.narrowband}));
    os::SendMessageW(hwnd_, UM_RECOGNITION_LANGUAGE_CHANGED,
                     reinterpret_cast<os::Wparam>(MakeParamBlock(0).release()), 0);
    EXPECT_EQ(engine->switches,
              c.languageSwitched ? std::vector<bool>{c.family == 2 ? false : c.narrowband} : std::vector<bool>{});
  }
}

TEST_F(VoiceHubTest, SwitchingEnginesReplacesOnlyAnotherKind) {
  Start(1);
  const std::shared_ptr<FakeEngine> fake = InstallFakeEngine();

  // Another kind is released, then replaced after the pause.
  const std::int64_t before = clock_.NowMs();
  os::SendMessageW(hwnd_, UM_USE_WS_ENGINE, 0, 0);
  EXPECT_EQ(fake->uninits, 1);
  EXPECT_EQ(clock_.NowMs() - before, 100);
  const std::shared_ptr<ISpeechRecognizerEngine> ws = main_->GetRecognizer();
  EXPECT_NE(dynamic_cast<CWSEngine*>(ws.get()), nullptr);
  os::SendMessageW(hwnd_, UM_USE_WS_ENGINE, 0, 0);
  EXPECT_EQ(main_->GetRecognizer(), ws);
  // A language change does not reach the PC-microphone engine (nor crash).
  os::SendMessageW(hwnd_, UM_RECOGNITION_LANGUAGE_CHANGED, reinterpret_cast<os::Wparam>(MakeParamBlock(0).release()),
                   0);

  os::SendMessageW(hwnd_, UM_USE_XF_ENGINE, 0, 0);
  EXPECT_NE(dynamic_cast<XFEngine*>(main_->GetRecognizer().get()), nullptr);

  // Without an engine: the maker's engine is not made, the dictation engine is.
  main_->SetRecognizerForTesting(nullptr);
  os::SendMessageW(hwnd_, UM_USE_WS_ENGINE, 0, 0);
  os::SendMessageW(hwnd_, UM_USER_WORDS_UPDATED, 0, 0);
  os::SendMessageW(hwnd_, UM_RECORDING_ENDED, 0, 0);
  EXPECT_EQ(main_->GetRecognizer(), nullptr);
  os::SendMessageW(hwnd_, UM_USE_XF_ENGINE, 0, 0);
  EXPECT_NE(dynamic_cast<XFEngine*>(main_->GetRecognizer().get()), nullptr);
}

TEST_F(VoiceHubTest, TheEngineStoppedNoticeEndsTheSession) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  for (const int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    config->m_voiceMode = mode;
    config->m_voiceIdle = 0;
    config->m_sessionEnded = false;
    os::SendMessageW(hwnd_, UM_ENGINE_STOPPED, 0, 0);
    EXPECT_EQ(config->m_voiceIdle, 1);
    EXPECT_TRUE(config->m_sessionEnded);
    EXPECT_EQ(RecordedTipCalls(), (mode == 1 || mode == 2) ? Strings{"smart hide_timer 1000"} : Strings{});
    ClearRecordedCalls();
  }
}

// ---- the voice hot keys ----------------------------------------------------------------

TEST_F(VoiceHubTest, AVoiceHotKeyTogglesASessionOnlyWithADevice) {
  Start(4);
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  windows->m_hotKeyInput = 0xC001;
  windows->m_hotKeySearch = 0xC002;
  windows->m_hotKeyTrans = 0xC003;

  config->m_deviceConnected = false;
  os::SendMessageW(hwnd_, os::WM_HOTKEY, 0xC002, 0);
  os::RunUntilIdle();
  EXPECT_EQ(config->m_voiceIdle, 1);
  EXPECT_EQ(RecordedCalls(), Strings{});
  EXPECT_EQ(RecordedTipCalls(), Strings{});

  config->m_deviceConnected = true;
  os::SendMessageW(hwnd_, os::WM_HOTKEY, 0xC002, 0);
  EXPECT_EQ(RecordedCalls(), (Strings{"frame_status 0", "connect_async"}));
  os::RunUntilIdle();  // the posted key down
  EXPECT_EQ(config->m_voiceIdle, 0);
  EXPECT_EQ(config->m_voiceMode, 1);
  ASSERT_TRUE(WaitForTipCall("smart show_status 1"));

  os::SendMessageW(hwnd_, os::WM_HOTKEY, 0xC003, 0);  // any voice hot key ends it
  os::RunUntilIdle();
  EXPECT_EQ(config->m_voiceIdle, 1);

  ClearRecordedCalls();
  os::SendMessageW(hwnd_, os::WM_HOTKEY, 0xC009, 0);  // not a voice hot key
  os::RunUntilIdle();
  EXPECT_EQ(RecordedCalls(), Strings{});
  EXPECT_EQ(config->m_voiceIdle, 1);
}

}  // namespace
