#include "app/main_wnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "config/app_config.h"
#include "os/window_server.h"
#include "os/paths.h"
#include "os/input.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace {

using apptest::MainWindowTest;
using apptest::SettingsRecorder;

// The hot keys asked for so far in the process: those whose atom exists
// (atoms live as long as the session).
std::vector<std::wstring> HotKeysAsked() {
  std::vector<std::wstring> names;
  for (const wchar_t* name : {L"scrtrans", L"input", L"trans", L"search"}) {
    if (os::GlobalFindAtomW(std::wstring(L"TalvexHotKey_") + name) != 0) names.push_back(name);
  }
  return names;
}

TEST_F(MainWindowTest, IsTheHiddenTargetOfTheProgramsMessages) {
  const HWND hwnd = CreateMainWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(os::FindWindowW(kMainWindowClass, kMainWindowTitle), hwnd);
  EXPECT_FALSE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(CWindowManager::GetInstance()->GetMainWindow(), hwnd);
  EXPECT_EQ(CAppConfig::Instance()->m_voiceIdle, 1);
  EXPECT_EQ(CAppConfig::Instance()->m_penKeyCount, 2);
  EXPECT_EQ(CAppConfig::Instance()->m_modeCycleIndex, 1);
}

TEST_F(MainWindowTest, LoadsTheLanguageFileOfTheDisplayLanguage) {
  struct Case {
    std::string display;
    const wchar_t* name;
    const wchar_t* file;  // null: no language file
  };
  const Case cases[] = {
      {"JA_JP", L"jp", L"lan_jp.xml"},       {"EN_US", L"en", L"lan_en.xml"},
      {"ZH_TW", L"cht", L"lan_cht.xml"},     {"ZH_CN", L"cn_zh", L"lan_cn.xml"},
      {"VI_VN", L"vi_vn", L"lan_vi.xml"},    {"RU_RU", L"ru_ru", L"lan_ru.xml"},
      {"KO_KR", L"ko_kr", L"lan_ko.xml"},    {"ID_ID", L"id_id", L"lan_id.xml"},
      {"TR_TR", L"tr_tr", L"lan_tr.xml"},    {"FR_Fr", L"", nullptr},
      {"en_us", L"", nullptr},
  };
  CResourceManager* resources = CResourceManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    resources->ResetTextMap();
    resources->SetLanguage(L"");
    CAppConfig::Instance()->SetDisplayLanguage(c.display);
    const HWND hwnd = CreateMainWindow();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(resources->GetLanguage().str(), c.name);
    const std::optional<CDuiString> marker = resources->FindText(apptest::kLanguageMarkerId);
    if (c.file == nullptr) {
      EXPECT_FALSE(marker.has_value());
    } else {
      ASSERT_TRUE(marker.has_value());
      EXPECT_EQ(marker->str(), c.file);
    }
    // Without a language file every window is still there.
    EXPECT_EQ(CWindowManager::GetInstance()->GetMainWindow(), hwnd);
    EXPECT_NE(FindSettingsWindow(), nullptr);
    CloseMainWindow();
  }
}

TEST_F(MainWindowTest, TrayIconShowsTheConnectionState) {
  WriteSettings("[channel]\nchannel=talvex_edu\n");
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected);
    CAppConfig::Instance()->m_deviceConnected = connected;
    const HWND hwnd = CreateMainWindow();
    const CTrayIcon& icon = main_->GetTrayIcon();
    EXPECT_TRUE(icon.IsVisible());
    EXPECT_EQ(icon.GetRecvHwnd(), hwnd);
    EXPECT_EQ(icon.GetMessageId(), UM_TRAY_ICON);
    EXPECT_EQ(icon.GetIconId(), connected ? 101u : 102u);
    EXPECT_EQ(icon.GetTooltipText().str(), connected ? L"talvex_edu" : L"device disconnect");
    CloseMainWindow();
  }
}

