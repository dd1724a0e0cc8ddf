// The main window's hub for device, presentation and system events: the
// device-state codes, the presentation tools, the double-press and
// countdown timers, the tray commands, the device-change notice and the
// reader restart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/main_window_fixture.h"
#include "app/main_wnd.h"
#include "app/update.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "commands/key_actions.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/bluetooth_reader.h"
#include "device/hid_transport.h"
#include "device/receiver_reader.h"
#include "os/clock.h"
#include "os/device_tree.h"
#include "os/dialogs.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/foreign_app.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/manual_clock.h"
#include "support/present_devices.h"
#include "support/reader_body.h"
#include "support/simulated_devices.h"
#include "support/test_ca.h"
#include "translate/scr_trans_wnd.h"
#include "ui/function_tip.h"
#include "uilib/edit_ui.h"
#include "uilib/paint_manager.h"
#include "voice/speech_engine.h"

// The function tip records the kinds it is asked to show.
namespace {
std::vector<int>& ShownTips() {
  static std::vector<int> kinds;
  return kinds;
}

class RecordingFunctionTips final : public IFunctionTips, public IFunctionTip {
 public:
  IFunctionTip* ShowFunctionTip(os::WindowHandle) override { return this; }
  void Popup(int kind, const std::string&) override { ShownTips().push_back(kind); }
};
}  // namespace

namespace {

constexpr const wchar_t* kPresentReceiver = L"USB\\VID_3151&PID_50AB\\5&1A2B3C&0&1";

// A window of the settings class created after the real one, counting the
// notices it is posted.
class SettingsNotices {
 public:
  SettingsNotices() {
    os::WindowCreateParams params;
    params.className = kSettingsWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_SET_CONNECTION_STATE) ++connectionState;
      if (message == UM_SET_BATTERY_STATE) ++batteryState;
      if (message == UM_SET_SELECT_TAB) tabs.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
      // The switch blocks the main window passes on are the settings window's to free.
      if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) TakeParamBlock(wParam);
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~SettingsNotices() { os::DestroyWindow(window); }

  HWND window = nullptr;
  int connectionState = 0;
  int batteryState = 0;
  std::vector<std::wstring> tabs;
};

// A receiver-reader body that counts its starts and runs until released
// (or asked to stop).
// The main window's own start at creation is one of them: Rearm lets it end.
class HeldReader {
 public:
  ~HeldReader() {
    Release();
    WaitUntilEnded();
  }
  // Ends the running reader and counts from zero again.
  void Rearm() {
    Release();
    WaitUntilEnded();
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = false;
    starts = 0;
  }

