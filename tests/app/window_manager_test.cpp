// The window manager and its windows through the window system: the
// presentation tools and their timers on the manual clock, the selection
// search, the global hot keys, the input hooks, the dialog hook, the tray
// menu and the overlays' pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/input_hooks.h"
#include "app/installed_app_scan.h"
#include "app/overlays.h"
#include "app/tray_menu.h"
#include "app/window_manager.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/dialogs.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "support/foreign_app.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/pattern_screen.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "uilib/combo_ui.h"
#include "uilib/label_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "uilib/window_image.h"

namespace {

using namespace std::chrono_literals;

// A window of the main window's class that records what reaches it: the
// timers that fire and the messages posted to it (blocks freed).
class MainWindowRecorder {
 public:
  MainWindowRecorder() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.title = kMainWindowTitle;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == os::WM_TIMER) timers.push_back(static_cast<std::uintptr_t>(wParam));
      if (message == os::WM_HOTKEY) hotKeys.push_back(static_cast<int>(wParam));
      if (message == UM_VOICE_KEY_UP || message == UM_INSTALLED_APPS_READY) messages.push_back(message);
      if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) {
        const ParamBlockPtr block = TakeParamBlock(wParam);
        switches.emplace_back(message, block != nullptr ? block->code : -1);
      }
      if (message == UM_TRAY_MENU_COMMAND) {
        const TrayMenuCommandPtr command = TakeTrayMenuCommand(wParam);
        if (command != nullptr) commands.push_back(*command);
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~MainWindowRecorder() { os::DestroyWindow(window); }

  int TimerCount(std::uintptr_t id) const {
    int count = 0;
    for (std::uintptr_t t : timers) count += t == id ? 1 : 0;
    return count;
  }

  HWND window = nullptr;
  std::vector<std::uintptr_t> timers;
  std::vector<int> hotKeys;
  std::vector<unsigned> messages;
  std::vector<std::pair<unsigned, int>> switches;
  std::vector<TrayMenuCommand> commands;
};

// One set of program folders for the whole run: the settings object reads
// its paths once, when first used.
testsupport::ScopedProgramFolders& ProgramFolders() {
  return testsupport::ProcessProgramFolders();
}

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolders();
    // Made before the folders, the settings would read and write the test
    // program's own folder, which every test process running beside this
    // one shares.
    ASSERT_EQ(CAppConfig::Instance()->GetLanguagesIniPath(),
              os::PathToAnsi(ProgramFolders().program() / "languages.ini"));
    for (const char* layout :
         {"huabi.xml", "image_up.xml", "lpwnd.xml", "tuchu.xml", "icon.xml", "penwnd.xml", "traymenu.xml",
          "transwnd.xml", "desktop.xml", "tipMsg.xml", "GeneralMsg.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / layout, skin_ / layout);
    }
    CPaintManagerUI::SetResourcePath(os::PathToWide(skin_.path()).c_str());
    os::GetInProcessWindowServer().SetScreenSize(kScreenWidth, kScreenHeight);
    CAppConfig* config = CAppConfig::Instance();
    config->SetShuma(false);
    config->SetTuchu(false);
    config->SetFangdajing(false);
    config->SetHuabi(false);
    config->SetDaojishi(false);
    config->SetPenTime(0);
    config->SetMarkSizeFangdajing(100);
    config->SetMarkSizeShuma(20);
    config->SetMarkSizeTuchu(100);
    config->SetMarkSizeHuabi(4);
    config->SetMarkLight(100);
    manager_.CreateAllWindows(main_.window);
  }

  void TearDown() override {
    manager_.CloseAllWindows();
    CResourceManager::GetInstance()->ResetTextMap();
    os::RunUntilIdle();
    os::testing::ResetInput();
    os::testing::ResetDialogs();
    os::testing::ResetWindowSystem();
  }

  void Advance(std::chrono::milliseconds ms) {
    clock_.Advance(ms);
    os::RunUntilIdle();
  }

  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;

  testsupport::TempFolder skin_;
  testsupport::ManualClock clock_;
  testsupport::Installed<os::IClock> clockGuard_{os::InstallClock, &clock_};
  MainWindowRecorder main_;
  CWindowManager& manager_ = *CWindowManager::GetInstance();
};

// ---- presentation tools and their timers ------------------------------------

TEST_F(WindowManagerTest, CountdownFiresFiveMinutesBeforeTheEnd) {
  struct Case {
    int minutes;
    std::chrono::milliseconds firesAfter;  // 0: never
  };
  for (const Case& c : {Case{3, 10s}, Case{6, 60s}, Case{0, 0ms}, Case{-2, 0ms}}) {
    SCOPED_TRACE(c.minutes);
    main_.timers.clear();
    CAppConfig::Instance()->SetDaojishi(true);
    CAppConfig::Instance()->SetPenTime(c.minutes);
    manager_.RestartPenCountdown();
    if (c.firesAfter == 0ms) {
      Advance(60min);
      EXPECT_EQ(main_.TimerCount(400), 0);
      continue;
    }
    Advance(c.firesAfter - 1ms);
    EXPECT_EQ(main_.TimerCount(400), 0);
    Advance(1ms);
    EXPECT_EQ(main_.TimerCount(400), 1);
    manager_.StopPenCountdown();
  }
  // The switch off: no countdown whatever the time.
  CAppConfig::Instance()->SetDaojishi(false);
  CAppConfig::Instance()->SetPenTime(3);
  main_.timers.clear();
  manager_.RestartPenCountdown();
  Advance(10min);
  EXPECT_EQ(main_.TimerCount(400), 0);
}

