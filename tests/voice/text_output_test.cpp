// Text output against the desktop stand-ins: the real main window types
// into a foreign application's text field (on its own thread), a simulated
// receiver types the pastes the mouse is asked for, and the manual clock
// makes the pauses instant while keeping their times.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/connection_state.h"
#include "app/main_window_fixture.h"
#include "app/main_wnd.h"
#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/bluetooth_reader.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "support/foreign_app.h"
#include "os/input.h"
#include "os/window_system.h"
#include "support/reader_body.h"
#include "support/simulated_devices.h"
#include "support/manual_clock.h"
#include "voice/text_plan.h"

namespace {

using Strings = std::vector<std::string>;

// What the user had in the field before the session: too many Backspaces
// would eat into it.
const std::wstring kUserText = L"note: ";
// The clipboard's content before each test; the character path leaves it.
const std::wstring kUserClipboard = L"user's clipboard";

CAppConfig& Config() { return *CAppConfig::Instance(); }

// The main window with its two tip requests recorded instead of shown.
class RecordingMainWnd : public CMainWnd {
 public:
  explicit RecordingMainWnd(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  bool OnStatus(int tipCode, bool startHideTimer, int elapseMs) override {
    sink_("smart " + Describe(tipCode, startHideTimer, elapseMs));
    return true;
  }
  bool OnTipState(int tipCode, bool hide, int ms) override {
    sink_("voice " + Describe(tipCode, hide, ms));
    return true;
  }

 private:
  static std::string Describe(int code, bool flag, int ms) {
    return std::to_string(code) + (flag ? " true " : " false ") + std::to_string(ms);
  }
  std::function<void(const std::string&)> sink_;
};

std::string KeyName(std::uint32_t vk) {
  switch (vk) {
    case os::VK_BACK: return "Back";
    case os::VK_CONTROL:
    case os::VK_LCONTROL: return "Ctrl";
    case 'V': return "V";
    default: return "key " + std::to_string(vk);
  }
}

// The paste chords a simulated receiver was sent (command 0x20, left Ctrl, V).
int PasteChords(const testsupport::SimulatedDevice& device) {
  int count = 0;
  for (const std::vector<std::uint8_t>& frame : device.Frames()) {
    const std::size_t start = !frame.empty() && frame[0] == 0x0D ? 4 : 3;  // family-2 or TeLink frame
    if (frame.size() >= start + 3 && frame[start] == 0x20 && frame[start + 1] == 0x01 &&
        frame[start + 2] == 0x19) {
      ++count;
    }
  }
  return count;
}

std::wstring VietnameseSpaced(const std::wstring& text) {
  std::wstring spaced;
  for (const wchar_t c : text) {
    spaced += c;
    if (c == L'.' || c == L'?' || c == L'!') spaced += L' ';
  }
  return spaced;
}

class TextOutputTest : public apptest::MainWindowTest {
 protected:
  testsupport::ReaderBodyTwin readerBody_{[](void*) { return 0u; }};

  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    // No reader runs (readerBody_): the tests connect the simulated receiver
    // themselves, and on the manual clock the Bluetooth probe would poll
    // without rest.
    RequestBluetoothReaderStop();
    os::InstallClock(&clock_);
    CAppConfig& config = Config();
    config.SetTypeMode("type1");
    config.SetLanguage("ZH_CN");
    config.SetVid(L"3151");
    config.SetPid(L"50AB");
    config.SetMouseType("113");

    window_ = new RecordingMainWnd([this](const std::string& tip) { Log(tip); });
    main_ = window_;
    ASSERT_NE(main_->Create(nullptr, kMainWindowClass, 0x10CF0000, 0, 0, 0, 800, 572), nullptr);
    main_->ShowWindow(false, true);
    config.m_voiceMode = 0;
    config.m_deviceFamily = FamilyDisconnected;
    ASSERT_TRUE(os::SetClipboardText(kUserClipboard));
    OpenField();
  }

  void TearDown() override {
    StopKeyLog();
    field_.reset();
    Config().m_hidReceiver.store(nullptr);
    apptest::MainWindowTest::TearDown();
    os::InstallClock(nullptr);
    ClearBluetoothReaderStop();
    CMainWnd::SetDeviceMonitorEnabled(true);
    os::GetInProcessClipboard().SetHeldByOtherProgram(false);
    os::GetInProcessClipboard().Reset();
  }

