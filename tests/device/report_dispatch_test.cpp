// The key dispatch with the real key-action executor behind it: the press
// rules over receiver kinds, codes and key-event frames, assignments and the
// voice session, the family-2 event codes and the voice toggle, and key
// presses from simulated receivers through the receiver reader thread.
//
// An action's effect tells which press kind ran: the open actions carry the
// press kind as their target ("/sk", "/lk", "/dk"), voice actions post their
// session messages and switch the device microphone, "DEL_OPT" presses
// Backspace.
#include "device/report_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/receiver_reader.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/shell.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/neighbour_doubles.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"
#include "support/recording_shell.h"
#include "support/pump_until.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// The custom messages reaching a window of the main window's class, as
// "voice_down 1", "voice_up", "device_state 2", ...; their blocks are freed
// here as the real receiver does.
class RecordingMainWindow {
 public:
  RecordingMainWindow() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam wParam, os::Lparam) {
      if (message >= os::WM_USER) Record(message, wParam);
      return os::Lresult{0};
    };
    window_ = os::CreateWindowW(params);
  }
  ~RecordingMainWindow() { os::DestroyWindow(window_); }

  os::WindowHandle window() const { return window_; }
  Strings Take() {
    os::RunUntilIdle();
    std::lock_guard<std::mutex> lock(mutex_);
    Strings taken;
    taken.swap(messages_);
    return taken;
  }
  // Pumps this thread's queue until the message text has arrived.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      os::RunUntilIdle();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& m : messages_) {
          if (m == text) return true;
        }
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  void Record(unsigned message, os::Wparam wParam) {
    std::string text;
    switch (message) {
      case UM_VOICE_KEY_DOWN: text = "voice_down " + Code(wParam); break;
      case UM_VOICE_KEY_UP: text = wParam == 0 ? "voice_up" : "voice_up with a block"; break;
      case UM_DEVICE_STATE: text = "device_state " + Code(wParam); break;
      case UM_SHOW_SCREEN_CAPTURE: text = "screen_capture"; break;
      default: text = "message " + std::to_string(message - os::WM_USER); break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(text);
  }
  static std::string Code(os::Wparam wParam) {
    const ParamBlockPtr block(reinterpret_cast<MessageParamBlock*>(wParam));
    return std::to_string(block ? block->code : -1);
  }

  os::WindowHandle window_ = nullptr;
  std::mutex mutex_;  // guards messages_
  Strings messages_;
};

// ---- key configurations ------------------------------------------------------------

struct Assignment {
  const char* key;
  const wchar_t* sk = L"";  // empty: nothing assigned
  const wchar_t* lk = L"";
  const wchar_t* dk = L"";
};

std::string Operation(const char* kind, const wchar_t* action) {
  const std::string target = std::string("/") + kind;
  return R"({"operation":")" + std::string(kind) + R"(","childs":[{"cmd":")" + os::EncodeUtf8(action) +
         R"(","first":1,"attr0":")" + target + R"("}]})";
}

std::string Document(const std::vector<Assignment>& keys) {
  std::string infos;
  for (const Assignment& a : keys) {
    std::string operations;
    for (const auto& [kind, action] : {std::pair{"sk", a.sk}, std::pair{"lk", a.lk}, std::pair{"dk", a.dk}}) {
      if (*action == L'\0') continue;
      operations += (operations.empty() ? "" : ",") + Operation(kind, action);
    }
    infos += (infos.empty() ? "" : ",") +
             (R"({"key":")" + std::string(a.key) + R"(","childs":[)" + operations + "]}");
  }
  return R"({"data":{"languages":[{"code":"ZH_CN"}],"keyInfos":[)" + infos + "]}}";
}

// The first command byte of each frame the device got ("62" microphone on,
// "63" off), in order.
Strings Commands(testsupport::SimulatedDevice& device) {
  Strings commands;
  for (const Bytes& frame : device.Frames()) {
    const std::size_t at = !frame.empty() && frame[0] == 0x0D ? 4 : 3;
    char hex[4] = "--";
    if (at < frame.size()) std::snprintf(hex, sizeof hex, "%02X", frame[at]);
    commands.push_back(hex);
  }
  device.ClearWrites();
  return commands;
}

// ---- the fixture -----------------------------------------------------------------

class DispatchTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    main_ = std::make_unique<RecordingMainWindow>();
    config_->m_voiceIdle = 1;
    config_->m_sessionEnded = true;
    config_->m_voiceKeyStyle = 0;
    config_->m_cycleMode = 0;
    config_->m_deviceFamily = FamilyReceiver;
    hook_ = os::SetLowLevelKeyboardHook([this](int, os::Wparam, os::Lparam lParam) {
      const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
      char text[8];
      std::snprintf(text, sizeof text, "%02X%c", record.vkCode,
                    (record.flags & os::LLKHF_UP) != 0 ? '-' : '+');
      std::lock_guard<std::mutex> lock(keysMutex_);
      keys_.push_back(text);
      return os::Lresult{0};
    });
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    config_->m_hidReceiver.store(nullptr);
    main_.reset();
    os::InstallClock(nullptr);
    DesktopTest::TearDown();
  }

  void Assign(const std::vector<Assignment>& keys) {
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(Document(keys), "50"));
    os::RunUntilIdle();  // the load's own notices
    main_->Take();
  }
  Strings Keys() {
    std::lock_guard<std::mutex> lock(keysMutex_);
    Strings taken;
    taken.swap(keys_);
    return taken;
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::RealKeyActions keyActions_;
  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::SimulatedHidBus bus_;
  std::unique_ptr<RecordingMainWindow> main_;
  testsupport::RecordingShellBackend shell_;
  os::HookHandle hook_ = nullptr;
  std::mutex keysMutex_;  // guards keys_
  Strings keys_;
};

// ---- the press rules ---------------------------------------------------------------

class PressRulesTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    os::InstallClock(&clock_);
    config_->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver_.ProtocolPath().c_str())));
    receiver_.ClearWrites();
  }

  testsupport::ManualClock clock_;
  testsupport::SimulatedDevice& receiver_ = bus_.AddFamily2Receiver();
};

// A key code, or a TeLink key-event frame (key, event, sequence).
struct Input {
  bool frame = false;
  std::uint8_t code = 0;
  std::uint8_t key = 0, event = 0, sequence = 0;
};
Input Code(std::uint8_t code) { return {false, code}; }
Input Frame(std::uint8_t key, std::uint8_t event, std::uint8_t sequence = 0) {
  return {true, 0, key, event, sequence};
}

struct PressCase {
  const char* name;
  ReceiverKind receiver;
  Input input;
  Assignment assigned;
  bool sessionRuns = false;
  int cycleMode = 0;
  Strings messages{};  // to the main window
  Strings opened{};    // by the shell
  Strings device{};    // command bytes of the frames the receiver got
  Strings keys{};      // injected, within one repeat-delete period
};

constexpr ReceiverKind kF2 = ReceiverKind::Family2;
constexpr ReceiverKind kTL = ReceiverKind::TeLink;
constexpr ReceiverKind k83 = ReceiverKind::Receiver8373;

const Assignment kOpenEverywhere{"search_key", L"Action_OF", L"Action_OW", L"Action_OFJ"};

