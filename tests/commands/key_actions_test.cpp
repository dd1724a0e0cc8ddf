// The key-action executor against the desktop stand-ins: a recording main
// window and settings window, a simulated receiver that records its frames
// and types the chords it is sent, a foreign text field, the recording shell
// and the manual clock.
#include "commands/key_actions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/web_signing.h"
#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "device/device_timers.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "support/foreign_app.h"
#include "os/ini_file.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/shell.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/installed.h"
#include "support/neighbour_doubles.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"
#include "support/recording_shell.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

constexpr std::int64_t kNow = 1'700'000'000;

// A top-level window of a given class on the test thread that keeps the
// custom messages it receives as "name code" texts and frees their blocks.
class RecordingWindow {
 public:
  explicit RecordingWindow(const wchar_t* className) {
    os::WindowCreateParams params;
    params.className = className;
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam wParam, os::Lparam) {
      if (message >= os::WM_USER) Record(message, wParam);
      return os::Lresult{0};
    };
    window_ = os::CreateWindowW(params);
  }
  ~RecordingWindow() { os::DestroyWindow(window_); }

  os::WindowHandle window() const { return window_; }
  // What arrived so far (the test thread's queue is run first).
  Strings Take() {
    os::RunUntilIdle();
    Strings taken;
    taken.swap(messages_);
    return taken;
  }

 private:
  void Record(unsigned message, os::Wparam wParam) {
    switch (message) {
      case UM_VOICE_KEY_DOWN: messages_.push_back("voice_down " + Code(wParam)); break;
      case UM_VOICE_KEY_UP: messages_.push_back("voice_up"); break;
      case UM_DEVICE_STATE: messages_.push_back("device_state " + Code(wParam)); break;
      case UM_SHOW_SCREEN_CAPTURE: messages_.push_back("screen_capture"); break;
      case UM_SET_DPI_CHANGED: messages_.push_back("dpi_changed"); break;
      default: messages_.push_back("message " + std::to_string(message - os::WM_USER)); break;
    }
  }
  // The block's code; the block is freed here, as the real receivers do.
  static std::string Code(os::Wparam wParam) {
    const ParamBlockPtr block(reinterpret_cast<MessageParamBlock*>(wParam));
    return std::to_string(block ? block->code : -1);
  }

  os::WindowHandle window_ = nullptr;
  Strings messages_;
};

// ---- model documents -----------------------------------------------------------

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : os::EncodeUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Command(const std::wstring& cmd, int first, const std::wstring& attr0) {
  return R"({"cmd":)" + Json(cmd) + R"(,"first":)" + std::to_string(first) + R"(,"attr0":)" + Json(attr0) +
         "}";
}

std::string Document(const std::string& key, const std::string& kind, const std::string& commands) {
  return R"({"data":{"languages":[{"code":"ZH_CN"}],"keyInfos":[{"key":")" + key +
         R"(","childs":[{"operation":")" + kind + R"(","childs":[)" + commands + "]}]}]}}";
}

// ---- the fixture -----------------------------------------------------------------

class KeyActionsTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();  // a clean desktop first, then our windows on it
    main_ = std::make_unique<RecordingWindow>(kMainWindowClass);
    settings_ = std::make_unique<RecordingWindow>(kSettingsWindowClass);
    os::InstallClock(&clock_);
    config_->m_voiceIdle = 1;
    config_->m_sessionEnded = true;
    config_->m_voiceKeyStyle = 0;
    config_->SetSn(L"SN0042");
    Connect(FamilyReceiver, family2_);
  }
  void TearDown() override {
    config_->m_hidReceiver.store(nullptr);
    config_->m_hidBluetooth.store(nullptr);
    main_.reset();
    settings_.reset();
    os::InstallClock(nullptr);
    DesktopTest::TearDown();
  }

  void Connect(int family, testsupport::SimulatedDevice& device) {
    config_->m_deviceFamily = family;
    config_->m_hidReceiver.store(ShareHidDevice(hid_open_path(device.ProtocolPath().c_str())));
    device.ClearWrites();
  }

  // The key configuration: this one command (and what commands adds) under
  // the key and press kind.
  void Assign(const std::wstring& action, const std::wstring& parameter = L"",
              const std::string& key = "AI_key", const std::string& kind = "sk") {
    AssignDocument(Document(key, kind, Command(action, 1, parameter)));
  }
  void AssignDocument(const std::string& document) {
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(document, "50"));
    os::RunUntilIdle();  // the load's own notices
    if (main_) main_->Take();
    if (settings_) settings_->Take();
  }
  void Press(const wchar_t* key = L"AI_key", const wchar_t* kind = L"sk") {
    CModelConfig::Instance()->ExecuteKeyAction(key, kind);
  }

  // The command bytes of the frames the receiver got, as "62", "20 01 19", ...
  Strings Commands(testsupport::SimulatedDevice& device) {
    Strings commands;
    for (const Bytes& frame : device.Frames()) {
      const bool family2 = !frame.empty() && frame[0] == 0x0D;
      const std::size_t start = family2 ? 4 : 3;
      const std::size_t length = frame.size() > start - 1 ? frame[start - 1] : 0;
      std::string text;
      for (std::size_t i = start; i < frame.size() && i < start + length - 3; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", frame[i]);
        text += (text.empty() ? "" : " ") + std::string(hex);
      }
      commands.push_back(text);
    }
    device.ClearWrites();
    return commands;
  }

  testsupport::ManualClock clock_{0, kNow};
  testsupport::ScopedProgramFolders folders_;
  testsupport::RealKeyActions keyActions_;
  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& family2_ = bus_.AddFamily2Receiver();
  testsupport::SimulatedDevice& teLink_ = bus_.AddTeLinkReceiver();
  std::unique_ptr<RecordingWindow> main_;
  std::unique_ptr<RecordingWindow> settings_;
  testsupport::RecordingShellBackend shell_;
};

// ---- voice sessions --------------------------------------------------------------

struct VoiceCase {
  const char* name;
  const wchar_t* action;
  int voiceIdle;
  bool sessionEnded;
  int voiceKeyStyle;
  bool previousConnectionOpen;  // the previous session's connection: the start is refused
  Strings messages;
  Strings microphone;  // the receiver commands
  bool sessionEndedAfter;
};

TEST_F(KeyActionsTest, VoiceActionsPostTheSessionMessagesAndDriveTheMicrophone) {
  const VoiceCase cases[] = {
      {"typing starts", L"Action_VI", 1, false, 0, false, {"voice_down 1"}, {"62"}, false},
      {"voice command starts", L"Action_VS", 1, true, 0, false, {"voice_down 2"}, {"62"}, true},
      {"AI chat starts", L"Action_GPT", 1, true, 0, false, {"voice_down 4"}, {"62"}, true},
      {"a running session stops", L"Action_VI", 0, false, 0, false, {"voice_up"}, {"63"}, false},
      {"chat key stops any session", L"Action_GPT", 0, true, 0, false, {"voice_up"}, {"63"}, true},
      {"translation after an ended session", L"Action_VT", 1, true, 0, false, {"voice_down 3"}, {"62"},
       false},
      {"translation before the last one ended", L"Action_VT", 1, false, 0, false, {}, {}, false},
      {"translation key stops a session", L"Action_VT", 0, false, 0, false, {"voice_up"}, {"63"}, false},
      {"input style types whatever ended says", L"Action_VI_VT", 1, false, 0, false, {"voice_down 1"}, {"62"},
       false},
      {"translation style after an end", L"Action_VI_VT", 1, true, 1, false, {"voice_down 3"}, {"62"}, false},
      {"translation style before an end", L"Action_VI_VT", 1, false, 1, false, {}, {}, false},
      {"unknown style", L"Action_VI_VT", 1, true, 2, false, {}, {}, true},
      {"either style stops a session", L"Action_VI_VT", 0, true, 1, false, {"voice_up"}, {"63"}, true},
      {"switch", L"Action_VI_VT_CHANGE", 1, false, 0, false, {"device_state 5"}, {}, true},
      {"switch while running starts and stops nothing", L"Action_VI_VT_CHANGE", 0, false, 1, false,
       {"device_state 5"}, {}, true},
      {"refused start", L"Action_VI", 1, true, 0, true, {}, {}, true},
      // The guard is used up by the attempt, refused or not.
      {"refused translation", L"Action_VT", 1, true, 0, true, {}, {}, false},
  };
  for (const VoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assign(c.action);
    config_->m_voiceIdle = c.voiceIdle;
    config_->m_sessionEnded = c.sessionEnded;
    config_->m_voiceKeyStyle = c.voiceKeyStyle;
    testsupport::Neighbours().connected = c.previousConnectionOpen;
    Press();
    EXPECT_EQ(main_->Take(), c.messages);
    EXPECT_EQ(Commands(family2_), c.microphone);
    EXPECT_EQ(config_->m_sessionEnded.load(), c.sessionEndedAfter);
  }
}