  // A fresh foreign field in the foreground, holding the user's text.
  void OpenField(const std::wstring& title = L"Foreign editor") {
    field_.reset();
    field_.emplace(testsupport::ForeignTextField::Threading::OwnThread, title);
    field_->Activate();
    field_->SetText(kUserText);
  }

  // The simulated receiver whose mouse types the chords, as the open handle
  // of that device family.
  void Connect(testsupport::SimulatedDevice& device, int family) {
    device_ = &device;
    Config().m_deviceFamily = family;
    Config().m_hidReceiver.store(ShareHidDevice(hid_open_path(device.ProtocolPath().c_str())));
    device.ClearWrites();
  }

  // Keys pressed from now on, in the log with their times. Not with a
  // receiver typing: its keys would wait for this thread to run the hook.
  void StartKeyLog() {
    keyHook_ = os::SetLowLevelKeyboardHook([this](int, os::Wparam, os::Lparam lParam) {
      const auto* key = reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
      log_.push_back(std::to_string(key->time - static_cast<std::uint32_t>(start_)) + " " +
                     KeyName(key->vkCode) + ((key->flags & os::LLKHF_UP) != 0 ? "-" : "+"));
      return os::Lresult{0};
    });
    ASSERT_NE(keyHook_, nullptr);
  }
  void StopKeyLog() {
    if (keyHook_ != nullptr) os::UnhookWindowsHookEx(keyHook_);
    keyHook_ = nullptr;
  }

  void Log(const std::string& entry) {
    log_.push_back(std::to_string(clock_.NowMs() - start_) + " " + entry);
    if (afterTip_) afterTip_();
  }
  // The log from now on, its times counted from now.
  void ClearLog() {
    log_.clear();
    start_ = clock_.NowMs();
  }

  // One revision of the session's text, waited for until the field shows it.
  bool Type(const std::wstring& text, int status = 0) {
    const bool typed = main_->TypeRecognizedText(text, status);
    Settle();
    return typed;
  }
  void Settle() {
    if (device_ != nullptr) device_->WaitUntilTyped();
    EXPECT_TRUE(field_->WaitIdle());
  }

  // Deleting all that was typed leaves an empty record, as a new session
  // starts with; made on the character path, which needs no clipboard.
  void NewSession() {
    const std::string mode = Config().GetTypeMode();
    const std::string language = Config().GetLanguage();
    Config().SetTypeMode("type1");
    Config().SetLanguage("ZH_CN");
    Type(L"");
    Config().SetTypeMode(mode);
    Config().SetLanguage(language);
    ClearLog();
  }

  std::wstring FieldText() const { return field_->Text(); }
  int Count(const std::string& suffix) const {
    int count = 0;
    for (const std::string& entry : log_) {
      count += entry.size() >= suffix.size() &&
               entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return count;
  }

  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice* device_ = nullptr;
  testsupport::ManualClock clock_{0};
  RecordingMainWnd* window_ = nullptr;
  std::optional<testsupport::ForeignTextField> field_;
  os::HookHandle keyHook_ = nullptr;
  Strings log_;
  std::int64_t start_ = 0;
  std::function<void()> afterTip_;  // runs after each tip the window asks for
};

// ---- the difference against what was typed ------------------------------------------

TEST_F(TextOutputTest, RevisionDeletesOnlyTheChangedTailAndTypesTheNewOne) {
  struct Case {
    const char* language;
    std::wstring typed;
    std::wstring next;
    int backspaces;
    int typedCharacters;
  };
  const Case cases[] = {
      {"ZH_CN", L"你好世", L"你好世界", 0, 1},
      {"ZH_CN", L"你好世", L"你好是界", 1, 2},
      {"EN_US", L"abc", L"xyz", 3, 3},
      {"ZH_CN", L"你好世界", L"你好", 2, 0},
      {"EN_US", L"ab", L"ab", 0, 0},
  };
  StartKeyLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(os::EncodeUtf8(c.typed + L" -> " + c.next));
    Config().SetLanguage(c.language);
    NewSession();
    EXPECT_TRUE(Type(c.typed));
    ASSERT_EQ(FieldText(), kUserText + c.typed);
    ClearLog();
    EXPECT_TRUE(Type(c.next));
    EXPECT_EQ(FieldText(), kUserText + c.next);
    EXPECT_EQ(Count(" Back+"), c.backspaces);
    EXPECT_EQ(Count(" voice 3 false 20"), c.typedCharacters);  // the tip follows each character
  }
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(kUserClipboard));
}