  // Waits for the reader threads to have counted expected starts, then a
  // little longer so an extra start would show; true when the count is it.
  bool SettlesAt(int expected) {
    for (int i = 0; i < 2000 && starts < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return starts == expected;
  }

  std::atomic<int> starts{0};

 private:
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  static void WaitUntilEnded() {
    while (IsReceiverReaderRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::mutex mutex_;  // guards release_
  std::condition_variable released_;
  bool release_ = false;
  testsupport::ReaderBodyTwin body_{[this](void*) -> unsigned {
    ++starts;
    std::unique_lock<std::mutex> lock(mutex_);
    // Like the real reader, it also ends when the main window's shut-down asks.
    while (!released_.wait_for(lock, std::chrono::milliseconds(5), [this] { return release_; })) {
      if (ReceiverReaderStopRequested()) break;
    }
    return 0;
  }};
};

// A speech engine that records the calls of a restart, in order.
class RecordingEngine : public ISpeechRecognizerEngine {
 public:
  bool Init(ISpeechRecognizerEngineCallBack* callback, bool narrowband) override {
    calls.push_back(std::string("init") + (callback == expectedCallback ? " main" : " other") +
                    (narrowband ? " narrowband" : ""));
    return true;
  }
  bool UnInit() override { return Record("uninit"); }
  bool Reserved3() override { return true; }
  bool Start() override { return Record("start"); }
  bool WriteAudio(const std::uint8_t*, int, bool) override { return true; }
  bool Stop() override { return Record("stop"); }
  bool Cancel() override { return Record("cancel"); }
  bool SwitchLanguage(bool) override { return true; }
  bool UpdateUserWords() override { return true; }
  bool Reserved10() override { return true; }
  int GetEngineKind() override { return 1; }

  ISpeechRecognizerEngineCallBack* expectedCallback = nullptr;
  std::vector<std::string> calls;  // UI thread only

 private:
  bool Record(const char* call) {
    calls.emplace_back(call);
    return true;
  }
};

// The update checks asked for.
class RecordingUpdateChecker : public IUpdateChecker {
 public:
  void Start(bool manual) override { checks.push_back(manual); }
  std::vector<bool> checks;
};

class MainWindowEventsTest : public apptest::MainWindowTest {
 protected:
  RecordingFunctionTips functionTips_;
  testsupport::Installed<IFunctionTips> installedFunctionTips_{InstallFunctionTips, &functionTips_};

  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    // The Bluetooth reader the window starts ends at once: on the manual
    // clock its probe pauses take no time and it would poll without rest.
    RequestBluetoothReaderStop();
    os::InstallClock(&clock_);
    ShownTips().clear();
    testsupport::SetPresentDevices(std::vector<os::PresentDevice>{});
  }
  void TearDown() override {
    apptest::MainWindowTest::TearDown();
    testsupport::SetPresentDevices(std::nullopt);
    CAppConfig::Instance()->m_hidReceiver.store(nullptr);
    os::InstallClock(nullptr);
    ClearBluetoothReaderStop();
    CMainWnd::SetDeviceMonitorEnabled(true);
  }

  void SendDeviceState(std::int32_t code) {
    os::SendMessageW(hwnd_, UM_DEVICE_STATE, reinterpret_cast<os::Wparam>(MakeParamBlock(code).release()), 0);
  }
  void SendTrayCommand(const std::wstring& item, std::int32_t kind = 0) {
    auto command = TrayMenuCommandPtr(new TrayMenuCommand());
    command->kind = kind;
    command->SetItemName(item);
    os::SendMessageW(hwnd_, UM_TRAY_MENU_COMMAND, reinterpret_cast<os::Wparam>(command.release()), 0);
  }
  void Start() {
    hwnd_ = CreateMainWindow();
    ASSERT_NE(hwnd_, nullptr);
  }

  // Declared first: no real receiver reader runs in these tests, so none
  // races the window's other device threads.
  HeldReader reader_;
  testsupport::ManualClock clock_;
  HWND hwnd_ = nullptr;
};

TEST_F(MainWindowEventsTest, ConnectionCodesUpdateTheStateTheTrayAndTheSettingsWindow) {
  Start();
  SettingsNotices settings;
  CAppConfig* config = CAppConfig::Instance();
  config->SetMouseType("113");
  config->SetVid(L"3151");
  config->SetPid(L"50AB");
  config->SetSn(L"S1");

  SendDeviceState(DeviceReady);
  os::RunUntilIdle();
  EXPECT_TRUE(config->m_deviceConnected);
  EXPECT_EQ(main_->GetTrayIcon().GetIconId(), 101u);
  EXPECT_EQ(main_->GetTrayIcon().GetTooltipText().str(), AnsiToWide(config->GetChannel()));
  EXPECT_EQ(settings.connectionState, 1);

  config->m_batteryLevel = 80;
  SendDeviceState(MouseNotLinked);
  os::RunUntilIdle();
  EXPECT_FALSE(config->m_deviceConnected);
  EXPECT_EQ(config->GetVid(), L"");
  EXPECT_EQ(config->GetPid(), L"");
  EXPECT_EQ(config->GetSn(), L"S1");  // only the ids go
  EXPECT_EQ(main_->GetTrayIcon().GetIconId(), 102u);
  EXPECT_EQ(main_->GetTrayIcon().GetTooltipText().str(), L"device disconnect");
  EXPECT_EQ(settings.batteryState, 1);

  SendDeviceState(DeviceInfoUpdated);
  os::RunUntilIdle();
  EXPECT_TRUE(config->m_deviceConnected);
  EXPECT_EQ(settings.batteryState, 2);

  SendDeviceState(DeviceDisconnected);
  os::RunUntilIdle();
  EXPECT_FALSE(config->m_deviceConnected);
  EXPECT_EQ(config->GetMouseType(), "-1");
  EXPECT_EQ(config->GetSn(), L"");
  EXPECT_EQ(settings.connectionState, 4);
  EXPECT_EQ(settings.batteryState, 3);

  // Unknown codes and a missing block change nothing.
  SendDeviceState(7);
  os::SendMessageW(hwnd_, UM_DEVICE_STATE, 0, 0);
  os::RunUntilIdle();
  EXPECT_EQ(settings.connectionState, 4);
}

// The battery notice needs the settings window; the rest of each case runs
// without it, and no notice waits for a settings window to appear.
TEST_F(MainWindowEventsTest, WithoutASettingsWindowNothingIsPosted) {
  struct Case {
    std::int32_t code;
    bool connected;
    unsigned icon;
  };
  const Case cases[] = {{DeviceDisconnected, false, 102}, {DeviceInfoUpdated, true, 101}, {MouseNotLinked, false, 102}};
  Start();
  CAppConfig* config = CAppConfig::Instance();
  config->m_batteryLevel = 80;
  os::DestroyWindow(FindSettingsWindow());
  ASSERT_EQ(FindSettingsWindow(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SendDeviceState(c.code);
    EXPECT_EQ(config->m_deviceConnected, c.connected);
    EXPECT_EQ(main_->GetTrayIcon().GetIconId(), c.icon);
  }
  SettingsNotices late;
  os::RunUntilIdle();
  EXPECT_EQ(late.batteryState, 0);
  EXPECT_EQ(late.connectionState, 0);
}

TEST_F(MainWindowEventsTest, SessionClosedMarksTheVoiceIdle) {
  Start();
  CAppConfig::Instance()->m_voiceIdle = 0;
  SendDeviceState(SessionClosed);
  EXPECT_EQ(CAppConfig::Instance()->m_voiceIdle, 1);
}

TEST_F(MainWindowEventsTest, EachPresentationToolSetsItsModeAndTip) {
  struct Case {
    int tool;
    int mode;
    int tip;  // -1: no tip
  };
  const Case cases[] = {{1, 0, 0}, {2, 5, 9}, {3, 1, 1}, {4, 2, 2}, {5, 3, 3}, {6, 4, 4}, {7, 3, -1}, {0, 3, -1}};
  Start();
  CAppConfig* config = CAppConfig::Instance();
  config->m_presentationMode = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    ShownTips().clear();
    if (c.tool == 7) config->m_presentationMode = 3;  // outside the table: unchanged
    config->m_penToolList.Set({c.tool});
    main_->SwitchPresentationMode(0);
    EXPECT_EQ(config->m_presentationMode, c.mode);
    EXPECT_EQ(ShownTips(), c.tip < 0 ? std::vector<int>{} : std::vector<int>{c.tip});
  }
}

TEST_F(MainWindowEventsTest, PresentationKeyCyclesThroughTheEnabledTools) {
  Start();
  CAppConfig* config = CAppConfig::Instance();
  config->m_penToolList.Set({1, 2});
  ASSERT_EQ(config->m_penKeyCount, 2);
  SendDeviceState(PresentationKey);
  EXPECT_EQ(config->m_penKeyCount, 3);
  EXPECT_EQ(config->m_presentationMode, 0);
  SendDeviceState(PresentationKey);
  EXPECT_EQ(config->m_presentationMode, 5);
  EXPECT_EQ(ShownTips(), (std::vector<int>{0, 9}));

  // With no tool enabled the pen key does nothing.
  config->m_penToolList.Set({});
  SendDeviceState(PresentationKey);
  EXPECT_EQ(config->m_presentationMode, 6);
  SendDeviceState(PenKeyDown);
  EXPECT_FALSE(os::KillTimer(hwnd_, 1234));
}

TEST_F(MainWindowEventsTest, PenKeyRunsTheFollowTimerOfItsMode) {
  struct Case {
    int mode;
    std::uintptr_t timer;
  };
  Start();
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : {Case{1, 1236}, Case{2, 1234}, Case{3, 1235}}) {
    SCOPED_TRACE(c.mode);
    config->m_presentationMode = c.mode;
    SendDeviceState(PenKeyDown);
    clock_.Advance(std::chrono::milliseconds(30));
    os::RunUntilIdle();  // the follow ticks run
    SendDeviceState(PenKeyUp);
    EXPECT_FALSE(os::KillTimer(hwnd_, c.timer)) << "the hide operation stops the follow timer";
    SendDeviceState(PenKeyDown);
    EXPECT_TRUE(os::KillTimer(hwnd_, c.timer));
  }
}

TEST_F(MainWindowEventsTest, ModeKeyAndVoiceKeyStyleCycleFromTheirStartValues) {
  Start();
  CAppConfig* config = CAppConfig::Instance();
  std::vector<int> positions;
  for (int i = 0; i < 4; ++i) {
    SendDeviceState(ModeKey);
    positions.push_back(config->m_cycleMode);
  }
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(ShownTips(), (std::vector<int>{6, 8, 5, 6}));

  ShownTips().clear();
  std::vector<int> styles;
  for (int i = 0; i < 3; ++i) {
    SendDeviceState(VoiceKeyStyleToggle);
    styles.push_back(config->m_voiceKeyStyle);
  }
  EXPECT_EQ(styles, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(ShownTips(), (std::vector<int>{6, 5, 6}));
}

TEST_F(MainWindowEventsTest, DoublePressTimerFiresOnceAndEndsARunningSession) {
  Start();
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    windows->m_shortPressSeen = 0;
    windows->m_triggerPending = held;
    windows->m_triggerSource = 1;
    config->m_voiceIdle = 0;
    os::SetTimer(hwnd_, 2000, os::GetDoubleClickTime() + 20);
    clock_.Advance(std::chrono::milliseconds(os::GetDoubleClickTime() + 20));
    os::RunUntilIdle();
    EXPECT_FALSE(os::KillTimer(hwnd_, 2000)) << "the timer kills itself";
    EXPECT_EQ(windows->m_shortPressSeen, held ? 0 : 1);
    EXPECT_EQ(config->m_voiceIdle, 1) << "the posted key up ended the session";
  }
  windows->m_triggerPending = false;
}

TEST_F(MainWindowEventsTest, LongCentrePressWithDeleteStartsTheRepeatedBackspace) {
  Start();
  const std::string document =
      R"({"data":{"languages":[{"code":"ZH_CN"}],"keyInfos":[{"key":"center_key","childs":[)"
      R"({"operation":"lk","childs":[{"cmd":"DEL_OPT","first":1,"attr0":""}]}]}]}})";
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(document, "50"));
  os::RunUntilIdle();
  CWindowManager* windows = CWindowManager::GetInstance();
  CAppConfig::Instance()->m_voiceIdle = 1;
  struct Case {
    int source;
    bool held;
    bool repeats;
  };
  // Only the held centre button reaches its long-press action; a held side
  // button runs its short-press one.
  for (const Case& c : {Case{0, true, true}, Case{0, false, false}, Case{1, true, false}, Case{2, true, false}}) {
    SCOPED_TRACE(c.source);
    windows->m_triggerSource = c.source;
    windows->m_triggerPending = c.held;
    os::SendMessageW(hwnd_, os::WM_TIMER, 2000, 0);
    EXPECT_EQ(os::KillTimer(hwnd_, kRepeatDeleteTimerId), c.repeats);
  }
  windows->m_triggerPending = false;
  windows->m_triggerSource = 0;
}

