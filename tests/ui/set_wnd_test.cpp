#include "ui/set_wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/temp_folder.h"
#include "ui/set_controls.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"

namespace {

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

using SetWndTest = uitest::SettingsTest;

TEST_F(SetWndTest, IsAWindowOfItsWellKnownClass) {
  ASSERT_NE(CreateSettings(), nullptr);
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(os::GetWindowTextW(hwnd), L"NorbrookMouse");
  // Its window going takes the object with it (the leak check sees the rest).
  EXPECT_TRUE(os::DestroyWindow(hwnd));
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), nullptr);
}

TEST_F(SetWndTest, WithoutItsLayoutNoWindowIsLeftBehind) {
  testsupport::TempFolder emptySkin;
  CPaintManagerUI::SetResourcePath(os::PathToWide(emptySkin.path()).c_str());
  EXPECT_EQ(CreateSettings(), nullptr);
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), nullptr);
}

TEST_F(SetWndTest, FreesTheSwitchBlocksItReceives) {
  ASSERT_NE(CreateSettings(), nullptr);
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  for (const unsigned message : {UM_WORD_CAPTURE_SWITCH, UM_AUTO_START_SWITCH, UM_SCREEN_TRANS_SWITCH}) {
    for (const int code : {1, 2, 7}) EXPECT_TRUE(PostParamBlock(hwnd, message, code));
  }
  EXPECT_EQ(os::RunUntilIdle(), 9);
  EXPECT_TRUE(os::IsWindow(hwnd));
}

TEST_F(SetWndTest, OtherNoticesChangeNothingAndAnswerZero) {
  ASSERT_NE(CreateSettings(), nullptr);
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  for (const unsigned message : {UM_SET_BATTERY_STATE, UM_SET_CONNECTION_STATE, os::WM_USER + 3333}) {
    EXPECT_EQ(os::SendMessageW(hwnd, message, 0, 0), 0);
  }
  EXPECT_TRUE(os::IsWindow(hwnd));
}

// The layout tags the window makes its own controls for: any letter case of
// the two names, nothing else.
TEST_F(SetWndTest, MakesItsOwnControlsForTheirLayoutNamesInAnyCase) {
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  CPaintManagerUI& pm = settings->GetPaintManager();
  // The shipped layout's own: the pen page's preview, the account page's label.
  EXPECT_NE(dynamic_cast<CImageMaskUI*>(pm.FindControl(L"mark_tuchu")), nullptr);
  EXPECT_NE(dynamic_cast<CClickLabelUI*>(pm.FindControl(L"user_location")), nullptr);

  // A row layout built at run time with the window as its callback.
  CControlUI* row = CDialogBuilder().Create(
      L"<HorizontalLayout><imagepanel name='a'/><CLICKLABEL name='b'/><ImageMask name='c'/>"
      L"<clickLabel name='d'/><IMAGEPANEL name='e'/></HorizontalLayout>",
      nullptr, settings, &pm);
  ASSERT_NE(row, nullptr);
  auto* container = static_cast<CContainerUI*>(row->GetInterface(L"Container"));
  EXPECT_NE(dynamic_cast<CImageMaskUI*>(container->FindSubControl(L"a")), nullptr);
  EXPECT_NE(dynamic_cast<CClickLabelUI*>(container->FindSubControl(L"b")), nullptr);
  EXPECT_EQ(container->FindSubControl(L"c"), nullptr);  // skipped: no class of that name
  EXPECT_NE(dynamic_cast<CClickLabelUI*>(container->FindSubControl(L"d")), nullptr);
  EXPECT_NE(dynamic_cast<CImageMaskUI*>(container->FindSubControl(L"e")), nullptr);
  delete row;
  EXPECT_EQ(settings->CreateControl(L"Label"), nullptr);
  EXPECT_EQ(settings->CreateControl(L""), nullptr);
}

// The window with its handlers recording what reached them.
class RecordingSetWnd : public CSetWnd {
 public:
  std::vector<std::wstring> calls;

 protected:
  void Record(const wchar_t* handler, TNotifyUI& msg) { calls.push_back(std::wstring(handler) + L":" + SenderName(msg).str()); }
  void OnClick(TNotifyUI& msg) override { Record(L"click", msg); }
  void OnDbClick(TNotifyUI& msg) override { Record(L"dbclick", msg); }
  void OnSelectChanged(TNotifyUI& msg) override { Record(L"selectchanged", msg); }
  void OnValueChanged(TNotifyUI& msg) override { Record(L"valuechanged", msg); }
  void OnItemClick(TNotifyUI& msg) override { Record(L"itemclick", msg); }
};