TEST_F(WindowManagerTest, ResetRebuildsTheToolListFromTheSwitchesAndStopsTheFollowTimers) {
  struct Case {
    bool shuma, tuchu, fangdajing, huabi;
    std::vector<int> tools;
  };
  const Case cases[] = {
      {false, false, false, false, {1, 2}},
      {true, true, true, true, {1, 2, 3, 4, 5, 6}},
      {false, true, false, false, {1, 2, 3}},  // the spotlight is 3
      {true, false, false, false, {1, 2, 4}},  // the laser dot is 4
      {false, false, true, true, {1, 2, 5, 6}},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    config->SetShuma(c.shuma);
    config->SetTuchu(c.tuchu);
    config->SetFangdajing(c.fangdajing);
    config->SetHuabi(c.huabi);
    for (std::uintptr_t id : {1234u, 1235u, 1236u}) os::SetTimer(main_.window, id, 10);
    manager_.ResetPresentationModes();
    EXPECT_EQ(config->m_penToolList.Get(), c.tools);
    for (std::uintptr_t id : {1234u, 1235u, 1236u}) EXPECT_FALSE(os::KillTimer(main_.window, id)) << id;
  }
}

TEST_F(WindowManagerTest, ForwardersWithoutTheirWindowsDoNothing) {
  EXPECT_EQ(manager_.GetChatTab(), -1);
  manager_.ReloadChatPage();
  manager_.NavigateChatTab(true);
  manager_.InputChatText(L"text", true);
  manager_.SendChatText(L"text", false);
  manager_.ShowSearchWnd(os::HWND_TOPMOST, 1, 2, CDuiString(L"x"));
  manager_.HideSearchWnd();
  manager_.ShowScrTransResult(nullptr, 1, 2, CDuiString(L"x"));
  manager_.ShowGeneralMessage(L"x", 100);
  manager_.ShowTipMessage(L"x");
  // Every window of the shell's own exists, hidden.
  for (HWND window : {manager_.GetIconWnd()->GetHWND(), manager_.GetPenWnd()->GetHWND(),
                      manager_.GetLaserWnd()->GetHWND(), manager_.GetDrawingOverlay()->GetHWND(),
                      manager_.GetMagnifier()->GetHWND(), manager_.GetSpotlight()->GetHWND()}) {
    ASSERT_TRUE(os::IsWindow(window));
    EXPECT_FALSE(os::IsWindowVisible(window));
  }
}

TEST_F(WindowManagerTest, SearchingTheSelectionCopiesWhatTheApplicationUnderTheCursorSelected) {
  testsupport::ForeignTextField field;
  field.Activate();
  const os::Rect rect = os::GetWindowRect(field.Window());
  os::SetCursorPos({rect.left + 5, rect.top + 5});

  // Nothing selected: the clipboard is emptied and stays empty.
  field.SetText(L"abc");
  ASSERT_TRUE(os::SetClipboardText(L"earlier"));
  manager_.SearchSelection();
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));

  // A selection: copied, and the earlier contents are not restored.
  field.SetText(L"selected words");
  field.Select(0, 14);
  manager_.SearchSelection();
  EXPECT_EQ(os::GetClipboardText().value_or(L""), L"selected words");
}

TEST_F(WindowManagerTest, TranslationPopUpShowsTheSourceAndTheSubtitleClearsAfterThreeSeconds) {
  CTransWnd* trans = manager_.GetTransWnd();
  manager_.ShowTransSource(os::HWND_TOPMOST, 40, 50, CDuiString(L"text to translate"));
  const HWND hwnd = trans->GetHWND();
  EXPECT_TRUE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(os::GetWindowRect(hwnd).left, 40);
  EXPECT_EQ(trans->GetPaintManager().FindControl(L"src_text")->GetText(), L"text to translate");
  manager_.HideTransWnd();
  EXPECT_FALSE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(trans->GetPaintManager().FindControl(L"src_text")->GetText(), L"");

  CDesktop* desktop = manager_.GetDesktopWnd();
  CControlUI* subtitle = desktop->GetPaintManager().FindControl(L"subtitle_src");
  subtitle->SetText(L"said");
  manager_.StartDesktopTimer();
  Advance(2999ms);
  EXPECT_EQ(subtitle->GetText(), L"said");
  Advance(1ms);
  EXPECT_EQ(subtitle->GetText(), L"");
}

TEST_F(WindowManagerTest, TranslationPopUpListsTheModelsTranslationLanguagesAgainWhenTheyChange) {
  const HWND hwnd = manager_.GetTransWnd()->GetHWND();
  auto* combo = static_cast<CComboUI*>(
      manager_.GetTransWnd()->GetPaintManager().FindControl(L"trans_langs_combo")->GetInterface(L"Combo"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 0);  // the model has no list yet

  CAppConfig::Instance()->SetDisplayLanguage("EN_US");
  const auto load = [&](const std::string& list) {
    const std::string doc = R"({"status":0,"data":{"name":"m","transLanguages":)" + list + R"(,"keyInfos":[]}})";
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(doc, "50"));
    os::SendMessageW(hwnd, UM_LANGUAGES_CHANGED, 0, 0);
  };
  load(R"([{"code":"DE_DE","name":"德语","nameEn":"German"},{"code":"FR_FR","name":"法语","nameEn":"French"}])");
  ASSERT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetItemAt(0)->GetName(), L"DE_DE");
  EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"German");
  EXPECT_EQ(combo->GetItemAt(1)->GetText(), L"French");

  load(R"([{"code":"JA_JP","name":"日语","nameEn":"Japanese"}])");
  ASSERT_EQ(combo->GetCount(), 1);
  EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Japanese");
}

// ---- the tip window and the message bar ----------------------------------------

// The text control of a window of the manager's, found by its window.
std::wstring ShownText(HWND window, const wchar_t* control) {
  std::wstring text = L"<no window>";
  CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& pm) {
    if (window == nullptr || pm.GetPaintWindow() != window) return;
    CControlUI* found = pm.FindControl(control);
    text = found != nullptr ? found->GetText().str() : L"<no control>";
  });
  return text;
}

