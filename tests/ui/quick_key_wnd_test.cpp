// The hot-key editor driven through the input stream: keys go to the
// foreground window as the keyboard would send them, the buttons are clicked
// with the mouse, and custom.ini is read back from its file.
#include "ui/quick_key_wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "os/ini_file.h"
#include "os/input.h"
#include "os/paths.h"
#include "settings_fixture.h"
#include "ui/set_wnd.h"
#include "ui/settings_hot_keys.h"
#include "support/installed.h"
#include "uilib/paint_manager.h"

namespace {

using uitest::SettingsTest;

constexpr wchar_t kNoKey[] = L"无";

// What the test does while the editor is open: key presses (modifiers held
// around the key) and the closing action.
struct Press {
  std::vector<unsigned> held;
  unsigned vk;
  std::wstring label;  // "label_text" once the press is handled
};

class QuickKeyTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    os::WindowCreateParams params;
    params.className = L"QuickKeyOwner";
    params.style = os::WS_POPUP | os::WS_VISIBLE;
    owner_ = os::CreateWindowW(params);
  }

  static CPaintManagerUI* EditorPaintManager() {
    const HWND editor = os::FindWindowW(L"QuickKeyWnd", nullptr);
    CPaintManagerUI* found = nullptr;
    CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& pm) {
      if (pm.GetPaintWindow() == editor && editor != nullptr) found = &pm;
    });
    return found;
  }

  static std::wstring Label() {
    CPaintManagerUI* pm = EditorPaintManager();
    CControlUI* label = pm != nullptr ? pm->FindControl(L"label_text") : nullptr;
    return label != nullptr ? label->GetText().str() : L"<no editor>";
  }

  static void Key(unsigned vk, bool down) {
    os::KeybdEvent(vk, 0, down ? 0 : os::KEYEVENTF_KEYUP);
    os::RunUntilIdle();
  }

  // A left click in the middle of the named control of the editor.
  static void ClickEditor(const wchar_t* name) {
    CPaintManagerUI* pm = EditorPaintManager();
    CControlUI* control = pm != nullptr ? pm->FindControl(name) : nullptr;
    ASSERT_NE(control, nullptr) << "no " << testing::PrintToString(std::wstring(name));
    const CDuiRect pos = control->GetPos();
    const os::Lparam at = static_cast<os::Lparam>(((pos.left + pos.right) / 2) | (((pos.top + pos.bottom) / 2) << 16));
    os::SendMessageW(pm->GetPaintWindow(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, at);
    os::SendMessageW(pm->GetPaintWindow(), os::WM_LBUTTONUP, 0, at);
  }

  // Opens the editor for name, makes the presses (checking the label after
  // each), then closes it with closing: a control name, or "" for Escape.
  // open opens the editor (by default for name over the test's owner).
  UINT Edit(const wchar_t* name, const std::wstring& openingLabel, const std::vector<Press>& presses,
            const wchar_t* closing, const std::function<UINT()>& open = {}) {
    const bool queued = os::PostThreadTask(std::this_thread::get_id(), [&] {
      // The stand-in's show does not activate: the user brings the editor to
      // the front, so the keyboard reaches it.
      os::SetForegroundWindow(os::FindWindowW(L"QuickKeyWnd", nullptr));
      EXPECT_EQ(Label(), openingLabel);
      for (const Press& press : presses) {
        for (unsigned held : press.held) Key(held, true);
        Key(press.vk, true);
        Key(press.vk, false);
        for (auto it = press.held.rbegin(); it != press.held.rend(); ++it) Key(*it, false);
        EXPECT_EQ(Label(), press.label) << "after key " << press.vk;
      }
      if (*closing == L'\0') {
        Key(os::VK_ESCAPE, true);
        Key(os::VK_ESCAPE, false);
      } else {
        ClickEditor(closing);
      }
    });
    EXPECT_TRUE(queued);
    return open ? open() : CSetWnd::OpenQuickKeyWnd(owner_, name);
  }

  static std::wstring Stored(const std::wstring& section) {
    const std::wstring ini = os::ProgramFileForWriting("custom.ini").wstring();
    return os::IniReadString(ini, section, L"language", L"<absent>", 260);
  }

  HWND owner_ = nullptr;
};