// Every mouse button deletes a character with either press; the keyboard
// trigger runs no action of any of them.
TEST_F(MainWindowEventsTest, KeyboardTriggerWhileIdleRunsNothing) {
  Start();
  std::string keys;
  for (const char* key : {"center_key", "left_key", "right_key"}) {
    if (!keys.empty()) keys += ",";
    keys += std::string(R"({"key":")") + key + R"(","childs":[)" +
            R"({"operation":"sk","childs":[{"cmd":"DEL_OPT","first":1,"attr0":""}]},)" +
            R"({"operation":"lk","childs":[{"cmd":"DEL_OPT","first":1,"attr0":""}]}]})";
  }
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(
      R"({"data":{"languages":[{"code":"ZH_CN"}],"keyInfos":[)" + keys + "]}}", "50"));
  os::RunUntilIdle();
  testsupport::ForeignTextField field;
  field.Activate();
  CWindowManager* windows = CWindowManager::GetInstance();
  CAppConfig::Instance()->m_voiceIdle = 1;
  struct Case {
    int source;
    bool held;
    const wchar_t* text;
  };
  // The left button shows that the field would see an action.
  for (const Case& c : {Case{100, false, L"abc"}, Case{100, true, L"abc"}, Case{1, false, L"ab"}}) {
    SCOPED_TRACE(c.source * 10 + (c.held ? 1 : 0));
    field.SetText(L"abc");
    windows->m_shortPressSeen = 0;
    windows->m_triggerSource = c.source;
    windows->m_triggerPending = c.held;
    os::SendMessageW(hwnd_, os::WM_TIMER, 2000, 0);
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(field.Text(), c.text);
    EXPECT_FALSE(os::KillTimer(hwnd_, kRepeatDeleteTimerId)) << "no repeated Backspace";
    EXPECT_EQ(windows->m_shortPressSeen, c.held ? 0 : 1);
  }
  windows->m_triggerPending = false;
  windows->m_triggerSource = 0;
}