TEST_F(WindowManagerTest, TipWindowAndMessageBarShowTheirTextsAndHideAgain) {
  const HWND tip = os::FindWindowW(L"TipMsgWnd", L"tipMsgWnd");
  const HWND bar = os::FindWindowW(L"GeneralMsgWnd", L"GeneralMsgWnd");
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(os::IsWindowVisible(tip));
  EXPECT_FALSE(os::IsWindowVisible(bar));
  EXPECT_TRUE(os::IsTopmost(tip));
  EXPECT_EQ(os::GetWindowExStyle(bar) & 0xA0u, 0xA0u);
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(
      L"<Language><Text id=\"id_software_tip_no_electricity_text\" value=\"Battery low\"/></Language>"));

  manager_.ShowTipMessage(L"id_software_tip_no_electricity_text");
  EXPECT_TRUE(os::IsWindowVisible(tip));
  EXPECT_EQ(ShownText(tip, L"MessageText"), L"Battery low");
  const os::Rect rect = os::GetWindowRect(tip);
  EXPECT_NEAR((rect.left + rect.right) / 2, kScreenWidth / 2, 1);
  EXPECT_NEAR((rect.top + rect.bottom) / 2, kScreenHeight / 2, 1);
  os::SendMessageW(tip, os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_FALSE(os::IsWindowVisible(tip));
  manager_.ShowTipMessage(L"next tip");
  EXPECT_TRUE(os::IsWindowVisible(tip));
  EXPECT_EQ(ShownText(tip, L"MessageText"), L"next tip");

  manager_.ShowGeneralMessage(L"id_software_tip_no_electricity_text", 1500);
  EXPECT_TRUE(os::IsWindowVisible(bar));
  EXPECT_EQ(ShownText(bar, L"GeneralMsg"), L"Battery low");
  EXPECT_EQ(os::GetWindowRect(bar).right, kScreenWidth);
  Advance(1499ms);
  EXPECT_TRUE(os::IsWindowVisible(bar));
  Advance(1ms);
  EXPECT_FALSE(os::IsWindowVisible(bar));

  // Both live until the manager closes its windows.
  manager_.CloseAllWindows();
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindow(tip));
  EXPECT_FALSE(os::IsWindow(bar));
  manager_.ShowTipMessage(L"after the close");
  manager_.ShowGeneralMessage(L"after the close", 100);
}

TEST_F(WindowManagerTest, AMessageFromAWorkerIsShownOnTheUiThread) {
  const HWND bar = os::FindWindowW(L"GeneralMsgWnd", L"GeneralMsgWnd");
  ASSERT_NE(bar, nullptr);
  std::thread worker([this] { manager_.ShowGeneralMessage(L"from a worker", 1000); });
  worker.join();
  // The worker never touches the bar's controls: the UI thread shows it.
  EXPECT_FALSE(os::IsWindowVisible(bar));
  os::RunUntilIdle();
  EXPECT_TRUE(os::IsWindowVisible(bar));
  EXPECT_EQ(ShownText(bar, L"GeneralMsg"), L"from a worker");
  Advance(1000ms);
  EXPECT_FALSE(os::IsWindowVisible(bar));
}

// ---- hot keys ------------------------------------------------------------------

TEST_F(WindowManagerTest, HotKeysRegisterFromTheSettingsAndReuseTheirIdentifier) {
  CAppConfig* config = CAppConfig::Instance();
  // Key 0: off, no message.
  config->SetKeyLanguage(1, 0, CDuiString(L"input"));
  manager_.RegisterHotKey(CDuiString(L"input"));
  const std::uint16_t id = manager_.m_hotKeyInput;
  EXPECT_EQ(id, static_cast<std::uint16_t>(os::GlobalFindAtomW(L"TalvexHotKey_input") - 0xC000));
  EXPECT_TRUE(os::testing::RecordedDialogs().empty());

  // Ctrl+Shift+Q (flags 1 | 2), then again as Alt+W: the old chord is let go.
  config->SetKeyLanguage(3, 'Q', CDuiString(L"input"));
  manager_.RegisterHotKey(CDuiString(L"INPUT"));
  config->SetKeyLanguage(4, 'W', CDuiString(L"input"));
  manager_.RegisterHotKey(CDuiString(L"input"));
  EXPECT_EQ(manager_.m_hotKeyInput, id);
  EXPECT_TRUE(os::RegisterHotKey(main_.window, 0x3FFF, os::MOD_CONTROL | os::MOD_SHIFT, 'Q'));
  EXPECT_FALSE(os::RegisterHotKey(main_.window, 0x3FFE, os::MOD_ALT, 'W'));
  os::HardwareKeyEvent(os::VK_MENU, true);
  os::HardwareKeyEvent('W', true);
  os::HardwareKeyEvent('W', false);
  os::HardwareKeyEvent(os::VK_MENU, false);
  os::RunUntilIdle();
  EXPECT_EQ(main_.hotKeys, std::vector<int>{id});

  manager_.UnregisterHotKey(CDuiString(L"input"));
  EXPECT_TRUE(os::RegisterHotKey(main_.window, 0x3FFE, os::MOD_ALT, 'W'));
  EXPECT_TRUE(os::testing::RecordedDialogs().empty());
}

TEST_F(WindowManagerTest, RefusedHotKeyShowsTheBoxAndKeepsItsIdentifier) {
  os::testing::ReserveHotKeyForOtherProgram(os::MOD_CONTROL, 'T');
  CAppConfig::Instance()->SetKeyLanguage(1, 'T', CDuiString(L"trans"));
  manager_.RegisterHotKey(CDuiString(L"trans"));
  const std::vector<os::testing::DialogRecord> dialogs = os::testing::RecordedDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].owner, nullptr);
  EXPECT_EQ(dialogs[0].text, L"快捷键注册失败");
  EXPECT_EQ(dialogs[0].caption, L"提示");
  EXPECT_EQ(dialogs[0].flags, os::MB_OK);
  EXPECT_EQ(manager_.m_hotKeyTrans, static_cast<std::uint16_t>(os::GlobalFindAtomW(L"TalvexHotKey_trans") - 0xC000));
  // Any other name does nothing.
  manager_.RegisterHotKey(CDuiString(L"unknown"));
  EXPECT_EQ(os::testing::RecordedDialogs().size(), 1u);
}