TEST_F(QuickKeyTest, CapturesTheCombinationAndStoresItOnConfirmationOnly) {
  constexpr unsigned kCtrl = os::VK_CONTROL;
  constexpr unsigned kShift = os::VK_SHIFT;
  constexpr unsigned kAlt = os::VK_MENU;
  struct Case {
    const char* what;
    std::vector<Press> presses;
    const wchar_t* closing;
    UINT result;
    // The three sections afterwards: modifiers, key, text.
    std::wstring ctrlkey, key, quickkey;
  };
  const Case cases[] = {
      {"Ctrl alone is no key, then Ctrl held with A",
       {{{}, kCtrl, kNoKey}, {{kCtrl}, 'A', L"Ctrl+A"}},
       L"confirm_btn",
       1,
       L"1",
       L"65",
       L"Ctrl+A"},
      {"F5 alone has no plus in front", {{{}, os::VK_F1 + 4, L"F5"}}, L"confirm_btn", 1, L"0", L"116", L"F5"},
      {"Tab clears the key and keeps the last modifiers",
       {{{kCtrl, kShift}, 'S', L"Ctrl+Shift+S"}, {{}, os::VK_TAB, kNoKey}},
       L"confirm_btn",
       1,
       L"3",
       L"0",
       kNoKey},
      {"Alt without Ctrl and F10 never reach the editor",
       {{{}, 'Q', L"Q"}, {{kAlt}, 'W', L"Q"}, {{}, os::VK_F10, L"Q"}},
       L"confirm_btn",
       1,
       L"0",
       L"81",
       L"Q"},
      {"Alt is taken together with Ctrl",
       {{{kCtrl, kAlt}, os::VK_UP, L"Ctrl+Alt+Up"}},
       L"confirm_btn",
       1,
       L"5",
       L"38",
       L"Ctrl+Alt+Up"},
      {"Escape stores nothing", {{{}, os::VK_F1 + 4, L"F5"}}, L"", 2, L"<absent>", L"<absent>", L"<absent>"},
      {"cancel stores nothing", {{{kCtrl}, 'A', L"Ctrl+A"}}, L"cancel_btn", 2, L"<absent>", L"<absent>", L"<absent>"},
      {"the close button stores nothing", {{{kCtrl}, 'A', L"Ctrl+A"}}, L"closebtn", 2, L"<absent>", L"<absent>",
       L"<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(os::ProgramFileForWriting("custom.ini"));
    EXPECT_EQ(Edit(L"trans", kNoKey, c.presses, c.closing), c.result);
    EXPECT_EQ(Stored(L"ctrlkey_trans"), c.ctrlkey);
    EXPECT_EQ(Stored(L"key_trans"), c.key);
    EXPECT_EQ(Stored(L"quickkey_trans"), c.quickkey);
    EXPECT_EQ(os::FindWindowW(L"QuickKeyWnd", nullptr), nullptr);
  }
}

TEST_F(QuickKeyTest, ConfirmingAtOnceStoresBackWhatWasRead) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetKeyLanguage(3, os::VK_DELETE, L"search");
  config->SetQuickKeyLanguage(L"stale", L"search");
  EXPECT_EQ(Edit(L"search", L"Ctrl+Shift+Delete", {}, L"confirm_btn"), 1u);
  EXPECT_EQ(Stored(L"ctrlkey_search"), L"3");
  EXPECT_EQ(Stored(L"key_search"), L"46");
  EXPECT_EQ(Stored(L"quickkey_search"), L"Ctrl+Shift+Delete");
}

TEST_F(QuickKeyTest, AHotKeyLabelShowsAndRegistersTheConfirmedKeyOnly) {
  uitest::RecordingHotKeys hotKeys;
  testsupport::Installed<ISettingsHotKeys> installed{InstallSettingsHotKeys, &hotKeys};
  CAppConfig::Instance()->SetKeyLanguage(1, 'G', L"input");
  CAppConfig::Instance()->SetQuickKeyLanguage(L"Ctrl+G", L"input");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  CControlUI* label = settings->GetPaintManager().FindControl(L"input_hotkey");
  ASSERT_NE(label, nullptr);
  const auto click = [&] {
    settings->GetPaintManager().SendNotify(label, DUI_MSGTYPE_CLICK);
    return 0u;
  };

  Edit(L"input", L"Ctrl+G", {{{os::VK_SHIFT}, 'K', L"Shift+K"}}, L"cancel_btn", click);
  EXPECT_EQ(label->GetText(), L"Ctrl+G");
  EXPECT_TRUE(hotKeys.calls.empty());

  Edit(L"input", L"Ctrl+G", {{{os::VK_SHIFT}, 'K', L"Shift+K"}}, L"confirm_btn", click);
  EXPECT_EQ(label->GetText(), L"Shift+K");
  EXPECT_EQ(hotKeys.calls, std::vector<std::wstring>{L"+input"});
  EXPECT_EQ(Stored(L"key_input"), L"75");
}

TEST(QuickKeyNames, TheNavigationKeysHaveTheirOwnNamesNotTheKeypads) {
  struct Case {
    unsigned vk;
    const wchar_t* name;
  };
  const Case cases[] = {
      {os::VK_UP, L"Up"},           {os::VK_NUMPAD0 + 8, L"Num 8"}, {os::VK_LEFT, L"Left"},
      {os::VK_RIGHT, L"Right"},     {os::VK_DOWN, L"Down"},         {os::VK_INSERT, L"Insert"},
      {os::VK_NUMPAD0, L"Num 0"},   {os::VK_DELETE, L"Delete"},     {os::VK_HOME, L"Home"},
      {os::VK_PRIOR, L"Page Up"},   {os::VK_NEXT, L"Page Down"},    {os::VK_END, L"End"},
      {os::VK_SPACE, L"Space"},     {'A', L"A"},                    {'7', L"7"},
      {os::VK_F1 + 4, L"F5"},       {os::VK_F12, L"F12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQuickKeyWnd::GetKeyName(static_cast<int>(c.vk), false).str(), c.name) << c.vk;
  }
}

}  // namespace