TEST_F(TextOutputTest, PausesPaceTheTargetApplication) {
  struct Case {
    const char* name;
    const char* typeMode;
    const char* language;
    const wchar_t* vid;
    const wchar_t* pid;
    Strings timeline;  // from the call, after "ab" was typed and the result is "aXY"
  };
  const Case cases[] = {
      {"characters, Chinese", "type1", "ZH_CN", L"3151", L"50AB",
       {"0 Back+", "5 Back-", "5 voice 3 false 20", "25 voice 3 false 20"}},
      {"characters, English", "type1", "EN_US", L"3151", L"50AB",
       {"0 Back+", "3 Back-", "3 voice 3 false 20", "23 voice 3 false 20"}},
      {"keyboard paste", "type1", "JA_JP", L"3151", L"50AB",
       {"0 Back+", "3 Back-", "3 Ctrl+", "8 V+", "8 V-", "8 Ctrl-", "28 smart 3 false 20"}},
      {"type2, own receiver", "type2", "ZH_CN", L"10D6", L"B00B",
       {"0 Back+", "5 Back-", "55 Ctrl+", "60 V+", "60 V-", "60 Ctrl-", "130 voice 3 false 20"}},
  };
  StartKeyLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().SetTypeMode(c.typeMode);
    Config().SetLanguage(c.language);
    Config().SetVid(c.vid);
    Config().SetPid(c.pid);
    NewSession();
    ASSERT_TRUE(Type(L"ab"));
    ClearLog();
    EXPECT_TRUE(Type(L"aXY"));
    EXPECT_EQ(log_, c.timeline);
    EXPECT_EQ(FieldText(), kUserText + L"aXY");
  }
}

// ---- what is recorded is what reached the field --------------------------------------

TEST_F(TextOutputTest, TextThatIsNotTypedIsNotDeletedByTheNextRevision) {
  struct Case {
    const char* name;
    const char* language;
    std::wstring first;
    std::wstring second;  // not (fully) typed
    const char* secondTypeMode;
    bool clipboardHeld;
    bool secondResult;
    std::wstring fieldAfterSecond;
    std::wstring third;
  };
  const Case cases[] = {
      {"lone full stop", "ZH_CN", L"你好", L"你好。", "type1", false, false, L"你好", L"你好。世界"},
      {"lone question mark after a Backspace", "ZH_CN", L"你好吗", L"你好？", "type1", false, false, L"你好",
       L"你好？是"},
      {"clipboard held by another program", "JA_JP", L"abc", L"abX", "type1", true, false, L"ab", L"abXY"},
      {"unknown type mode", "ZH_CN", L"abc", L"abX", "", false, true, L"ab", L"abXY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().SetLanguage(c.language);
    NewSession();
    ASSERT_TRUE(Type(c.first));

    Config().SetTypeMode(c.secondTypeMode);
    os::GetInProcessClipboard().SetHeldByOtherProgram(c.clipboardHeld);
    StartKeyLog();
    ClearLog();
    EXPECT_EQ(Type(c.second), c.secondResult);
    StopKeyLog();
    os::GetInProcessClipboard().SetHeldByOtherProgram(false);
    EXPECT_EQ(FieldText(), kUserText + c.fieldAfterSecond);
    for (const std::string& entry : log_) EXPECT_NE(entry.find(" Back"), std::string::npos) << entry;

    Config().SetTypeMode("type1");
    EXPECT_TRUE(Type(c.third));
    EXPECT_EQ(FieldText(), kUserText + c.third);
  }
}

TEST_F(TextOutputTest, VietnameseSpacingIsTypedAndRevisedLikeTheRestOfTheText) {
  Config().SetLanguage("VI_VN");
  const std::pair<std::wstring, std::wstring> revisions[] = {
      {L"Xin chào.", L"Xin chào. "},
      {L"Xin chào", L"Xin chào"},
      {L"Xin chào.Bạn khỏe?", L"Xin chào. Bạn khỏe? "},
      {L"Xin chào.Bạn", L"Xin chào. Bạn"},
      {L"Xin chào!", L"Xin chào! "},
  };
  for (const auto& [result, field] : revisions) {
    SCOPED_TRACE(os::EncodeUtf8(result));
    EXPECT_TRUE(Type(result));
    EXPECT_EQ(FieldText(), kUserText + field);
  }
}

// After any run of revisions the field holds what the last one typed, or,
// when a revision could not be typed, what was left after its Backspaces.
TEST_F(TextOutputTest, FieldFollowsEveryRandomRevisionOnEveryPath) {
  struct Path {
    const char* name;
    const char* typeMode;
    const char* language;
    const wchar_t* vid;
    const wchar_t* pid;
    bool mouseTypes;
    unsigned seed;
  };
  const Path paths[] = {
      {"characters and keyboard paste", "type1", "ZH_CN", L"3151", L"50AB", false, 7},
      {"Vietnamese", "type1", "VI_VN", L"3151", L"50AB", false, 11},
      {"type2, own receiver", "type2", "EN_US", L"10D6", L"B010", false, 13},
      {"type2, pasted by the mouse", "type2", "ZH_CN", L"3151", L"50AB", true, 17},
  };
  const std::wstring alphabet = L"你好世界是的abcxyz \u3002\uFF01\uFF1F\uFF0C.?!àạ";
  const std::wstring loneMarks = L"\u3002\uFF1F";
  testsupport::SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Config().SetTypeMode(path.typeMode);
    Config().SetLanguage(path.language);
    Config().SetVid(path.vid);
    Config().SetPid(path.pid);
    if (path.mouseTypes) Connect(receiver, FamilyReceiver);
    NewSession();
    std::mt19937 random(path.seed);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const bool vietnamese = std::string(path.language) == "VI_VN";
    std::wstring result;  // the recogniser's latest text
    std::wstring inField;
    for (int step = 0; step < 300; ++step) {
      std::wstring next = result.substr(0, below(result.size() + 1));
      if (below(6) == 0) {
        next += loneMarks[below(loneMarks.size())];
      } else {
        for (std::size_t n = below(5); n > 0; --n) next += alphabet[below(alphabet.size())];
      }
      const bool held = below(10) == 0;
      os::GetInProcessClipboard().SetHeldByOtherProgram(held);
      const bool typed = Type(next, static_cast<int>(below(3)));
      os::GetInProcessClipboard().SetHeldByOtherProgram(false);

      const std::wstring target = vietnamese ? VietnameseSpaced(next) : next;
      std::size_t shared = 0;
      while (shared < inField.size() && shared < target.size() && inField[shared] == target[shared]) ++shared;
      inField = typed ? target : target.substr(0, shared);
      ASSERT_EQ(FieldText(), kUserText + inField) << "step " << step << ": " << os::EncodeUtf8(next);
      result = next;
    }
    NewSession();
    EXPECT_EQ(FieldText(), kUserText);
  }
}