TEST_F(MainWindowEventsTest, CountdownEndStopsItsTimerAndSignalsAnOpenReceiver) {
  Start();
  os::SetTimer(hwnd_, 400, 1000);
  clock_.Advance(std::chrono::milliseconds(1000));
  os::RunUntilIdle();  // no receiver: nothing to signal
  EXPECT_FALSE(os::KillTimer(hwnd_, 400));

  testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  CAppConfig::Instance()->m_hidReceiver.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
  ASSERT_TRUE(CAppConfig::Instance()->m_hidReceiver.IsOpen());
  receiver.ClearWrites();
  os::SendMessageW(hwnd_, os::WM_TIMER, 400, 0);
  std::vector<std::vector<std::uint8_t>> reports;
  for (const testsupport::DeviceWrite& write : receiver.Writes()) {
    if (write.via == testsupport::DeviceWrite::Via::OutputReport) reports.push_back(write.bytes);
  }
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_GE(reports[0].size(), 16u);
  const std::vector<std::uint8_t> expected = {0x0D, 0x05, 0x15, 0x32, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(reports[0].begin(), reports[0].begin() + 16), expected);
  CAppConfig::Instance()->m_hidReceiver.store(nullptr);
}

TEST_F(MainWindowEventsTest, TraySettingsOpensTheTabOfTheMouseType) {
  Start();
  SettingsNotices settings;
  CAppConfig* config = CAppConfig::Instance();
  config->SetMouseType("202");
  SendTrayCommand(L"MENU_Set");
  config->SetMouseType("113");
  SendTrayCommand(L"menu_set");
  EXPECT_EQ(settings.tabs, (std::vector<std::wstring>{L"tab_pen", L"tab_jichu"}));
  // Other kinds and unknown items do nothing.
  SendTrayCommand(L"menu_set", 1);
  SendTrayCommand(L"menu_unknown");
  EXPECT_EQ(settings.tabs.size(), 2u);
}