TEST_F(PressRulesTest, EachPressEventRunsWhatItsRuleGives) {
  // clang-format off
  const PressCase cases[] = {
      // Short presses run "sk" on every receiver, from codes and frames alike.
      {"family-2 short", kF2, Code(0x35), kOpenEverywhere, false, 0, {}, {"/sk"}},
      {"8373 short", k83, Code(0x35), kOpenEverywhere, false, 0, {}, {"/sk"}},
      {"frame short", kTL, Frame(2, 1), kOpenEverywhere, false, 0, {}, {"/sk"}},
      {"frame key 4 is M_key", kTL, Frame(4, 1), {"M_key", L"Action_OF"}, false, 0, {}, {"/sk"}},
      {"short voice action starts a session",
       kF2, Code(0x33), {"voice_key", L"Action_VI"}, false, 0, {"voice_down 1"}, {}, {"62"}},
      // Long-press edges run "lk"; an open action reruns at the release except on the TeLink receiver.
      {"family-2 long down", kF2, Code(0x31), kOpenEverywhere, false, 0, {}, {"/lk"}},
      {"family-2 long up reruns", kF2, Code(0x32), kOpenEverywhere, false, 0, {}, {"/lk"}},
      {"8373 long up reruns", k83, Code(0x32), kOpenEverywhere, false, 0, {}, {"/lk"}},
      {"TeLink long down", kTL, Code(0x31), kOpenEverywhere, false, 0, {}, {"/lk"}},
      {"TeLink long up of an open action", kTL, Code(0x32), kOpenEverywhere},
      {"frame long up of an open action", kTL, Frame(2, 4), kOpenEverywhere},
      {"TeLink long up of another action",
       kTL, Code(0x45), {"translate_key", L"", L"Action_ST"}, false, 0, {"screen_capture"}},
      // A release starts no voice action while no session runs.
      {"voice long down starts",
       kF2, Code(0x37), {"voice_key", L"", L"Action_VI"}, false, 0, {"voice_down 1"}, {}, {"62"}},
      {"voice long up without a session", kF2, Code(0x38), {"voice_key", L"", L"Action_VI"}},
      {"voice long up during a session",
       kF2, Code(0x38), {"voice_key", L"", L"Action_VI"}, true, 0, {"voice_up"}, {}, {"63"}},
      {"frame voice long up without a session", kTL, Frame(1, 4), {"voice_key", L"", L"Action_VT"}},
      {"AI key long up without a session", kTL, Code(0x53), {"AI_key", L"", L"Action_GPT"}},
      {"AI key frame long up without a session", kTL, Frame(5, 4), {"AI_key", L"", L"Action_GPT"}},
      {"AI key long up during a session",
       kTL, Code(0x53), {"AI_key", L"", L"Action_GPT"}, true, 0, {"voice_up"}, {}, {"63"}},
      // Only the TeLink receiver sends "AI_key" codes.
      {"AI key code on family 2", kF2, Code(0x52), {"AI_key", L"", L"Action_GPT"}},
      {"AI key code on 8373", k83, Code(0x50), {"AI_key", L"Action_GPT"}},
      {"AI key long down on TeLink",
       kTL, Code(0x52), {"AI_key", L"", L"Action_GPT"}, false, 0, {"voice_down 4"}, {}, {"62"}},
      // "DEL_OPT" from a code repeats Backspace while held; from a frame it is one Backspace.
      {"delete long down from a code",
       kF2, Code(0x48), {"M_key", L"", L"DEL_OPT"}, false, 0, {}, {}, {}, {"08+"}},
      {"delete long up from a code",
       kF2, Code(0x49), {"M_key", L"", L"DEL_OPT"}, false, 0, {}, {}, {}, {"08-"}},
      {"delete long down from a frame",
       kTL, Frame(4, 3), {"M_key", L"", L"DEL_OPT"}, false, 0, {}, {}, {}, {"08+", "08-"}},
      {"delete long up from a frame",
       kTL, Frame(4, 4), {"M_key", L"", L"DEL_OPT"}, false, 0, {}, {}, {}, {"08+", "08-"}},
      // Double presses run "dk" only for the voice-switching assignments, whatever "dk" holds.
      {"double with sk input-or-translate",
       kF2, Code(0x40), {"voice_key", L"Action_VI_VT", L"", L"Action_OF"}, false, 0, {}, {"/dk"}},
      {"double with lk input-or-translate",
       kF2, Code(0x41), {"search_key", L"", L"Action_VI_VT", L"Action_OF"}, false, 0, {}, {"/dk"}},
      {"double with dk switch",
       kTL, Code(0x43), {"translate_key", L"", L"", L"Action_VI_VT_CHANGE"}, false, 0, {"device_state 5"}},
      {"double otherwise", kF2, Code(0x47), kOpenEverywhere},
      {"double of an open assignment", kF2, Code(0x41), kOpenEverywhere},
      // Frames outside the table.
      {"frame sequence 12", kTL, Frame(2, 1, 12), kOpenEverywhere},
      {"frame sequence 11", kTL, Frame(2, 1, 11), kOpenEverywhere, false, 0, {}, {"/sk"}},
      {"frame event 2", kTL, Frame(2, 2), kOpenEverywhere},
      {"frame key 6", kTL, Frame(6, 1), kOpenEverywhere},
      {"frame key 0", kTL, Frame(0, 1), kOpenEverywhere},
      {"unknown code", kF2, Code(0x34), kOpenEverywhere},
      // Family-2 event codes.
      {"presentation key", kF2, Code(0x90), kOpenEverywhere, false, 0, {"device_state 2"}},
      {"presentation key again", kF2, Code(0x91), kOpenEverywhere, false, 0, {"device_state 2"}},
      {"pen down", kF2, Code(0x92), kOpenEverywhere, false, 0, {"device_state 3"}},
      {"pen up", kF2, Code(0x93), kOpenEverywhere, false, 0, {"device_state 4"}},
      {"mode key", kF2, Code(0x9B), kOpenEverywhere, false, 0, {"device_state 10"}},
      {"event codes are family 2's", kTL, Code(0x90), kOpenEverywhere},
      {"event codes are family 2's on 8373", k83, Code(0x9A), kOpenEverywhere},
      {"voice stop", kF2, Code(0x9D), kOpenEverywhere, false, 0, {"voice_up"}, {}, {"63"}},
      // The voice toggle: the cycle mode picks the kind, the code only outside the cycle.
      {"toggle typing", kF2, Code(0x9C), kOpenEverywhere, false, 0, {"voice_down 1"}, {}, {"62"}},
      {"toggle translation", kF2, Code(0x9A), kOpenEverywhere, false, 1, {"voice_down 3"}, {}, {"62"}},
      {"toggle command", kF2, Code(0x9A), kOpenEverywhere, false, 2, {"voice_down 2"}, {}, {"62"}},
      {"toggle 9C outside the cycle",
       kF2, Code(0x9C), kOpenEverywhere, false, 3, {"voice_down 3"}, {}, {"62"}},
      {"toggle 9A outside the cycle",
       kF2, Code(0x9A), kOpenEverywhere, false, 3, {"voice_down 1"}, {}, {"62"}},
      {"toggle 9A below the cycle",
       kF2, Code(0x9A), kOpenEverywhere, false, -1, {"voice_down 1"}, {}, {"62"}},
      {"toggle stops a session", kF2, Code(0x9C), kOpenEverywhere, true, 1, {"voice_up"}, {}, {"63"}},
  };
  // clang-format on
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assign({c.assigned});
    config_->m_voiceIdle = c.sessionRuns ? 0 : 1;
    config_->m_sessionEnded = true;
    config_->m_cycleMode = c.cycleMode;
    const std::size_t openedBefore = shell_.Opened().size();
    Keys();

    if (c.input.frame)
      DispatchTeLinkKeyEvent(main_->window(), c.input.key, c.input.event, c.input.sequence);
    else
      DispatchReceiverCode(main_->window(), c.receiver, c.input.code);
    clock_.Advance(std::chrono::milliseconds(100));  // one repeat-delete period
    os::RunUntilIdle();

    EXPECT_EQ(main_->Take(), c.messages);
    const std::vector<std::wstring> opened = shell_.Opened();
    Strings newlyOpened;
    for (std::size_t i = openedBefore; i < opened.size(); ++i)
      newlyOpened.push_back(os::EncodeUtf8(opened[i]));
    EXPECT_EQ(newlyOpened, c.opened);
    EXPECT_EQ(Commands(receiver_), c.device);
    EXPECT_EQ(Keys(), c.keys);

    CModelConfig::Instance()->StopRepeatDelete();  // no repeat outlives its case
    os::RunUntilIdle();
  }
}