TEST_F(KeyActionsTest, ShortPressTwiceStartsThenStopsOnceTheSessionRuns) {
  Assign(L"Action_VI", L"", "voice_key", "sk");
  Press(L"voice_key", L"sk");
  EXPECT_EQ(main_->Take(), Strings{"voice_down 1"});
  // Posted, not yet handled: a second press still sees no session.
  config_->m_voiceIdle = 0;  // the main window accepted the key down
  Press(L"voice_key", L"sk");
  EXPECT_EQ(main_->Take(), Strings{"voice_up"});
  EXPECT_EQ(Commands(family2_), (Strings{"62", "63"}));
}

TEST_F(KeyActionsTest, WithoutAMainWindowNothingIsPostedAndNoBlockLeaks) {
  main_.reset();
  Assign(L"Action_GPT");
  Press();
  Assign(L"Action_VI_VT_CHANGE");
  Press();
  Assign(L"Action_ST");
  Press();
  EXPECT_EQ(Commands(family2_), Strings{"62"});  // the device is still told
  EXPECT_TRUE(config_->m_sessionEnded.load());
}

TEST_F(KeyActionsTest, AssignedCommandIsTheFirstMarkedOne) {
  AssignDocument(Document("search_key", "sk",
                          Command(L"Action_VS", 0, L"") + "," + Command(L"Action_ST", 1, L"") + "," +
                              Command(L"Action_VI", 1, L"")));
  EXPECT_EQ(CModelConfig::Instance()->GetKeyAction(L"search_key", L"sk"), L"Action_ST");
  Press(L"search_key", L"sk");
  EXPECT_EQ(main_->Take(), Strings{"screen_capture"});
}

TEST_F(KeyActionsTest, NoActionNoneAndUnknownNamesDoNothing) {
  testsupport::ForeignTextField field;
  field.Activate();
  for (const wchar_t* action :
       {L"Action_NO", L"", L"Action_Volume_Up", L"Action_DPI+", L"action_vi", L"DEL_OPT "}) {
    Assign(action, L"https://example.com/");
    Press();
  }
  Press(L"voice_key", L"sk");  // nothing assigned there
  Press(L"AI_key", L"lk");
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(main_->Take(), Strings{});
  EXPECT_EQ(settings_->Take(), Strings{});
  EXPECT_EQ(Commands(family2_), Strings{});
  EXPECT_EQ(shell_.Opened(), std::vector<std::wstring>{});
  EXPECT_EQ(field.Text(), L"");
  EXPECT_EQ(keyActions_.windows().Calls(), Strings{});
}

// ---- look-up before a configuration is loaded --------------------------------------