TEST_F(MainWindowEventsTest, TrayAboutAndHelpShowTheirBoxAndUpgradeChecksOnRequest) {
  struct Case {
    const wchar_t* item;
    const wchar_t* caption;  // nullptr: no box
    std::vector<bool> checks;
  };
  const Case cases[] = {
      {L"menu_about", L"关于", {}},
      {L"Menu_Help", L"帮助", {}},
      {L"MENU_UPGRADE", nullptr, {true}},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(WideStringToUtf8(c.item));
    RecordingUpdateChecker checker;
    testsupport::Installed<IUpdateChecker> installed(InstallUpdateChecker, &checker);
    os::testing::ResetDialogs();
    SendTrayCommand(c.item);
    const std::vector<os::testing::DialogRecord> dialogs = os::testing::RecordedDialogs();
    if (c.caption == nullptr) {
      EXPECT_TRUE(dialogs.empty());
    } else {
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_EQ(dialogs[0].kind, os::testing::DialogKind::MessageBox);
      EXPECT_EQ(dialogs[0].owner, hwnd_);
      EXPECT_EQ(dialogs[0].text, L"正在开发中。。。");
      EXPECT_EQ(dialogs[0].caption, c.caption);
      EXPECT_EQ(dialogs[0].flags, os::MB_OK);
    }
    EXPECT_EQ(checker.checks, c.checks);
  }
  os::testing::ResetDialogs();
}