TEST_F(PressRulesTest, AToggleRefusedByThePreviousSessionOpensNothing) {
  Assign({kOpenEverywhere});
  // The previous session's connection is still open: the check refuses (device
  // audio goes straight to the speech service).
  config_->SetAsrLang("on");
  testsupport::Neighbours().connected = true;
  DispatchReceiverCode(main_->window(), kF2, 0x9A);
  EXPECT_EQ(main_->Take(), Strings{});
  EXPECT_EQ(Commands(receiver_), Strings{});

  // A running session is closed without asking.
  testsupport::Neighbours().calls.clear();
  config_->m_voiceIdle = 0;
  DispatchReceiverCode(main_->window(), kF2, 0x9A);
  EXPECT_EQ(main_->Take(), Strings{"voice_up"});
  EXPECT_EQ(Commands(receiver_), Strings{"63"});
  EXPECT_EQ(testsupport::Neighbours().calls, Strings{});
}

TEST_F(PressRulesTest, HeldDeleteRepeatsUntilItsReleaseBesideTheLinkMonitor) {
  Assign({{"M_key", L"", L"DEL_OPT"}});
  int linkChecks = 0;
  const os::TimerProc linkMonitor = [&](os::WindowHandle, unsigned, std::uintptr_t, std::uint32_t) {
    ++linkChecks;
  };
  ASSERT_EQ(os::SetTimer(main_->window(), 1, 100, linkMonitor), 1u);

  DispatchReceiverCode(main_->window(), kF2, 0x48);
  for (int tick = 0; tick < 3; ++tick) {
    clock_.Advance(std::chrono::milliseconds(100));
    os::RunUntilIdle();
  }
  EXPECT_EQ(Keys(), (Strings{"08+", "08+", "08+"}));
  DispatchReceiverCode(main_->window(), kF2, 0x49);
  EXPECT_EQ(Keys(), Strings{"08-"});
  for (int tick = 0; tick < 3; ++tick) {
    clock_.Advance(std::chrono::milliseconds(100));
    os::RunUntilIdle();
  }
  EXPECT_EQ(Keys(), Strings{});
  EXPECT_EQ(linkChecks, 6);  // the link monitor ran through it all
}