// ---- input hooks ---------------------------------------------------------------

// The hooks as the main window installs them, on this thread.
class InputHooksTest : public WindowManagerTest {
 protected:
  void SetUp() override {
    WindowManagerTest::SetUp();
    config_ = CAppConfig::Instance();
    config_->SetGlFunctionOff(true);
    config_->m_voiceIdle = 1;
    manager_.m_triggerPending = false;
    manager_.m_shortPressSeen = 0;
    keyboard_ = os::SetLowLevelKeyboardHook(KeyboardHookProc);
    mouse_ = os::SetLowLevelMouseHook(MouseHookProc);
  }
  void TearDown() override {
    os::UnhookWindowsHookEx(keyboard_);
    os::UnhookWindowsHookEx(mouse_);
    config_->m_hidReceiver.store(nullptr);
    config_->m_deviceFamily = 5;
    config_->SetWakeupHotKey(CDuiString(L"0"));
    manager_.m_shortPressSeen = 0;
    WindowManagerTest::TearDown();
  }

  bool DoublePressTimerRunning() {
    const bool running = os::KillTimer(main_.window, 2000);
    return running;
  }

  CAppConfig* config_ = nullptr;  // made by SetUp, once the test's folders are in place
  os::HookHandle keyboard_ = nullptr;
  os::HookHandle mouse_ = nullptr;
};

// The foreground application, counting the key messages that reach it.
class KeyApplication {
 public:
  KeyApplication() {
    os::WindowCreateParams params;
    params.className = L"KeyApplication";
    params.style = os::WS_POPUP | os::WS_VISIBLE;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == os::WM_KEYDOWN || message == os::WM_KEYUP) ++keyMessages;
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
    os::SetForegroundWindow(window);
  }
  ~KeyApplication() { os::DestroyWindow(window); }
  HWND window = nullptr;
  int keyMessages = 0;
};