// ---- the paste paths ----------------------------------------------------------------------

TEST_F(TextOutputTest, Type2PastesWithKeysForTheOwnReceiverAndThroughTheMouseOtherwise) {
  struct Case {
    const wchar_t* vid;
    const wchar_t* pid;
    int mouseChords;
  };
  const Case cases[] = {
      {L"10D6", L"B010", 0}, {L"10D6", L"B00B", 0}, {L"10D6", L"B00C", 1},
      {L"3151", L"B010", 1}, {L"", L"", 1},
  };
  Connect(bus_.AddFamily2Receiver(), FamilyReceiver);
  Config().SetTypeMode("type2");
  for (const Case& c : cases) {
    SCOPED_TRACE(os::EncodeUtf8(std::wstring(c.vid) + L":" + c.pid));
    Config().SetVid(c.vid);
    Config().SetPid(c.pid);
    NewSession();
    device_->ClearWrites();
    EXPECT_TRUE(Type(L"你好"));
    EXPECT_TRUE(Type(L"你好，世界"));
    EXPECT_EQ(FieldText(), kUserText + L"你好，世界");
    EXPECT_EQ(PasteChords(*device_), 2 * c.mouseChords);
    EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"，世界"));
    EXPECT_EQ(Count(" voice 3 false 20"), 2);
  }
}

TEST_F(TextOutputTest, SentenceMarksArePastedByResultStatus) {
  struct Case {
    int family;
    int status;
    int mouseChords;
  };
  const Case cases[] = {
      {FamilyTeLinkReceiver, 1, 1},
      {FamilyTeLinkReceiver, 0, 0},
      {FamilyTeLinkReceiver, 2, 0},
      {FamilyReceiver, 1, 0},  // the family-2 receiver's mouse is not asked
  };
  testsupport::SimulatedDevice& teLink = bus_.AddTeLinkReceiver();
  testsupport::SimulatedDevice& family2 = bus_.AddFamily2Receiver();
  for (const Case& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family) + ", status " + std::to_string(c.status));
    Connect(c.family == FamilyTeLinkReceiver ? teLink : family2, c.family);
    NewSession();
    EXPECT_TRUE(Type(L"你好。", c.status));
    EXPECT_EQ(FieldText(), kUserText + L"你好。");
    EXPECT_EQ(PasteChords(*device_), c.mouseChords);
    EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"你好。"));
  }
}