TEST_F(KeyActionsTest, LookUpWithoutConfigurationIsEmptyAndWaitsEachTime) {
  CModelConfig* model = CModelConfig::Instance();
  const std::int64_t start = clock_.NowMs();
  EXPECT_EQ(model->GetKeyAction(L"voice_key", L"lk"), L"");
  EXPECT_EQ(model->GetKeyAction(L"voice_key", L"lk"), L"");
  EXPECT_EQ(clock_.NowMs() - start, 40);  // the 20 ms pause before each restart of the poll
  Assign(L"DEL_OPT", L"", "voice_key", "lk");
  EXPECT_EQ(model->GetKeyAction(L"voice_key", L"lk"), L"DEL_OPT");
  EXPECT_EQ(model->GetKeyAction(L"voice_key", L"sk"), L"");
  EXPECT_EQ(clock_.NowMs() - start, 40);
}

// A clock whose pause looks at the device-ready poll (timer 110 of the main
// window) while the look-up waits.
class PollProbingClock final : public os::IClock {
 public:
  std::int64_t NowMs() override { return nowMs_; }
  std::int64_t UnixSeconds() override { return kNow; }
  void Sleep(os::Milliseconds duration) override {
    // Stopping it tells whether it was running; it is started again after the pause.
    pollRanDuringPause = os::KillTimer(FindMainWindow(), 110);
    nowMs_ += duration.count();
  }
  bool pollRanDuringPause = true;

 private:
  std::int64_t nowMs_ = 0;
};

TEST_F(KeyActionsTest, LookUpWithoutConfigurationStopsThePollForItsPauseAndStartsItAfter) {
  PollProbingClock clock;
  const testsupport::Installed<os::IClock> installed(os::InstallClock, &clock);
  StartDeviceTimer110(1000);
  EXPECT_EQ(CModelConfig::Instance()->GetKeyAction(L"voice_key", L"lk"), L"");
  EXPECT_FALSE(clock.pollRanDuringPause);
  EXPECT_EQ(clock.NowMs(), 20);
  EXPECT_TRUE(os::KillTimer(FindMainWindow(), 110));  // running again
}

// ---- windows, shell ------------------------------------------------------------------

TEST_F(KeyActionsTest, OpenActionsGoToTheShellAndEmptyTargetsAreSkipped) {
  for (const wchar_t* action : {L"Action_OF", L"Action_OFJ", L"Action_OW"}) {
    Assign(action, L"");
    Press();
  }
  Assign(L"Action_OF", L"/home/user/report.pdf");
  Press();
  Assign(L"Action_OFJ", L"/usr/bin/gedit");
  Press();
  Assign(L"Action_OW", L"https://example.com/page?x=1");
  Press();
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{L"/home/user/report.pdf", L"/usr/bin/gedit",
                                                         L"https://example.com/page?x=1"}));
}

TEST_F(KeyActionsTest, SelectionSearchChatAndCaptureReachTheirWindows) {
  Assign(L"Action_GetWord_Trans");
  Press();
  Assign(L"Action_OM_AI");
  Press();
  Assign(L"Action_ST");
  Press();
  EXPECT_EQ(keyActions_.windows().Calls(), (Strings{"search_selection", "chat_text '' true"}));
  EXPECT_EQ(main_->Take(), Strings{"screen_capture"});
}

// ---- keys injected into the foreground application ----------------------------------

// Records the keys injected on the test thread as "08+" (down) and "08-" (up),
// with the side codes the system reports for Ctrl (A2) and Alt (A4).
class InjectedKeysTest : public KeyActionsTest {
 protected:
  void SetUp() override {
    KeyActionsTest::SetUp();
    hook_ = os::SetLowLevelKeyboardHook([this](int, os::Wparam, os::Lparam lParam) {
      const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
      char text[8];
      const char direction = (record.flags & os::LLKHF_UP) != 0 ? '-' : '+';
      std::snprintf(text, sizeof text, "%02X%c", record.vkCode, direction);
      std::lock_guard<std::mutex> lock(mutex_);
      keys_.push_back(text);
      return os::Lresult{0};
    });
    ASSERT_NE(hook_, nullptr);
  }
  Strings Keys() {
    std::lock_guard<std::mutex> lock(mutex_);
    Strings taken;
    taken.swap(keys_);
    return taken;
  }