// ---- end to end: a simulated receiver, the reader thread, the dispatch -------------

// Stands in for the main window object the reader is started with.
char g_mainWindowObject;
void* const kMainWnd = &g_mainWindowObject;

class ReaderDispatchTest : public DispatchTest {
 protected:
  void TearDown() override {
    if (thread_.joinable()) {
      RequestReceiverReaderStop();
      thread_.join();
      ClearReceiverReaderStop();
    }
    DispatchTest::TearDown();
  }

  void StartReader(const wchar_t* vid, const wchar_t* pid) {
    config_->SetVid(vid);
    config_->SetPid(pid);
    thread_ = std::thread([] { ReceiverReaderThread(kMainWnd); });
  }
  // Pumps this thread's queue until done holds.
  static bool PumpUntil(const std::function<bool()>& done) {
    return testsupport::PumpUntil(done, std::chrono::seconds(5));
  }
  bool Opened(const std::wstring& target) {
    return PumpUntil([&] {
      for (const std::wstring& t : shell_.Opened()) {
        if (t == target) return true;
      }
      return false;
    });
  }

  std::thread thread_;
};

TEST_F(ReaderDispatchTest, Family2ReceiverKeysRunTheirAssignedActions) {
  testsupport::SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  StartReader(L"3151", L"50AB");
  // The open empties the key configuration; the device's own comes after it.
  ASSERT_TRUE(main_->WaitFor("device_state 1"));
  Assign({kOpenEverywhere, {"voice_key", L"Action_VI", L"Action_VI"}});
  receiver.ClearWrites();

  receiver.PressKey(0x35);
  EXPECT_TRUE(Opened(L"/sk"));
  receiver.PressKey(0x31);
  EXPECT_TRUE(Opened(L"/lk"));

  // The voice long press starts at the down edge; its release while the
  // session has not yet started reaches nothing.
  receiver.PressKey(0x37);
  ASSERT_TRUE(main_->WaitFor("voice_down 1"));
  receiver.PressKey(0x38);
  receiver.PressKey(0x9B);  // a later frame, to know the release was handled
  ASSERT_TRUE(main_->WaitFor("device_state 10"));
  EXPECT_EQ(main_->Take(), (Strings{"voice_down 1", "device_state 10"}));

  config_->m_cycleMode = 2;
  receiver.PressKey(0x9A);
  ASSERT_TRUE(main_->WaitFor("voice_down 2"));
  Strings microphone;
  for (const std::string& command : Commands(receiver)) {
    if (command == "62" || command == "63") microphone.push_back(command);
  }
  EXPECT_EQ(microphone, (Strings{"62", "62"}));
}

TEST_F(ReaderDispatchTest, TeLinkReceiverCodesAndKeyEventFramesRunTheirAssignedActions) {
  testsupport::SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  StartReader(L"248A", L"60AB");
  ASSERT_TRUE(PumpUntil([&] { return config_->m_deviceFamily.load() == FamilyTeLinkReceiver; }));
  Assign({kOpenEverywhere, {"AI_key", L"", L"Action_GPT"}});

  receiver.SendKeyEvent(2, 1, 3);
  EXPECT_TRUE(Opened(L"/sk"));
  receiver.SendKeyEvent(2, 3, 4);
  EXPECT_TRUE(Opened(L"/lk"));
  receiver.SendKeyEvent(2, 4, 5);  // an open action does not rerun at the release
  receiver.PressKey(0x52);
  ASSERT_TRUE(main_->WaitFor("voice_down 4"));
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{L"/sk", L"/lk"}));
}

}  // namespace