TEST_F(TextOutputTest, WithoutAFocusedWindowTheReceiverDecidesThePaste) {
  Connect(bus_.AddFamily2Receiver(), FamilyReceiver);
  field_.reset();  // nothing in the foreground
  ASSERT_EQ(os::GetForegroundWindow(), nullptr);
  EXPECT_TRUE(main_->TypeRecognizedText(L"你好", 0));
  device_->WaitUntilTyped();
  EXPECT_EQ(PasteChords(*device_), 1);
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"你好"));

  Config().SetVid(L"10D6");
  Config().SetPid(L"B010");
  EXPECT_TRUE(main_->TypeRecognizedText(L"你好吗", 0));
  device_->WaitUntilTyped();
  EXPECT_EQ(PasteChords(*device_), 1);  // the own receiver's paste is made with keys
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"吗"));
}

// ---- the tip after typing ------------------------------------------------------------------

TEST_F(TextOutputTest, TipAfterTypingIsTheSessionsTip) {
  struct Case {
    const char* name;
    int voiceMode;
    const char* language;
    const wchar_t* foregroundTitle;
    const char* mouseType;
    const char* tip;  // with its time: family 1 pastes, which takes 25 ms
  };
  const Case cases[] = {
      {"typing", 0, "ZH_CN", L"Foreign editor", "209", "0 voice 3 false 20"},
      {"voice command", 1, "ZH_CN", L"Foreign editor", "113", "0 smart 3 false 20"},
      {"AI chat", 3, "EN_US", L"Foreign editor", "113", "0 smart 3 false 20"},
      {"language family 1", 0, "KO_KR", L"Foreign editor", "113", "25 smart 3 false 20"},
      {"chat window, model 209", 0, "ZH_CN", L"chatcefwnd", "209", "0 smart 3 false 20"},
      {"chat window, other model", 0, "ZH_CN", L"NorbrookChat", "113", "0 voice 3 false 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().SetLanguage(c.language);
    Config().SetMouseType(c.mouseType);
    NewSession();  // in the previous case's field
    OpenField(c.foregroundTitle);
    Config().m_voiceMode = c.voiceMode;
    ClearLog();
    EXPECT_TRUE(Type(L"好"));
    EXPECT_EQ(log_, Strings{c.tip});
    EXPECT_EQ(FieldText(), kUserText + L"好");
  }
}

// ---- the streaming path ---------------------------------------------------------------------

TEST_F(TextOutputTest, QueuedTailIsTypedAfterTheGivenBackspaces) {
  struct Case {
    const char* typeMode;
    int voiceMode;
    std::wstring text;
    int backspaces;
    std::wstring field;  // after "你好世"
    int mouseChords;
    Strings tips;
  };
  const std::string voice = "0 voice 3 false 20";
  const Case cases[] = {
      {"type1", 0, L"界", 0, L"你好世界", 0, {voice}},
      {"type1", 1, L"是界", 1, L"你好是界", 0, {"5 smart 3 false 20", "5 smart 3 false 20"}},
      {"type1", 0, L"。下", 0, L"你好世。下", 0, {voice, voice}},  // a leading mark stays a character
      {"type1", 3, L"界，", 0, L"你好世界，", 1, {"20 voice 3 false 20"}},
      {"type1", 0, L"界！", 0, L"你好世界！", 1, {"20 voice 3 false 20"}},
      {"type2", 2, L"界。", 0, L"你好世界。", 1, {"0 smart 3 false 20"}},
      {"type2", 0, L"\u3002", 0, L"你好世", 0, {}},
      {"type2", 0, L"\uFF1F", 2, L"你", 0, {}},
      {"none", 0, L"界", 1, L"你好", 0, {}},
  };
  Config().SetLanguage("EN_US");  // the streaming Backspace pause is the same for every language
  Connect(bus_.AddFamily2Receiver(), FamilyReceiver);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typeMode) + " " + os::EncodeUtf8(c.text));
    Config().SetTypeMode(c.typeMode);
    Config().m_voiceMode = c.voiceMode;
    field_->SetText(kUserText + L"你好世");
    device_->ClearWrites();
    ClearLog();
    main_->TypeQueuedText(c.text, false, c.backspaces);
    Settle();
    EXPECT_EQ(FieldText(), kUserText + c.field);
    EXPECT_EQ(PasteChords(*device_), c.mouseChords);
    EXPECT_EQ(log_, c.tips);
  }
}