TEST_F(MainWindowTest, ScreenTranslationHotKeyOnlyWhenItsSwitchIsOn) {
  struct Case {
    std::string screenSwitch;
    std::vector<std::wstring> hotKeys;
  };
  const Case cases[] = {
      // Atoms stay once added, so "on" comes last.
      {"off", {L"input", L"trans", L"search"}},
      {"ON", {L"input", L"trans", L"search"}},
      {"on", {L"scrtrans", L"input", L"trans", L"search"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenSwitch);
    CAppConfig::Instance()->SetScreenSwitch(c.screenSwitch);
    CreateMainWindow();
    EXPECT_EQ(HotKeysAsked(), c.hotKeys);
    CloseMainWindow();
  }
}

TEST_F(MainWindowTest, ChoosesTheSpeechEngineByTheRecognitionEngineSetting) {
  struct Case {
    std::string engine;
    int kind;  // 0 the PC-microphone engine, 1 the dictation engine
  };
  for (const Case& c : {Case{"talvex_local_mic", 0}, Case{"xf", 1}, Case{"", 1}, Case{"talvex", 1}}) {
    SCOPED_TRACE(c.engine);
    CAppConfig::Instance()->SetRecognitionEngine(c.engine);
    CMainWnd window;
    const std::shared_ptr<ISpeechRecognizerEngine> engine = window.GetRecognizer();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetEngineKind(), c.kind);
  }
}

TEST_F(MainWindowTest, SettingsWindowIsCreatedOnceAndHidden) {
  CreateMainWindow();
  CSetWnd* first = GetSettingsWindow(nullptr);
  CSetWnd* second = GetSettingsWindow(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountWindowsOfClass(kSettingsWindowClass), 1);
  EXPECT_FALSE(os::IsWindowVisible(first->GetHWND()));
  EXPECT_EQ(os::GetWindowTextW(first->GetHWND()), L"NorbrookMouse");
}

TEST_F(MainWindowTest, ShowingTheSettingsWindowCreatesItShownWhenThereIsNone) {
  ShowSettingsWindow(nullptr, L"tab_pen");
  const HWND settings = FindSettingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(os::IsWindowVisible(settings));
  ShowSettingsWindow(nullptr, L"");
  EXPECT_EQ(CountWindowsOfClass(kSettingsWindowClass), 1);
}

TEST_F(MainWindowTest, ShowingTheSettingsWindowSelectsTheTabOnlyWhenNamed) {
  CreateMainWindow();
  SettingsRecorder settings;
  os::ShowWindow(settings.window, os::SW_MINIMIZE);

  ShowSettingsWindow(nullptr, L"");
  EXPECT_TRUE(os::IsWindowVisible(settings.window));
  EXPECT_FALSE(os::IsIconic(settings.window));
  EXPECT_EQ(os::GetForegroundWindow(), settings.window);
  EXPECT_TRUE(settings.tabs.empty());

  ShowSettingsWindow(nullptr, L"tab_pen");
  EXPECT_EQ(settings.tabs, std::vector<std::wstring>{L"tab_pen"});
}

TEST_F(MainWindowTest, TrayClickOpensTheSettingsTabOfTheMouseType) {
  struct Case {
    std::string mouseType;
    const wchar_t* tab;
  };
  CreateMainWindow();
  for (const Case& c : {Case{"202", L"tab_pen"}, Case{"209", L"tab_jichu"}, Case{"", L"tab_jichu"}}) {
    SCOPED_TRACE(c.mouseType);
    CAppConfig::Instance()->SetMouseType(c.mouseType);
    SettingsRecorder settings;
    // What a second program instance sends.
    os::PostMessageW(main_->GetHWND(), UM_TRAY_ICON, 0, os::WM_LBUTTONUP);
    os::RunUntilIdle();
    EXPECT_TRUE(os::IsWindowVisible(settings.window));
    EXPECT_EQ(settings.tabs, std::vector<std::wstring>{c.tab});
  }
}

TEST_F(MainWindowTest, TrayClickShowsTheRealSettingsWindow) {
  const HWND hwnd = CreateMainWindow();
  const HWND settings = FindSettingsWindow();
  ASSERT_NE(settings, nullptr);
  ASSERT_FALSE(os::IsWindowVisible(settings));
  ASSERT_TRUE(main_->GetTrayIcon().SimulateClick(os::WM_LBUTTONUP));
  os::RunUntilIdle();
  EXPECT_TRUE(os::IsWindowVisible(settings));
  EXPECT_TRUE(os::IsWindow(hwnd));
}