  os::HookHandle hook_ = nullptr;
  std::mutex mutex_;  // guards keys_
  Strings keys_;
};

struct KeyCase {
  const wchar_t* action;
  const wchar_t* parameter;
  Strings keys;
};

TEST_F(InjectedKeysTest, KeystrokeActionsSendTheirExactSequences) {
  const KeyCase cases[] = {
      {L"GO_HOME", L"", {"5B+", "44+", "5B-", "44-"}},
      {L"DEL_OPT", L"", {"08+", "08-"}},
      {L"Action_ENTER", L"", {"0D+", "0D-"}},
      {L"Action_W_TAB", L"", {"A4+", "09+", "09-", "09+", "09-", "A4-"}},
      {L"Action_SK", L"65", {"41+", "41-"}},
      {L"Action_SK", L"  +65x", {"41+", "41-"}},
      {L"Action_SK", L"321", {"41+", "41-"}},  // the low 8 bits of 0x141
      {L"Action_SK", L"1|67", {"A2+", "43+", "A2-", "43-"}},
      {L"Action_SK", L"5|86", {"A2+", "56+", "A2-", "56-"}},  // bit 0 wins over bit 2
      {L"Action_SK", L"4|9", {"A4+", "09+", "A4-", "09-"}},
      {L"Action_SK", L"-3|65", {"A2+", "41+", "A2-", "41-"}},  // -3 has bit 0 set
      {L"Action_SK", L"2|65", {}},
      {L"Action_SK", L"0|65", {}},
      {L"Action_SK", L"abc|65", {}},
      {L"Action_SK", L"1|2|3", {}},
      {L"Action_SK", L"1|", {"A2+", "A2-"}},  // a key code of 0 is no key: Ctrl alone
      {L"Action_SK", L"", {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(os::EncodeUtf8(std::wstring(c.action) + L" " + c.parameter));
    Assign(c.action, c.parameter);
    Press();
    EXPECT_EQ(Keys(), c.keys);
  }
  EXPECT_EQ(Commands(family2_), Strings{});  // none of these is typed by the mouse
}

TEST_F(InjectedKeysTest, HeldDeleteRepeatsEveryPeriodBesideTheLinkMonitor) {
  testsupport::ForeignTextField field;
  field.Activate();
  field.SetText(L"abcdefgh");
  int linkChecks = 0;
  const os::TimerProc linkMonitor = [&](os::WindowHandle, unsigned, std::uintptr_t, std::uint32_t) {
    ++linkChecks;
  };
  ASSERT_EQ(os::SetTimer(main_->window(), 1, 100, linkMonitor), 1u);
  CModelConfig* model = CModelConfig::Instance();

  model->StartRepeatDelete(100);
  clock_.Advance(std::chrono::milliseconds(99));
  os::RunUntilIdle();
  EXPECT_EQ(Keys(), Strings{});  // the first Backspace comes one period after the start
  for (int tick = 0; tick < 3; ++tick) {
    clock_.Advance(std::chrono::milliseconds(tick == 0 ? 1 : 100));
    os::RunUntilIdle();
  }
  model->StopRepeatDelete();
  clock_.Advance(std::chrono::milliseconds(300));
  for (int tick = 0; tick < 3; ++tick) {
    clock_.Advance(std::chrono::milliseconds(100));
    os::RunUntilIdle();
  }

  EXPECT_EQ(Keys(), (Strings{"08+", "08+", "08+", "08-"}));
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"abcde");
  EXPECT_GE(linkChecks, 5);  // timer 1 kept running through the start and the stop
}

TEST_F(InjectedKeysTest, RepeatDeleteRestartsWithTheNewPeriod) {
  CModelConfig* model = CModelConfig::Instance();
  model->StartRepeatDelete(100);
  model->StartRepeatDelete(300);
  clock_.Advance(std::chrono::milliseconds(200));
  os::RunUntilIdle();
  EXPECT_EQ(Keys(), Strings{});
  clock_.Advance(std::chrono::milliseconds(100));
  os::RunUntilIdle();
  EXPECT_EQ(Keys(), Strings{"08+"});
  model->StopRepeatDelete();
  EXPECT_EQ(Keys(), Strings{"08-"});
  EXPECT_FALSE(os::KillTimer(main_->window(), kRepeatDeleteTimerId));  // already stopped
}

// ---- chords the mouse types ---------------------------------------------------------

TEST_F(KeyActionsTest, ChordActionsAreSentToTheMouse) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"Action_LockScreen", "20 08 0F"}, {L"Action_back", "20 04 50"},  {L"Action_forward", "20 04 4F"},
      {L"Action_paste", "20 01 19"},      {L"Action_copy", "20 01 06"},
  };
  for (const auto& [action, frame] : cases) {
    SCOPED_TRACE(os::EncodeUtf8(action));
    Assign(action);
    Press();
    family2_.WaitUntilTyped();
    EXPECT_EQ(Commands(family2_), Strings{frame});
  }
  Connect(FamilyTeLinkReceiver, teLink_);
  Assign(L"Action_LockScreen");
  Press();
  teLink_.WaitUntilTyped();
  EXPECT_EQ(Commands(teLink_), Strings{"20 08 0F"});
}