// ---- translations ----------------------------------------------------------------------------

TEST_F(TextOutputTest, TranslationIsTypedWhole) {
  struct Case {
    const char* name;
    const char* typeMode;
    int family;
    bool clipboardHeld;
    bool result;
    std::wstring field;
    int mouseChords;
    Strings tips;
  };
  const std::string tip = " smart 3 true 200";
  const Case cases[] = {
      {"characters", "type1", FamilyReceiver, false, true, L"Hi 世界", 0,
       {"0" + tip, "20" + tip, "40" + tip, "60" + tip, "80" + tip}},
      {"type2, keys", "type2", FamilyReceiver, false, true, L"Hi 世界", 0, {"20" + tip}},
      {"type2, the mouse's paste", "type2", FamilyTeLinkReceiver, false, true, L"Hi 世界", 1, {"0" + tip}},
      {"type2, clipboard held", "type2", FamilyReceiver, true, false, L"", 0, {}},
      {"unknown type mode", "type3", FamilyReceiver, false, true, L"", 0, {}},
  };
  testsupport::SimulatedDevice& teLink = bus_.AddTeLinkReceiver();
  testsupport::SimulatedDevice& family2 = bus_.AddFamily2Receiver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().SetTypeMode(c.typeMode);
    Connect(c.family == FamilyTeLinkReceiver ? teLink : family2, c.family);
    field_->SetText(kUserText);
    os::GetInProcessClipboard().SetHeldByOtherProgram(c.clipboardHeld);
    ClearLog();
    EXPECT_EQ(main_->TypeTranslationResult(os::EncodeUtf8(L"Hi 世界")), c.result);
    os::GetInProcessClipboard().SetHeldByOtherProgram(false);
    Settle();
    EXPECT_EQ(FieldText(), kUserText + c.field);
    EXPECT_EQ(PasteChords(*device_), c.mouseChords);
    EXPECT_EQ(log_, c.tips);
  }
}

TEST_F(TextOutputTest, TranslationWithoutAFocusedWindowIsPastedWithoutATip) {
  struct Case {
    int family;
    int mouseChords;
  };
  const Case cases[] = {{FamilyReceiver, 0}, {FamilyTeLinkReceiver, 1}};
  testsupport::SimulatedDevice& teLink = bus_.AddTeLinkReceiver();
  testsupport::SimulatedDevice& family2 = bus_.AddFamily2Receiver();
  field_.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Connect(c.family == FamilyTeLinkReceiver ? teLink : family2, c.family);
    const std::wstring text = L"世界 " + std::to_wstring(c.family);
    ClearLog();
    EXPECT_TRUE(main_->TypeTranslationResult(os::EncodeUtf8(text)));
    device_->WaitUntilTyped();
    EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(text));
    EXPECT_EQ(PasteChords(*device_), c.mouseChords);
    EXPECT_TRUE(log_.empty());
  }
}

// ---- shut-down -------------------------------------------------------------------------------

// A long result takes 20 ms a character; a shut-down must not wait for it.
TEST_F(TextOutputTest, AShutDownEndsTypingInProgress) {
  int tips = 0;
  afterTip_ = [&tips] {
    if (++tips == 10) StopTextOutput();  // the signal arrives during the tenth character's tip
  };
  const std::int64_t before = clock_.NowMs();
  EXPECT_FALSE(Type(std::wstring(4095, L'字')));
  EXPECT_EQ(FieldText(), kUserText + std::wstring(10, L'字'));
  EXPECT_LT(clock_.NowMs() - before, 10 * 20);
  // Later texts type nothing, nor delete anything.
  EXPECT_FALSE(Type(L"abc"));
  EXPECT_FALSE(main_->TypeTranslationResult("abc"));
  main_->TypeQueuedText(L"abc", false, 3);
  Settle();
  EXPECT_EQ(FieldText(), kUserText + std::wstring(10, L'字'));
}

}  // namespace