TEST_F(InputHooksTest, TriggerKeyTable) {
  struct Case {
    const char* name;
    const wchar_t* trigger;  // [weakup_hotkey] hotkey
    unsigned key;
    bool down;
    bool sessionRunning;
    bool pending;
    int shortPressSeen;
    bool reachesApplication;
    bool timerStarted;
    bool pendingAfter;
    int keyUpPosts;
  };
  const Case cases[] = {
      {"F2 press starts the double-press wait", L"2", os::VK_F1 + 1, true, false, false, 0, false, true, true, 0},
      {"F2 repeat while pending", L"2", os::VK_F1 + 1, true, false, true, 0, false, false, true, 0},
      {"F2 release clears the wait", L"2", os::VK_F1 + 1, false, false, true, 0, false, false, false, 0},
      {"F2 release ends a session", L"2", os::VK_F1 + 1, false, true, false, 0, false, false, false, 1},
      {"F2 press in a session before any short press", L"2", os::VK_F1 + 1, true, true, false, 0, false, false,
       false, 0},
      {"F2 press in a session after a short press", L"2", os::VK_F1 + 1, true, true, false, 1, false, false, false,
       1},
      {"another key goes on", L"2", 'A', true, false, false, 0, true, false, false, 0},
      {"Right Ctrl is the Ctrl trigger", L"13", os::VK_RCONTROL, true, false, false, 0, false, true, true, 0},
      {"Left Ctrl release is swallowed too", L"13", os::VK_CONTROL, false, false, true, 0, false, false, false, 0},
      {"the middle-button trigger leaves keys alone", L"0", os::VK_F1 + 1, true, false, false, 0, true, false,
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyApplication application;
    config_->SetWakeupHotKey(CDuiString(c.trigger));
    config_->m_voiceIdle = c.sessionRunning ? 0 : 1;
    manager_.m_triggerPending = c.pending;
    manager_.m_shortPressSeen = c.shortPressSeen;
    manager_.m_triggerSource = 0;
    main_.messages.clear();
    os::HardwareKeyEvent(c.key, c.down);
    os::RunUntilIdle();
    EXPECT_EQ(application.keyMessages > 0, c.reachesApplication);
    EXPECT_EQ(manager_.m_triggerSource, 100);
    EXPECT_EQ(DoublePressTimerRunning(), c.timerStarted);
    EXPECT_EQ(manager_.m_triggerPending, c.pendingAfter);
    EXPECT_EQ(static_cast<int>(main_.messages.size()), c.keyUpPosts);
    if (!c.down) os::HardwareKeyEvent(c.key, true);  // leave the key state as found
    os::HardwareKeyEvent(c.key, false);
    os::RunUntilIdle();
    os::KillTimer(main_.window, 2000);
  }
}

TEST_F(InputHooksTest, LeftClickWaitsForTheDoublePressAndStillReachesTheApplication) {
  testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  config_->m_hidReceiver.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
  ASSERT_TRUE(config_->m_hidReceiver.IsOpen());
  config_->m_deviceFamily = 2;  // a family-2 receiver has answered
  std::vector<unsigned> clicks;
  os::WindowCreateParams params;
  params.className = L"Application";
  params.style = os::WS_POPUP | os::WS_VISIBLE;
  params.x = 0;
  params.y = 0;
  params.width = 200;
  params.height = 200;
  params.proc = [&clicks](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
    if (message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONUP) clicks.push_back(message);
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  const HWND application = os::CreateWindowW(params);
  receiver.ClearWrites();

  os::HardwareMouseEvent(os::WM_LBUTTONDOWN, {50, 50});
  os::RunUntilIdle();
  EXPECT_EQ(manager_.m_triggerSource, 1);
  EXPECT_TRUE(manager_.m_triggerPending);
  EXPECT_TRUE(receiver.Writes().empty());
  os::HardwareMouseEvent(os::WM_LBUTTONUP, {50, 50});
  os::RunUntilIdle();
  EXPECT_FALSE(manager_.m_triggerPending);
  EXPECT_EQ(clicks, (std::vector<unsigned>{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP}));
  // The release closes the microphone; no session ran, so nothing is ended.
  EXPECT_EQ(receiver.Writes().size(), 1u);
  EXPECT_TRUE(main_.messages.empty());
  // The double-press timer was started with the press.
  EXPECT_TRUE(DoublePressTimerRunning());
  os::DestroyWindow(application);
}

TEST_F(InputHooksTest, MiddleButtonIsWatchedOnlyAsTheTriggerAndPressesEndASession) {
  config_->m_voiceIdle = 0;
  config_->SetWakeupHotKey(CDuiString(L"2"));
  os::HardwareMouseEvent(os::WM_MBUTTONDOWN, {10, 10});
  os::RunUntilIdle();
  EXPECT_TRUE(main_.messages.empty());
  config_->SetWakeupHotKey(CDuiString(L"0"));
  os::HardwareMouseEvent(os::WM_MBUTTONDOWN, {10, 10});
  os::RunUntilIdle();
  EXPECT_EQ(main_.messages, std::vector<unsigned>{UM_VOICE_KEY_UP});
  EXPECT_EQ(manager_.m_triggerSource, 0);
  // gl_function on: the hooks stand aside.
  config_->SetGlFunctionOff(false);
  os::HardwareMouseEvent(os::WM_RBUTTONDOWN, {10, 10});
  os::RunUntilIdle();
  EXPECT_EQ(main_.messages.size(), 1u);
}

TEST(CtrlTrigger, AnyCtrlCountsOnlyForTheCtrlTrigger) {
  EXPECT_TRUE(IsCtrlTrigger(os::VK_RCONTROL, os::VK_CONTROL));
  EXPECT_TRUE(IsCtrlTrigger(os::VK_LCONTROL, os::VK_CONTROL));
  EXPECT_TRUE(IsCtrlTrigger(os::VK_CONTROL, os::VK_CONTROL));
  EXPECT_FALSE(IsCtrlTrigger(os::VK_RCONTROL, os::VK_F1));
  EXPECT_FALSE(IsCtrlTrigger(os::VK_SHIFT, os::VK_CONTROL));
}

// ---- the dialog hook -----------------------------------------------------------

// A scan that raises a shortcut dialog on its own thread, as resolving a
// broken shortcut may. Its scripted answer is OK; a click on a button
// overrides it and leaves the answer for the next dialog.
class ShortcutDialogScan final : public IInstalledAppScan {
 public:
  std::vector<InstalledApp> Scan() override {
    os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Choice(os::IDOK));
    result = os::MessageBoxW(nullptr, L"The shortcut's target is missing.", L"创建快捷方式问题", os::MB_OKCANCEL);
    InstalledApp app;
    app.name[0] = u'A';
    return {app};
  }
  std::atomic<int> result{-1};
};

TEST_F(WindowManagerTest, DialogHookCancelsTheScanThreadsShortcutDialog) {
  ShortcutDialogScan scan;
  testsupport::Installed<IInstalledAppScan> guard(InstallInstalledAppScan, &scan);
  manager_.InstallDialogHook();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (main_.messages.empty() && std::chrono::steady_clock::now() < deadline) {
    os::RunUntilIdle();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(main_.messages, std::vector<unsigned>{UM_INSTALLED_APPS_READY});
  EXPECT_EQ(scan.result, os::IDCANCEL);
  const std::vector<InstalledApp> apps = manager_.GetInstalledAppList();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name[0], u'A');
  // The hook went with the scan: a shortcut dialog of this thread takes the
  // answer the scan's dialog left.
  EXPECT_EQ(os::MessageBoxW(nullptr, L"x", L"快捷", os::MB_OKCANCEL), os::IDOK);
}

// ---- the tray menu -------------------------------------------------------------

class TrayMenuTest : public WindowManagerTest {
 protected:
  CTrayMenu* Open() {
    auto* menu = new CTrayMenu();
    EXPECT_NE(menu->Create(main_.window, L"traymenu", os::WS_POPUP | os::WS_VISIBLE,
                           os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST, 0, 0),
              nullptr);
    return menu;
  }
  static COptionUI* Option(CTrayMenu* menu, const wchar_t* name) {
    return static_cast<COptionUI*>(menu->GetPaintManager().FindControl(name));
  }
  static CControlUI* Item(CTrayMenu* menu, const wchar_t* command) {
    CControlUI* found = nullptr;
    menu->GetPaintManager().GetRoot()->FindControl(
        [&](CControlUI* control) -> CControlUI* {
          if (found == nullptr && control->GetName() == L"menu_item" && control->GetUserData() == command) {
            found = control;
          }
          return nullptr;
        },
        0);
    return found;
  }
};

TEST_F(TrayMenuTest, OpeningShowsTheStoredOptionStates) {
  CAppConfig* config = CAppConfig::Instance();
  struct Case {
    const char* startup;
    bool deviceConnected;
    bool autoStart, getword, getwordEnabled;
  };
  config->SetGetwordSwitch("on");
  for (const Case& c : {Case{"on", true, true, true, true}, Case{"off", true, false, true, true},
                        Case{"maybe", true, false, true, true}, Case{"on", false, true, false, false}}) {
    SCOPED_TRACE(c.startup);
    config->SetStartup(c.startup);
    config->m_deviceConnected = c.deviceConnected;
    CTrayMenu* menu = Open();
    EXPECT_EQ(Option(menu, L"menu_option_auto_start")->IsSelected(), c.autoStart);
    EXPECT_EQ(Option(menu, L"menu_option_getword")->IsSelected(), c.getword);
    EXPECT_EQ(Option(menu, L"menu_option_getword")->IsEnabled(), c.getwordEnabled);
    EXPECT_EQ(Option(menu, L"menu_option_screentrans")->IsEnabled(), c.getwordEnabled);
    os::DestroyWindow(menu->GetHWND());
  }
  // Opening raised no option change.
  os::RunUntilIdle();
  EXPECT_TRUE(main_.switches.empty());
  config->m_deviceConnected = false;
}

TEST_F(TrayMenuTest, CommandItemsGoToTheMainWindowAndCloseTheMenu) {
  CTrayMenu* menu = Open();
  const HWND hwnd = menu->GetHWND();
  CControlUI* autoStart = Item(menu, L"menu_auto_start");
  // Not in the layout: an item carrying it does nothing.
  CButtonUI stray;
  stray.SetName(L"MENU_ITEM");
  stray.SetUserData(L"menu_auto_start");
  menu->GetPaintManager().SendNotify(&stray, DUI_MSGTYPE_CLICK);
  os::RunUntilIdle();
  EXPECT_TRUE(os::IsWindow(hwnd));
  EXPECT_TRUE(main_.commands.empty());
  EXPECT_EQ(autoStart, nullptr);

  menu->GetPaintManager().SendNotify(Item(menu, L"menu_exit"), DUI_MSGTYPE_CLICK);
  os::RunUntilIdle();
  ASSERT_EQ(main_.commands.size(), 1u);
  EXPECT_EQ(main_.commands[0].kind, 0);
  EXPECT_EQ(main_.commands[0].ItemName(), L"menu_exit");
  EXPECT_EQ(main_.commands[0].selected, 0);
  EXPECT_FALSE(os::IsWindow(hwnd));
}

TEST_F(TrayMenuTest, WordCaptureWritesTheSettingBeforeTellingOffAndAfterTellingOn) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceConnected = true;
  config->SetGetwordSwitch("off");
  // The main window's thread reads the setting when each notice arrives: a
  // thread of its own, so the notice is handled while the menu goes on.
  std::vector<std::string> seen;
  std::mutex seenMutex;
  std::atomic<bool> stop{false};
  std::atomic<HWND> other{nullptr};
  std::thread mainThread([&] {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [&](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_WORD_CAPTURE_SWITCH) {
        const ParamBlockPtr block = TakeParamBlock(wParam);
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(std::to_string(block->code) + ":" + config->GetGetwordSwitch());
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    other = os::CreateWindowW(params);
    while (!stop) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(1ms);
    }
    os::DestroyWindow(other);
  });
  while (other == nullptr) std::this_thread::sleep_for(1ms);
  CTrayMenu* menu = Open();
  // Hold the main thread's handling until each option has finished.
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    Option(menu, L"menu_option_getword")->Selected(true);
  }
  while (true) {
    std::lock_guard<std::mutex> lock(seenMutex);
    if (seen.size() == 1) break;
  }
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    Option(menu, L"menu_option_getword")->Selected(false);
  }
  while (true) {
    std::lock_guard<std::mutex> lock(seenMutex);
    if (seen.size() == 2) break;
  }
  stop = true;
  mainThread.join();
  // Both notices are handled after the option finished, so each sees the
  // setting as the option left it; the menu stays open.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:on", "2:off"}));
  EXPECT_TRUE(os::IsWindow(menu->GetHWND()));
  os::DestroyWindow(menu->GetHWND());
  config->m_deviceConnected = false;
}