TEST_F(KeyActionsTest, StoredTextIsPastedByTheMouseIntoTheForegroundField) {
  testsupport::ForeignTextField field;
  field.Activate();
  Assign(L"Action_FT", L"\u4F60\u597D, \"world\"");
  Press();
  family2_.WaitUntilTyped();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"\u4F60\u597D, \"world\"");
  EXPECT_EQ(Commands(family2_), Strings{"20 01 19"});
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"\u4F60\u597D, \"world\""));
}

TEST_F(KeyActionsTest, StoredTextIsNotPastedWhileTheClipboardIsHeld) {
  testsupport::ForeignTextField field;
  field.Activate();
  os::GetInProcessClipboard().SetHeldByOtherProgram(true);
  Assign(L"Action_FT", L"secret");
  Press();
  os::GetInProcessClipboard().SetHeldByOtherProgram(false);
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(Commands(family2_), Strings{});
  EXPECT_EQ(field.Text(), L"");
}

TEST_F(KeyActionsTest, CopyChordCopiesTheFieldSelection) {
  testsupport::ForeignTextField field;
  field.Activate();
  field.SetText(L"copy this part");
  field.Select(5, 9);
  Assign(L"Action_copy");
  Press();
  family2_.WaitUntilTyped();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"this"));
}

// ---- DPI --------------------------------------------------------------------------------

TEST(NextDpiLevelTest, LaddersOfTheModels) {
  struct Case {
    int model;
    int family;
    const char* level;
    const char* next;
  };
  const Case cases[] = {
      {0, 2, "0", "1"},  {0, 2, "4", "0"},   {2, 2, "5", ""},   {1, 2, "", ""},    {3, 11, "0", ""},
      {3, 11, "4", "1"}, {5, 10, "2", "3"},  {3, 2, "3", "0"},  {5, 2, "4", ""},   {4, 2, "2", "0"},
      {4, 2, "0", "1"},  {8, 2, "1", "2"},   {4, 2, "3", "2"},  {8, 2, "", "2"},   {7, 10, "5", "1"},
      {16, 10, "1", "2"}, {9, 10, "0", ""},  {14, 10, "6", "1"}, {19, 11, "5", "6"}, {15, 10, "7", "1"},
      {15, 10, "6", "7"}, {15, 10, "8", ""}, {6, 2, "1", ""},   {20, 10, "1", ""}, {-1, 10, "1", ""},
      {0, 2, "01", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextDpiLevel(c.model, c.family, c.level), c.next)
        << c.model << " " << c.family << " " << c.level;
  }
}