TEST_F(MainWindowEventsTest, TrayExitEndsThroughTheWindowsDestruction) {
  Start();
  SendTrayCommand(L"menu_exit");
  EXPECT_FALSE(os::IsWindow(hwnd_));
  EXPECT_EQ(CWindowManager::GetInstance()->GetMainWindow(), hwnd_);
}

TEST_F(MainWindowEventsTest, TrayResetDestroysTheWindowAndAsksForARelaunch) {
  Start();
  SendTrayCommand(L"menu_reset");
  EXPECT_TRUE(os::IsWindow(hwnd_)) << "posted, not yet handled";
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindow(hwnd_));
  EXPECT_TRUE(CWindowManager::GetInstance()->IsRelaunchSet());
}

TEST_F(MainWindowEventsTest, DpiChangeAppliesTheSettingsScale) {
  Start();
  CPaintManagerUI::SetAllDPI(200);
  ASSERT_EQ(main_->GetPaintManager().GetDPIObj()->GetDPI(), 200);
  os::SendMessageW(hwnd_, os::WM_DPICHANGED, 0, 0);
  EXPECT_EQ(main_->GetPaintManager().GetDPIObj()->GetDPI(), CAppConfig::Instance()->GetScreenDpi());
}

TEST_F(MainWindowEventsTest, DeviceChangeScansAndStartsOneReaderForABurstOfNotices) {
  Start();
  reader_.Rearm();
  CAppConfig* config = CAppConfig::Instance();
  testsupport::SetPresentDevices(std::vector<os::PresentDevice>{{std::wstring(kPresentReceiver)}});
  for (int i = 0; i < 3; ++i) os::PostMessageW(hwnd_, os::WM_DEVICECHANGE, 0, 0);
  os::RunUntilIdle();
  EXPECT_TRUE(config->m_deviceConnected);
  EXPECT_EQ(config->m_detectedVid.Get(), L"3151");
  EXPECT_TRUE(reader_.SettlesAt(1));

  // The repair button while that reader still runs starts none either.
  os::SendMessageW(hwnd_, UM_RESTART_RECEIVER_READER, 0, 0);
  EXPECT_TRUE(reader_.SettlesAt(1));

  // The device gone: the scan says so and nothing starts.
  testsupport::SetPresentDevices(std::vector<os::PresentDevice>{});
  os::SendMessageW(hwnd_, os::WM_DEVICECHANGE, 0, 0);
  EXPECT_FALSE(config->m_deviceConnected);
  EXPECT_TRUE(reader_.SettlesAt(1));
}

// The repair button: a reader for a connected device without an open
// receiver, and the engine started afresh on the main window.
TEST_F(MainWindowEventsTest, RestartingTheReceiverReaderStartsItAndRestartsTheEngine) {
  Start();
  reader_.Rearm();
  CAppConfig* config = CAppConfig::Instance();
  auto engine = std::make_shared<RecordingEngine>();
  engine->expectedCallback = main_;
  main_->SetRecognizerForTesting(engine);

  config->m_deviceConnected = false;
  os::SendMessageW(hwnd_, UM_RESTART_RECEIVER_READER, 0, 0);
  EXPECT_TRUE(reader_.SettlesAt(0));
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"cancel", "uninit", "init main"}));

  engine->calls.clear();
  config->m_deviceConnected = true;
  os::SendMessageW(hwnd_, UM_RESTART_RECEIVER_READER, 0, 0);
  EXPECT_TRUE(reader_.SettlesAt(1));
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"cancel", "uninit", "init main"}));
}

TEST_F(MainWindowEventsTest, DeviceChangeWithAReceiverOpenOnlyRescans) {
  Start();
  reader_.Rearm();
  CAppConfig* config = CAppConfig::Instance();
  testsupport::SimulatedHidBus bus;
  bus.AddFamily2Receiver();
  config->m_hidReceiver.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
  ASSERT_TRUE(config->m_hidReceiver.IsOpen());
  testsupport::SetPresentDevices(std::vector<os::PresentDevice>{{std::wstring(kPresentReceiver)}});
  os::SendMessageW(hwnd_, os::WM_DEVICECHANGE, 0, 0);
  EXPECT_TRUE(config->m_deviceConnected);
  EXPECT_TRUE(reader_.SettlesAt(0));
  os::SendMessageW(hwnd_, UM_RESTART_RECEIVER_READER, 0, 0);
  EXPECT_TRUE(reader_.SettlesAt(0));
}