TEST_F(TrayMenuTest, EscapeAndLeftCloseTheMenuOtherKeysDoNot) {
  for (unsigned key : {os::VK_LEFT, os::VK_ESCAPE}) {
    CTrayMenu* menu = Open();
    const HWND hwnd = menu->GetHWND();
    os::SendMessageW(hwnd, os::WM_KEYDOWN, os::VK_RIGHT, 0);
    os::RunUntilIdle();
    EXPECT_TRUE(os::IsWindow(hwnd));
    os::SendMessageW(hwnd, os::WM_KEYDOWN, key, 0);
    os::RunUntilIdle();
    EXPECT_FALSE(os::IsWindow(hwnd)) << key;
  }
}

// ---- overlays by their pixels ------------------------------------------------

class OverlayTest : public WindowManagerTest {
 protected:
  CArgbBitmap Render(WindowImplBase* window) { return RenderWindowImage(window->GetPaintManager()); }
  // The drawing overlay's sample timer, one tick.
  void Tick() { Advance(10ms); }
};

TEST_F(OverlayTest, DrawingKeepsItsStrokesUntilRecreatedAndPaintsThemInTheCurrentColour) {
  CAppConfig::Instance()->SetMarkColorHuabi(1);
  const std::uint32_t firstColour = static_cast<std::uint32_t>(CAppConfig::Instance()->GetMarkColorHuabi());
  CHuabiWnd* overlay = manager_.GetDrawingOverlay();
  manager_.ShowDrawingOverlay();
  EXPECT_TRUE(os::IsZoomed(overlay->GetHWND()));

  // Pen down and up without moving: one stroke of one point, nothing painted.
  os::SetCursorPos({100, 100});
  manager_.SetPenDown();
  Tick();
  manager_.SetPenUp();
  Tick();
  ASSERT_EQ(overlay->GetDrawPanel()->m_strokes.size(), 1u);
  EXPECT_EQ(Render(overlay).GetPixel(100, 100) >> 24, 0u);

  // A stroke from (100, 200) to (300, 200) in red.
  os::SetCursorPos({100, 200});
  manager_.SetPenDown();
  Tick();
  os::SetCursorPos({300, 200});
  Tick();
  Tick();  // a still cursor adds nothing
  manager_.SetPenUp();
  Tick();
  EXPECT_EQ(overlay->GetDrawPanel()->m_strokes.back().size(), 2u);
  EXPECT_EQ(Render(overlay).GetPixel(200, 200), firstColour);

  // A new colour shows on the old stroke once the next stroke begins.
  CAppConfig::Instance()->SetMarkColorHuabi(100);
  const std::uint32_t newColour = static_cast<std::uint32_t>(CAppConfig::Instance()->GetMarkColorHuabi());
  ASSERT_NE(newColour, firstColour);
  manager_.SetPenDown();
  Tick();
  manager_.SetPenUp();
  EXPECT_EQ(Render(overlay).GetPixel(200, 200), newColour);

  // Hiding and showing keeps the drawing; recreating erases it.
  manager_.HideDrawingOverlay();
  manager_.ShowDrawingOverlay();
  EXPECT_EQ(Render(overlay).GetPixel(200, 200), newColour);
  manager_.RecreateDrawingOverlay();
  os::RunUntilIdle();
  CHuabiWnd* fresh = manager_.GetDrawingOverlay();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->GetDrawPanel()->m_strokes.empty());
  EXPECT_FALSE(fresh->m_penDown);
  EXPECT_FALSE(os::IsWindowVisible(fresh->GetHWND()));
  CAppConfig::Instance()->SetMarkColorHuabi(0);
}