TEST_F(MainWindowTest, RightClickOpensATrayMenuAboveTheCursorInsideTheScreen) {
  os::GetInProcessWindowServer().SetScreenSize(1920, 1080);
  CreateMainWindow();
  struct Case {
    os::Point cursor;
    os::Point menu;
  };
  std::vector<HWND> menus;
  for (const Case& c : {Case{{1900, 1050}, {1920 - 210 - 20, 1050 - 294}}, Case{{500, 1000}, {480, 706}}}) {
    os::SetCursorPos(c.cursor);
    ASSERT_TRUE(main_->GetTrayIcon().SimulateClick(os::WM_RBUTTONUP));
    os::RunUntilIdle();
    const HWND menu = os::GetForegroundWindow();
    ASSERT_NE(menu, nullptr);
    menus.push_back(menu);
    EXPECT_EQ(os::GetClassNameW(menu), L"TrayMenu");
    EXPECT_EQ(os::GetWindowTextW(menu), L"traymenu");
    EXPECT_EQ(os::GetParent(menu), main_->GetHWND());
    EXPECT_TRUE(os::IsWindowVisible(menu));
    EXPECT_TRUE(os::IsTopmost(menu));
    EXPECT_EQ(os::GetWindowRect(menu).left, c.menu.x);
    EXPECT_EQ(os::GetWindowRect(menu).top, c.menu.y);
  }
  // Every click opens a menu of its own; the first closed when the second
  // took the focus.
  EXPECT_NE(menus[0], menus[1]);
  EXPECT_EQ(CountWindowsOfClass(L"TrayMenu"), 1);
}

TEST(MouseModel209, OnlyThatExactType) {
  testsupport::ScopedProgramFolders folders;
  struct Case {
    std::string mouseType;
    bool is209;
  };
  for (const Case& c : {Case{"", false}, Case{"209", true}, Case{"2090", false}, Case{"50", false}}) {
    SCOPED_TRACE(c.mouseType);
    CAppConfig::Instance()->SetMouseType(c.mouseType);
    EXPECT_EQ(IsMouseModel209(), c.is209);
  }
}

TEST_F(MainWindowTest, EveryBlockReceivedIsFreedWhateverItsCase) {
  const HWND hwnd = CreateMainWindow();
  // Codes no case acts on, so only the ownership rule is at work; a block
  // left behind fails the sanitizer's leak check.
  EXPECT_TRUE(PostParamBlock(hwnd, UM_VOICE_KEY_DOWN, 0));
  EXPECT_TRUE(PostParamBlock(hwnd, UM_SHOW_TIP_TEXT, 5));
  EXPECT_TRUE(PostParamBlock(hwnd, UM_DEVICE_STATE, 99));
  EXPECT_TRUE(PostParamBlock(hwnd, UM_RECOGNITION_LANGUAGE_CHANGED, 0));
  EXPECT_TRUE(PostParamBlock(hwnd, UM_WORD_CAPTURE_SWITCH, 2));
  EXPECT_TRUE(PostParamBlock(hwnd, UM_SCREEN_TRANS_SWITCH, 1));
  TrayMenuCommandPtr command(new TrayMenuCommand());
  command->kind = 1;
  command->SetItemName(L"menu_unknown");
  EXPECT_TRUE(PostTrayMenuCommand(hwnd, std::move(command)));
  auto* result = new RecognitionResultBlock();
  EXPECT_TRUE(os::PostMessageW(hwnd, UM_ENGINE_RESULT, reinterpret_cast<os::Wparam>(result), 0,
                               [result] { delete result; }));
  EXPECT_GT(os::RunUntilIdle(), 0);
  EXPECT_TRUE(os::IsWindow(hwnd));
}

TEST_F(MainWindowTest, TheNetworkTipReachesTheUserInTheUiLanguageNotAsItsId) {
  for (const char* layout : {"tipMsg.xml", "GeneralMsg.xml"}) {
    std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / layout, skin_ / layout);
  }
  testsupport::WriteFileBytes(
      skin_ / "lan_en.xml",
      "<Language><Text id=\"id_software_tip_network_error_text\" value=\"No network here\"/></Language>");
  CAppConfig::Instance()->SetDisplayLanguage("EN_US");
  const HWND hwnd = CreateMainWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(PostParamBlock(hwnd, UM_SHOW_TIP_TEXT, 4));
  os::RunUntilIdle();
  const HWND tip = os::FindWindowW(L"TipMsgWnd", L"tipMsgWnd");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(os::IsWindowVisible(tip));
  CControlUI* text = nullptr;
  CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& pm) {
    if (pm.GetPaintWindow() == tip) text = pm.FindControl(L"MessageText");
  });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), L"No network here");
}