TEST_F(SetWndTest, RoutesEachNotificationTypeToOneHandlerWhateverTheSender) {
  auto* settings = CreateSettings<RecordingSetWnd>();
  ASSERT_NE(settings, nullptr);
  CPaintManagerUI& pm = settings->GetPaintManager();
  settings->calls.clear();
  // The handlers see the sender's name in lower case.
  CControlUI* sender = pm.FindControl(L"combo_ui_langs");
  sender->SetName(L"Combo_UI_Langs");
  for (const wchar_t* type : {L"click", L"dbclick", L"selectchanged", L"itemclick", L"valuechanged", L"predropdown",
                              L"itemselect", L"textchanged"}) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    EXPECT_TRUE(settings->LoopDispatch(msg)) << type;
  }
  TNotifyUI other;
  other.sType = L"mouseenter";
  other.pSender = sender;
  EXPECT_FALSE(settings->LoopDispatch(other));
  EXPECT_EQ(settings->calls,
            (std::vector<std::wstring>{L"click:combo_ui_langs", L"dbclick:combo_ui_langs",
                                       L"selectchanged:combo_ui_langs", L"itemclick:combo_ui_langs",
                                       L"valuechanged:combo_ui_langs"}));
}

TEST_F(SetWndTest, ADoubleClickOnTheAccountLabelReachesTheDoubleClickHandler) {
  auto* settings = CreateSettings<RecordingSetWnd>();
  ASSERT_NE(settings, nullptr);
  CPaintManagerUI& pm = settings->GetPaintManager();
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  static_cast<CTabLayoutUI*>(pm.FindControl(L"main_tablayout"))->SelectItem(pm.FindControl(L"tab_person"));
  static_cast<CTabLayoutUI*>(pm.FindControl(L"person_tablayout"))->SelectItem(pm.FindControl(L"person_center"));
  pm.UpdateLayout();
  const CDuiRect pos = pm.FindControl(L"user_location")->GetPos();
  ASSERT_GT(pos.GetWidth(), 0);
  settings->calls.clear();
  os::SendMessageW(hwnd, os::WM_LBUTTONDBLCLK, 0, At(pos.left + 2, pos.top + 2));
  EXPECT_EQ(settings->calls, std::vector<std::wstring>{L"dbclick:user_location"});
}

TEST_F(SetWndTest, OpeningACombosDropDownChangesNothing) {
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  CComboUI* combo = Combo(*settings, L"combo_screen_trans_input_langs");
  ASSERT_NE(combo, nullptr);
  const std::vector<std::wstring> before = Shown(combo);
  ASSERT_FALSE(before.empty());
  struct Seen : INotifyUI {
    void Notify(TNotifyUI& msg) override { types.push_back(msg.sType.str()); }
    std::vector<std::wstring> types;
  } seen;
  static_cast<CTabLayoutUI*>(settings->GetPaintManager().FindControl(L"main_tablayout"))
      ->SelectItem(settings->GetPaintManager().FindControl(L"tab_yuyan"));
  settings->GetPaintManager().AddNotifier(&seen);
  EXPECT_TRUE(combo->Activate());
  EXPECT_EQ(seen.types, std::vector<std::wstring>{L"predropdown"});
  EXPECT_EQ(Shown(combo), before);
  settings->GetPaintManager().RemoveNotifier(&seen);
}

TEST_F(SetWndTest, ShowingAgainRefreshesWithoutInitialisingAgainWhileANewWindowInitialises) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_keyResetRequested = true;
  ShowSettingsWindow(nullptr, L"");
  const HWND first = os::FindWindowW(L"NorbrookMouse", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(config->m_keyResetRequested);  // the new window's initialisation cleared it

  config->m_keyResetRequested = true;  // the key-reset button
  ShowSettingsWindow(nullptr, L"");
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), first);
  EXPECT_TRUE(config->m_keyResetRequested);

  ASSERT_TRUE(os::DestroyWindow(first));
  ShowSettingsWindow(nullptr, L"");
  const HWND second = os::FindWindowW(L"NorbrookMouse", nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(os::IsWindowVisible(second));
  EXPECT_FALSE(config->m_keyResetRequested);
}

TEST_F(SetWndTest, SystemCommandsGoOnToTheDefaultProcessing) {
  ASSERT_NE(CreateSettings(), nullptr);
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  // SC_CLOSE from the system menu: the default processing closes the window.
  os::SendMessageW(hwnd, os::WM_SYSCOMMAND, 0xF060, 0);
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindow(hwnd));
}

}  // namespace