TEST_F(OverlayTest, ClicksPassThroughWhileThePenIsUpAndReachTheOverlayAfterItMoved) {
  os::WindowCreateParams params;
  params.className = L"Application";
  params.style = os::WS_POPUP | os::WS_VISIBLE;
  params.width = kScreenWidth;
  params.height = kScreenHeight;
  params.x = 0;
  params.y = 0;
  params.proc = os::DefWindowProcW;
  const HWND application = os::CreateWindowW(params);
  CHuabiWnd* overlay = manager_.GetDrawingOverlay();
  manager_.ShowDrawingOverlay();
  Tick();
  EXPECT_EQ(os::WindowFromPoint({50, 50}), application);
  os::SetCursorPos({50, 50});
  manager_.SetPenDown();
  Tick();
  EXPECT_EQ(os::WindowFromPoint({50, 50}), application);  // not moved yet
  os::SetCursorPos({60, 50});
  Tick();
  EXPECT_EQ(os::WindowFromPoint({60, 50}), overlay->GetHWND());
  manager_.SetPenUp();
  Tick();
  EXPECT_EQ(os::WindowFromPoint({60, 50}), application);
  os::DestroyWindow(application);
}

TEST_F(OverlayTest, MagnifierSourceRectangleIsHeldToTheScreen) {
  struct Case {
    int x, y;
    CDuiRect source;
  };
  const int w = kScreenWidth;
  const int h = kScreenHeight;
  for (const Case& c : {Case{5, 5, {0, 0, 200, 200}}, Case{300, 200, {200, 100, 400, 300}},
                        Case{w - 1, 10, {w - 101, 0, w + 99, 200}}, Case{w + 500, h + 500, {w, h, w + 200, h + 200}}}) {
    EXPECT_EQ(CImageWnd::SourceRect(c.x, c.y, w, h), c.source) << c.x << "," << c.y;
  }
}

using testsupport::PatternScreen;

TEST_F(OverlayTest, MagnifierStretchesTheFrozenScreenByItsSize) {
  PatternScreen screen(os::GetInProcessWindowServer());
  testsupport::Installed<os::IWindowServer> guard(os::InstallWindowServer, &screen);
  CImageWnd* magnifier = manager_.GetMagnifier();
  struct Case {
    int size;
    int scaleNum, scaleDen;  // window pixels per screen pixel
  };
  for (const Case& c : {Case{400, 2, 1}, Case{100, 1, 2}}) {
    SCOPED_TRACE(c.size);
    CAppConfig::Instance()->SetMarkSizeFangdajing(c.size);
    manager_.MoveMagnifier(300, 200);
    const os::Rect rect = os::GetWindowRect(magnifier->GetHWND());
    EXPECT_EQ(rect.Width(), c.size);
    EXPECT_EQ(rect.left, 300 - (c.size + 2) / 2);
    const CArgbBitmap image = Render(magnifier);
    // The centre shows the cursor's pixel; a point off the centre is scaled.
    const int centre = c.size / 2;
    EXPECT_EQ(image.GetPixel(centre, centre), PatternScreen::At(300, 200));
    EXPECT_EQ(image.GetPixel(centre + 20, centre), PatternScreen::At(300 + 20 * c.scaleDen / c.scaleNum, 200));
    // The corners lie outside the circle.
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    manager_.HideMagnifier();
    EXPECT_EQ(magnifier->GetSnapshot(), nullptr);
  }
}

TEST_F(OverlayTest, MagnifierAtTheRightEdgeNeverReadsPastTheSnapshot) {
  PatternScreen screen(os::GetInProcessWindowServer());
  testsupport::Installed<os::IWindowServer> guard(os::InstallWindowServer, &screen);
  CAppConfig::Instance()->SetMarkSizeFangdajing(200);
  manager_.MoveMagnifier(kScreenWidth - 1, 240);
  const CArgbBitmap image = Render(manager_.GetMagnifier());
  // Left of the centre: the screen at its scale; right of the edge: nothing.
  EXPECT_EQ(image.GetPixel(100, 100), PatternScreen::At(kScreenWidth - 1, 240));
  EXPECT_EQ(image.GetPixel(150, 100) >> 24, 0u);
  // The copy stays frozen while it moves.
  const CArgbBitmap* before = manager_.GetMagnifier()->GetSnapshot().get();
  manager_.MoveMagnifier(kScreenWidth / 2, 240);
  EXPECT_EQ(manager_.GetMagnifier()->GetSnapshot().get(), before);
}