TEST_F(MainWindowEventsTest, BluetoothLossHandsTheLinkBackToOneReceiverReader) {
  Start();
  reader_.Rearm();
  CAppConfig* config = CAppConfig::Instance();
  config->SetMouseType("251");
  config->SetSn(L"S2");
  config->m_deviceConnected = true;
  SendDeviceState(BluetoothLost);
  SendDeviceState(BluetoothLost);
  EXPECT_FALSE(config->m_deviceConnected);
  EXPECT_EQ(config->GetMouseType(), "-1");
  EXPECT_EQ(config->GetVid(), L"");
  EXPECT_EQ(config->GetSn(), L"");
  EXPECT_TRUE(reader_.SettlesAt(1));
  os::RunUntilIdle();  // the two posted overlay rebuilds, whose blocks are freed
}


// The road of a recognised text: the recognition's UM_OCR_RESULT reaches the
// main window, the screen-translation window shows the text and its
// translation from the maker's API over TLS replaces the waiting text.
TEST_F(MainWindowEventsTest, ARecognisedTextIsShownAndTranslatedInTheScreenTranslationWindow) {
  using namespace std::chrono_literals;
  std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / "scrtrans.xml", skin_ / "scrtrans.xml");
  testsupport::ClearProxyEnvironment();
  testsupport::TestCa ca;
  testsupport::TrustedTestCa trust(ca, folders_.program() / "ca.pem");
  testsupport::FakeMakerApi api(testsupport::FakeMakerApi::Transport::kTls, &ca);
  ASSERT_TRUE(api.Start());
  api.Script("/api/translate", testsupport::MakerApiReply::Json(R"({"statusCode":200,"data":{"transText":"Hello, world"}})"));
  CAppConfig* config = CAppConfig::Instance();
  config->m_lives.Set("0");
  config->SetApiTestHost(api.Host());
  config->m_serverAppKey.Set("K");
  config->SetScreenInputLan("ZH_CN");
  config->SetScreenTargetLan("EN_US");
  Start();
  CScrTransWnd* window = CWindowManager::GetInstance()->GetScrTransWnd();
  ASSERT_NE(window, nullptr);
  // Created hidden as the window table says; other parts find it by class.
  const HWND scrTrans = window->GetHWND();
  EXPECT_EQ(os::FindWindowW(L"ScrTransWnd", nullptr), scrTrans);
  EXPECT_EQ(os::GetWindowTextW(scrTrans), L"scrtranswnd");
  EXPECT_EQ(os::GetWindowExStyle(scrTrans), os::WS_EX_TOOLWINDOW);
  EXPECT_FALSE(os::IsWindowVisible(scrTrans));
  auto text = [window](const wchar_t* name) { return window->GetPaintManager().FindControl(name)->GetText().str(); };

  const std::wstring recognised = L"你好，世界";
  os::SendMessageW(hwnd_, UM_OCR_RESULT, reinterpret_cast<os::Wparam>(recognised.c_str()), 0);
  EXPECT_TRUE(os::IsWindowVisible(window->GetHWND()));
  EXPECT_EQ(window->GetKind(), CScrTransWnd::kKindResult);
  EXPECT_EQ(text(L"search_edit"), recognised);
  EXPECT_EQ(text(L"trans_result"), CScrTransWnd::kTranslationInProgress);

  // The worker sends the translation to the window's thread, this one.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (text(L"trans_result") == CScrTransWnd::kTranslationInProgress && std::chrono::steady_clock::now() < end) {
    os::RunUntilIdle();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(text(L"trans_result"), L"Hello, world ");
  const std::vector<testsupport::MakerApiRequest> requests = api.Requests("/api/translate");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "appkey=K&from=auto&to=EN_US&text=%E4%BD%A0%E5%A5%BD%EF%BC%8C%E4%B8%96%E7%95%8C");

  // The next capture hides and resets it.
  CWindowManager::GetInstance()->HideScrTransWnd();
  EXPECT_FALSE(os::IsWindowVisible(scrTrans));
  EXPECT_EQ(window->GetKind(), CScrTransWnd::kKindIdle);
  EXPECT_EQ(text(L"trans_result"), L"");
  config->SetApiTestHost("");
}

}  // namespace