TEST_F(MainWindowTest, SwitchesReachTheSettingsWindowWithTheirCode) {
  const HWND hwnd = CreateMainWindow();
  // Without a device the settings window's first filling turns word capture
  // and screen translation off through here; that round trip ends first.
  os::RunUntilIdle();
  SettingsRecorder settings;
  PostParamBlock(hwnd, UM_WORD_CAPTURE_SWITCH, 7);
  PostParamBlock(hwnd, UM_SCREEN_TRANS_SWITCH, 2);
  PostParamBlock(hwnd, UM_SCREEN_TRANS_SWITCH, 1);
  os::RunUntilIdle();
  const std::vector<std::pair<unsigned, int>> expected = {
      {UM_WORD_CAPTURE_SWITCH, 7}, {UM_SCREEN_TRANS_SWITCH, 2}, {UM_SCREEN_TRANS_SWITCH, 1}};
  EXPECT_EQ(settings.blocks, expected);
}

TEST_F(MainWindowTest, RestartRequestSetsTheRelaunchFlagAndEndsTheMessageLoop) {
  const HWND hwnd = CreateMainWindow();
  ASSERT_FALSE(CWindowManager::GetInstance()->IsRelaunchSet());
  ASSERT_TRUE(os::PostMessageW(hwnd, UM_RESTART_APP, 0, 0));
  EXPECT_EQ(os::RunMessageLoop(), 0);
  EXPECT_FALSE(os::IsWindow(hwnd));
  EXPECT_TRUE(CWindowManager::GetInstance()->IsRelaunchSet());
  EXPECT_FALSE(main_->GetTrayIcon().IsVisible());
}

TEST_F(MainWindowTest, CloseButtonEndsTheProgramWithoutRelaunch) {
  const HWND hwnd = CreateMainWindow();
  CControlUI* close = main_->GetPaintManager().FindControl(L"closebtn");
  ASSERT_NE(close, nullptr);
  main_->GetPaintManager().SendNotify(close, DUI_MSGTYPE_CLICK);
  EXPECT_FALSE(os::IsWindow(hwnd));
  EXPECT_EQ(os::RunMessageLoop(), 0);
  EXPECT_FALSE(CWindowManager::GetInstance()->IsRelaunchSet());
}

TEST_F(MainWindowTest, MenuButtonReplacesItsContextMenu) {
  CreateMainWindow();
  CControlUI* menuButton = main_->GetPaintManager().FindControl(L"menubtn");
  ASSERT_NE(menuButton, nullptr);
  os::SetCursorPos({300, 200});
  main_->GetPaintManager().SendNotify(menuButton, DUI_MSGTYPE_CLICK);
  main_->GetPaintManager().SendNotify(menuButton, DUI_MSGTYPE_CLICK);
  EXPECT_EQ(CountWindowsOfClass(L"MenuWnd"), 1);
  const HWND menu = os::FindWindowW(L"MenuWnd", nullptr);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(os::GetWindowRect(menu).left, 300);
  EXPECT_EQ(os::GetWindowRect(menu).top, 200);
  // Deleting the main window closes it.
  CloseMainWindow();
  EXPECT_FALSE(os::IsWindow(menu));
}

TEST(UiLanguageFiles, EveryFileOfTheSkinLoadsWithItsTexts) {
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
  CResourceManager* resources = CResourceManager::GetInstance();
  for (const std::string& file : apptest::UiLanguageFiles()) {
    SCOPED_TRACE(file);
    resources->ResetTextMap();
    const std::wstring name(file.begin(), file.end());
    ASSERT_TRUE(resources->LoadLanguage(name.c_str()));
    EXPECT_FALSE(resources->GetText(L"id_software_tip_network_error_text").IsEmpty());
    EXPECT_FALSE(resources->GetText(L"id_software_common_is_ok_text").IsEmpty());
  }
}

}  // namespace