TEST_F(OverlayTest, LaserDotHidesTheCursorOnceAndRestoresIt) {
  const int count = os::GetCursorDisplayCount();
  manager_.MoveLaserPointer(100, 100);
  manager_.MoveLaserPointer(110, 100);
  EXPECT_EQ(os::GetCursorDisplayCount(), count - 1);
  const HWND dot = manager_.GetLaserWnd()->GetHWND();
  EXPECT_EQ(os::GetWindowRect(dot), (os::Rect{100, 90, 120, 110}));
  const CArgbBitmap image = Render(manager_.GetLaserWnd());
  EXPECT_EQ(image.GetPixel(10, 10), static_cast<std::uint32_t>(CAppConfig::Instance()->GetMarkColorShuma()));
  EXPECT_EQ(image.GetPixel(0, 0), 0u);
  // Asked to close, it only hides and stops its follow timer.
  os::SetTimer(main_.window, 1234, 10);
  os::SendMessageW(dot, os::WM_CLOSE, 0, 0);
  EXPECT_TRUE(os::IsWindow(dot));
  EXPECT_FALSE(os::IsWindowVisible(dot));
  EXPECT_FALSE(os::KillTimer(main_.window, 1234));
  EXPECT_EQ(os::GetCursorDisplayCount(), count);
  EXPECT_EQ(os::GetCursor(), os::IDC_ARROW);
  manager_.HideLaserPointer();
  EXPECT_EQ(os::GetCursorDisplayCount(), count);
}

TEST_F(OverlayTest, SpotlightDarkensAllButACircleWithItsLight) {
  struct Case {
    int light;
    int opacity;
  };
  for (const Case& c : {Case{100, 155}, Case{255, 0}}) {
    CAppConfig::Instance()->SetMarkLight(c.light);
    manager_.MoveSpotlight(320, 240);
    const HWND spot = manager_.GetSpotlight()->GetHWND();
    EXPECT_EQ(os::GetWindowOpacity(spot), c.opacity);
    const os::WindowRegion region = os::GetWindowRegion(spot);
    EXPECT_EQ(region.kind, os::WindowRegion::Kind::RectangleMinusEllipse);
    EXPECT_EQ(region.outer, (os::Rect{0, 0, kScreenWidth, kScreenHeight}));
    EXPECT_EQ(region.ellipse, (os::Rect{270, 190, 370, 290}));
    const CArgbBitmap image = Render(manager_.GetSpotlight());
    EXPECT_EQ(image.GetPixel(10, 10), static_cast<std::uint32_t>(c.opacity) << 24);
    EXPECT_EQ(image.GetPixel(320, 240), 0u);  // the hole
  }
  manager_.HideSpotlight();
  EXPECT_FALSE(os::IsWindowVisible(manager_.GetSpotlight()->GetHWND()));
}

TEST_F(OverlayTest, SearchIconFadesInTwentySixTicksAndStaysUnderThePointer) {
  CIconWnd* icon = manager_.GetIconWnd();
  const HWND hwnd = icon->GetHWND();
  os::SetCursorPos({600, 400});
  manager_.ShowSearchIcon(nullptr, 100, 100, CDuiString(L"word"));
  EXPECT_TRUE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(os::GetWindowRect(hwnd).left, 103);
  Advance(300ms);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 255);
  for (int tick = 1; tick <= 25; ++tick) Advance(100ms);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 5);
  Advance(100ms);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 0);
  Advance(1000ms);
  EXPECT_EQ(icon->m_opacity, 0);

  // Entering the button: opaque, no fade; leaving restarts the wait.
  TNotifyUI enter;
  enter.sType = DUI_MSGTYPE_MOUSEENTER;
  enter.pSender = icon->GetPaintManager().FindControl(L"btn_search");
  icon->Notify(enter);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 255);
  Advance(1000ms);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 255);
  TNotifyUI leave = enter;
  leave.sType = DUI_MSGTYPE_MOUSELEAVE;
  icon->Notify(leave);
  Advance(300ms);
  Advance(100ms);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 245);

  // Deactivated with the cursor over it: it stays; outside: hidden, opaque.
  const os::Rect rect = os::GetWindowRect(hwnd);
  os::SetCursorPos({rect.left + 1, rect.top + 1});
  os::SendMessageW(hwnd, os::WM_NCACTIVATE, 0, 0);
  EXPECT_TRUE(os::IsWindowVisible(hwnd));
  os::SetCursorPos({600, 400});
  os::SendMessageW(hwnd, os::WM_NCACTIVATE, 0, 0);
  EXPECT_FALSE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(icon->m_opacity, 255);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 255);
}

TEST_F(OverlayTest, PenAnimationResumesAfterTheFrameItStoppedAt) {
  CPenWnd* pen = manager_.GetPenWnd();
  testsupport::ForeignTextField field(testsupport::ForeignTextField::Threading::CallerThread);
  field.Activate();
  manager_.ShowPenAtCaret();
  ASSERT_TRUE(os::IsWindowVisible(pen->GetHWND()));
  EXPECT_EQ(os::GetWindowRect(pen->GetHWND()).Width(), 800);
  for (int i = 0; i < 60; ++i) Advance(50ms);
  EXPECT_EQ(pen->m_frame, 60);
  manager_.StopPenAnimation();
  EXPECT_FALSE(os::IsWindowVisible(pen->GetHWND()));
  Advance(500ms);
  EXPECT_EQ(pen->m_frame, 60);
  manager_.ShowPenAtCaret();
  Advance(50ms);
  EXPECT_EQ(pen->m_frame, 61);
  EXPECT_EQ(pen->GetPaintManager().FindControl(L"ani_image")->GetBkImage(), L"ani/pen/00061.png");
  // 125 frames, then round again.
  for (int i = 0; i < 64; ++i) Advance(50ms);
  EXPECT_EQ(pen->m_frame, 0);
  manager_.StopPenAnimation();
}

}  // namespace