TEST_F(KeyActionsTest, DpiStepIsStoredSentAndAnnounced) {
  Assign(L"Action_DPI");
  config_->m_modelIndex = 0;
  config_->SetMouseDpi("4");
  Press();
  EXPECT_EQ(config_->GetMouseDpi(), "0");
  const std::string ini = os::PathToAnsi(folders_.program() / "custom.ini");
  EXPECT_EQ(os::IniReadString(ini, "mouse_dpi", "dpi", "", 16), "0");  // written at once
  EXPECT_EQ(Commands(family2_), Strings{"68 00"});
  EXPECT_EQ(settings_->Take(), Strings{"dpi_changed"});

  Connect(FamilyTeLinkReceiver, teLink_);
  config_->m_modelIndex = 15;
  config_->SetMouseDpi("7");
  Press();
  EXPECT_EQ(config_->GetMouseDpi(), "1");
  EXPECT_EQ(Commands(teLink_), Strings{"68 01"});
  EXPECT_EQ(settings_->Take(), Strings{"dpi_changed"});

  // Without a settings window the level still changes; nothing is posted.
  settings_.reset();
  Press();
  EXPECT_EQ(config_->GetMouseDpi(), "2");
  EXPECT_EQ(Commands(teLink_), Strings{"68 02"});
}

TEST_F(KeyActionsTest, DpiStepOffTheLadderChangesNothing) {
  Assign(L"Action_DPI");
  const std::tuple<int, int, const char*> cases[] = {{6, FamilyReceiver, "1"},
                                                     {3, FamilyTeLinkBluetooth, "0"}};
  for (const auto& [model, family, level] : cases) {
    config_->m_modelIndex = model;
    config_->m_deviceFamily = family;
    config_->SetMouseDpi(level);
    Press();
    EXPECT_EQ(config_->GetMouseDpi(), level);
    EXPECT_EQ(Commands(family2_), Strings{});
    EXPECT_EQ(settings_->Take(), Strings{});
  }
}

// ---- open-web-page signing ---------------------------------------------------------------

TEST_F(KeyActionsTest, WebPageIsOpenedSignedWithTheSettingsSerialAndClock) {
  const std::string ini = os::PathToAnsi(folders_.program() / "custom.ini");
  EXPECT_TRUE(ReadWebSigningSettings().partnerHost.empty());  // nothing by default
  ASSERT_TRUE(os::IniWriteString(ini, "web_signing", "personal_center_host", "ME.example"));
  ASSERT_TRUE(os::IniWriteString(ini, "web_signing", "signing_key", "fedcba9876543210"));
  clock_.Advance(std::chrono::seconds(42));
  const std::string time = std::to_string(kNow + 42);

  Assign(L"Action_OW", L"https://me.example/home");
  Press();
  Assign(L"Action_OW", L"https://elsewhere.example/?me.example");
  Press();

  const std::vector<std::wstring> opened = shell_.Opened();
  ASSERT_EQ(opened.size(), 2u);
  const std::string sign = MD5HexUpper("fedcba9876543210SN0042" + time);
  std::string lowerSign;
  for (const char c : sign) lowerSign += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(opened[0], L"https://me.example/home?sn=SN0042&sign=" + os::DecodeUtf8(lowerSign) +
                           L"&timestamp=" + os::DecodeUtf8(time));
  EXPECT_EQ(opened[1], L"https://elsewhere.example/?me.example");
}

}  // namespace
