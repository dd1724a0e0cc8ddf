// The small windows built from the project's skin: the function tip and its
// close timer, the message bar, the tip window and the modal payment panel,
// on the manual clock and through real clicks and keys.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "os/clock.h"
#include "os/input.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "ui/function_tip.h"
#include "ui/message_windows.h"
#include "ui/pay_wnd.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

CPaintManagerUI* PaintManagerOf(HWND window) {
  CPaintManagerUI* found = nullptr;
  CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& pm) {
    if (window != nullptr && pm.GetPaintWindow() == window) found = &pm;
  });
  return found;
}

CControlUI* ControlOf(HWND window, const wchar_t* name) {
  CPaintManagerUI* pm = PaintManagerOf(window);
  return pm != nullptr ? pm->FindControl(name) : nullptr;
}

std::wstring TextOf(HWND window, const wchar_t* name) {
  CControlUI* control = ControlOf(window, name);
  return control != nullptr ? control->GetText().str() : L"<no control>";
}

os::Lparam ClientPoint(os::Point at) { return static_cast<os::Lparam>((at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16)); }

// A left click with the cursor at a point of the screen, as the mouse makes
// it: the cursor moves there, then the button goes down and up.
void ClickAt(HWND window, os::Point screen) {
  os::SetCursorPos(screen);
  const os::Lparam at = ClientPoint(os::ScreenToClient(window, screen));
  os::SendMessageW(window, os::WM_LBUTTONDOWN, os::MK_LBUTTON, at);
  os::SendMessageW(window, os::WM_LBUTTONUP, 0, at);
}

os::Point CentreOf(HWND window, const CControlUI& control) {
  // Where the control is now, as the next paint lays it out.
  if (CPaintManagerUI* pm = PaintManagerOf(window)) pm->UpdateLayout();
  const CDuiRect pos = control.GetPos();
  return os::ClientToScreen(window, {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
}

void ClickControl(HWND window, const wchar_t* name) {
  CControlUI* control = ControlOf(window, name);
  ASSERT_NE(control, nullptr) << testing::PrintToString(std::wstring(name));
  ClickAt(window, CentreOf(window, *control));
}

class SmallWindowsTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    os::GetInProcessWindowServer().SetScreenSize(kScreenWidth, kScreenHeight);
  }

  void Advance(std::chrono::milliseconds ms) {
    clock_.Advance(ms);
    os::RunUntilIdle();
  }

  testsupport::ManualClock clock_;
  testsupport::Installed<os::IClock> clockGuard_{os::InstallClock, &clock_};
};

// ---- the function tip ---------------------------------------------------------------

class FunctionTipTest : public SmallWindowsTest {
 protected:
  static CFunctionTip* Tip() {
    IFunctionTip* tip = ShowFunctionTip(nullptr);
    return dynamic_cast<CFunctionTip*>(tip);
  }
  static HWND TipWindow() { return os::FindWindowW(L"FunTipsDlg", L"FunTipsDlg"); }
  static std::wstring Icon() {
    CControlUI* icon = ControlOf(TipWindow(), L"fun_icon");
    return icon != nullptr ? icon->GetBkImage().str() : L"<no icon>";
  }
  static std::wstring Name() { return TextOf(TipWindow(), L"fun_text"); }
};

TEST_F(FunctionTipTest, IsOneHiddenToolWindowUntilItsWindowGoes) {
  CFunctionTip* tip = Tip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(Tip(), tip);
  const HWND window = TipWindow();
  ASSERT_EQ(window, tip->GetHWND());
  EXPECT_FALSE(os::IsWindowVisible(window));
  EXPECT_EQ(os::GetWindowExStyle(window) & (os::WS_EX_TOOLWINDOW | 0x00040000u), os::WS_EX_TOOLWINDOW);

  // Once its window is destroyed the next call builds a new tip.
  os::DestroyWindow(window);
  CFunctionTip* again = Tip();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(os::IsWindow(again->GetHWND()));
  EXPECT_NE(again->GetHWND(), window);
}

TEST_F(FunctionTipTest, StaysUntilASecondAfterTheLastPopupAboveTheBottomCentre) {
  CAppConfig::Instance()->SetDisplayLanguage("EN_US");
  CFunctionTip* tip = Tip();
  ASSERT_NE(tip, nullptr);
  tip->Popup(5, "");
  Advance(600ms);
  ASSERT_TRUE(os::IsWindowVisible(TipWindow()));
  tip->Popup(6, "");
  Advance(999ms);
  EXPECT_TRUE(os::IsWindowVisible(TipWindow()));
  EXPECT_EQ(Name(), L"Translation");
  EXPECT_EQ(Icon(), L"file='function\\fy.png'");
  const os::Rect rect = os::GetWindowRect(TipWindow());
  EXPECT_EQ(rect, (os::Rect{kScreenWidth / 2 - 75, kScreenHeight - 300, kScreenWidth / 2 + 75, kScreenHeight - 120}));
  EXPECT_TRUE(os::IsTopmost(TipWindow()));
  Advance(1ms);
  EXPECT_FALSE(os::IsWindowVisible(TipWindow()));
}

TEST_F(FunctionTipTest, ShowsEachKindsPictureAndNameInTheUiLanguage) {
  struct Case {
    const char* language;
    int kind;
    const wchar_t* icon;
    const wchar_t* name;
  };
  const Case cases[] = {
      {"EN_US", 5, L"file='function\\yy.png'", L"Voice input"},
      {"ZH_CN", 5, L"file='function\\yy.png'", L"语音输入"},
      {"EN_US", 3, L"file='function\\fdj.png'", L"放大镜"},
      {"ZH_CN", 3, L"file='function\\fdj.png'", L"放大镜"},
      {"JA_JP", 0, L"file='function\\yjg.png'", L"硬激光"},
      {"ZH_TW", 8, L"file='function\\ss.png'", L"Search"},
      {"ZH_CN", 9, L"file='function\\zmtp.png'", L"鼠标模式"},
      {"EN_US", 7, L"file='function\\zmtp.png'", L"Subtitle"},
      // Any other kind keeps what the tip showed before.
      {"EN_US", 10, L"file='function\\zmtp.png'", L"Subtitle"},
      {"ZH_CN", -1, L"file='function\\zmtp.png'", L"Subtitle"},
  };
  CFunctionTip* tip = Tip();
  ASSERT_NE(tip, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " kind " << c.kind);
    CAppConfig::Instance()->SetDisplayLanguage(c.language);
    tip->Popup(c.kind, "");
    EXPECT_TRUE(os::IsWindowVisible(TipWindow()));
    EXPECT_EQ(Icon(), c.icon);
    EXPECT_EQ(Name(), c.name);
  }
}

TEST_F(FunctionTipTest, AnUnknownKindFirstShowsTheLayoutsPictureAndName) {
  CFunctionTip* tip = Tip();
  ASSERT_NE(tip, nullptr);
  const std::wstring layoutIcon = Icon();
  const std::wstring layoutName = Name();
  tip->Popup(-1, "");
  EXPECT_TRUE(os::IsWindowVisible(TipWindow()));
  EXPECT_EQ(Icon(), layoutIcon);
  EXPECT_EQ(Name(), layoutName);
  Advance(1000ms);
  EXPECT_FALSE(os::IsWindowVisible(TipWindow()));
}

TEST_F(FunctionTipTest, EveryPictureOfTheKindsIsInTheSkin) {
  CFunctionTip* tip = Tip();
  ASSERT_NE(tip, nullptr);
  for (const wchar_t* file :
       {L"function\\yjg.png", L"function\\tx.png", L"function\\smgd.png", L"function\\fdj.png", L"function\\hb.png",
        L"function\\yy.png", L"function\\fy.png", L"function\\zmtp.png", L"function\\ss.png"}) {
    EXPECT_NE(tip->GetPaintManager().GetImageEx(file), nullptr) << testing::PrintToString(std::wstring(file));
  }
}

// ---- the message bar and the tip window ---------------------------------------------

// Both created as the window manager creates them.
class MessageWindowsTest : public SmallWindowsTest {
 protected:
  void SetUp() override {
    SmallWindowsTest::SetUp();
    bar_ = new GeneralMsg();
    ASSERT_NE(bar_->Create(nullptr, L"GeneralMsgWnd", 0x100, os::WS_EX_TOOLWINDOW | os::WS_EX_TRANSPARENT), nullptr);
    bar_->ShowMsgWindow();
    tip_ = new TalvexTipMsgWnd();
    ASSERT_NE(tip_->Create(nullptr, L"tipMsgWnd", 0x10CF0000, os::WS_EX_TOPMOST), nullptr);
    tip_->ShowTip();
  }

  void ShowTip(const std::wstring& text) {
    tip_->SetMessageText(text);
    tip_->CenterWindow();
    tip_->ShowWindow(true, true);
  }

  GeneralMsg* bar_ = nullptr;
  TalvexTipMsgWnd* tip_ = nullptr;
};

TEST_F(MessageWindowsTest, TheSecondMessageReplacesTheFirstAndClosesAfterItsOwnPeriod) {
  const HWND bar = bar_->GetHWND();
  EXPECT_FALSE(os::IsWindowVisible(bar));
  EXPECT_EQ(TextOf(bar, L"GeneralMsg"), L"");
  const long layoutHeight = os::GetWindowRect(bar).Height();
  ASSERT_NE(layoutHeight, 40) << "the layout's height must differ for the first placement to show";

  bar_->ShowText(L"first");
  bar_->StartCloseTimer(1000);
  // The first strip's bottom edge follows the layout's height.
  EXPECT_EQ(os::GetWindowRect(bar), (os::Rect{kScreenWidth - 500, kScreenHeight - layoutHeight, kScreenWidth,
                                              kScreenHeight - layoutHeight + 40}));
  EXPECT_TRUE(os::IsTopmost(bar));
  Advance(500ms);
  bar_->ShowText(L"second");
  bar_->StartCloseTimer(1500);
  EXPECT_EQ(os::GetWindowRect(bar), (os::Rect{kScreenWidth - 500, kScreenHeight - 40, kScreenWidth, kScreenHeight}));
  EXPECT_EQ(TextOf(bar, L"GeneralMsg"), L"second");
  Advance(1499ms);
  EXPECT_TRUE(os::IsWindowVisible(bar));
  Advance(1ms);
  EXPECT_FALSE(os::IsWindowVisible(bar));
}

TEST_F(MessageWindowsTest, TheStripIsScaledForTheDpi) {
  const HWND bar = bar_->GetHWND();
  bar_->GetPaintManager().SetDPI(144);
  const long before = os::GetWindowRect(bar).Height();
  bar_->ShowText(L"scaled");
  EXPECT_EQ(os::GetWindowRect(bar),
            (os::Rect{kScreenWidth - 750, kScreenHeight - before, kScreenWidth, kScreenHeight - before + 60}));
  bar_->ShowText(L"scaled again");
  EXPECT_EQ(os::GetWindowRect(bar), (os::Rect{kScreenWidth - 750, kScreenHeight - 60, kScreenWidth, kScreenHeight}));
}

TEST_F(MessageWindowsTest, TextIdsShowInTheUiLanguageOtherTextsAsTheyStand) {
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  struct Case {
    const wchar_t* given;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"id_software_tip_network_error_text", L"The network is not available"},
      {L"id_software_tip_no_electricity_text", L"The battery is low, please charge"},
      {L"登录成功", L"登录成功"},
      {L"id_not_in_the_language_file", L"id_not_in_the_language_file"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.given)));
    bar_->ShowText(c.given);
    EXPECT_EQ(TextOf(bar_->GetHWND(), L"GeneralMsg"), c.shown);
    tip_->SetMessageText(c.given);
    EXPECT_EQ(TextOf(tip_->GetHWND(), L"MessageText"), c.shown);
  }
}

TEST_F(MessageWindowsTest, EveryButtonAndEscapeHideTheTipWindow) {
  const HWND tip = tip_->GetHWND();
  EXPECT_FALSE(os::IsWindowVisible(tip));
  CControlUI* confirm = ControlOf(tip, L"confirm_btn");
  ASSERT_NE(confirm, nullptr);
  confirm->SetName(L"Confirm_BTN");  // names count in any letter case
  for (const wchar_t* button : {L"closebtn", L"Confirm_BTN", L"cancel_btn"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(button)));
    ShowTip(button);
    ASSERT_TRUE(os::IsWindowVisible(tip));
    ClickControl(tip, button);
    EXPECT_FALSE(os::IsWindowVisible(tip));
  }

  ShowTip(L"before escape");
  EXPECT_EQ(os::SendMessageW(tip, os::WM_KEYDOWN, os::VK_ESCAPE, 0), 0);
  EXPECT_FALSE(os::IsWindowVisible(tip));
  // Another key leaves it up; the next tip shows it again with its text.
  ShowTip(L"after escape");
  os::SendMessageW(tip, os::WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(os::IsWindowVisible(tip));
  EXPECT_EQ(TextOf(tip, L"MessageText"), L"after escape");
  EXPECT_TRUE(os::IsWindow(tip));  // hidden, never closed
}

// ---- the payment panel -----------------------------------------------------------------

class PayWndTest : public SmallWindowsTest {
 protected:
  void SetUp() override {
    SmallWindowsTest::SetUp();
    os::WindowCreateParams params;
    params.className = L"PayOwner";
    params.style = os::WS_POPUP | os::WS_VISIBLE;
    params.x = 100;
    params.y = 50;
    params.width = 800;
    params.height = 600;
    params.proc = os::DefWindowProcW;
    owner_ = os::CreateWindowW(params);
    ASSERT_NE(owner_, nullptr);
  }

  // Opens the panel over the owner and runs steps while it is up.
  UINT Open(const std::function<void(HWND pay)>& steps) {
    const bool queued = os::PostThreadTask(std::this_thread::get_id(), [&] {
      const HWND pay = os::FindWindowW(L"Talvex_Pay", L"TalvexPayWnd");
      ASSERT_NE(pay, nullptr);
      steps(pay);
      // Whatever the steps did, the close button ends the run.
      if (os::IsWindow(pay)) ClickControl(pay, L"closebtn");
    });
    EXPECT_TRUE(queued);
    return CSetWnd::OpenPayWnd(owner_);
  }

  static bool QrShown(HWND pay) {
    CControlUI* panel = ControlOf(pay, L"qr_panel");
    return panel != nullptr && panel->IsVisible();
  }
  static bool ListEnabled(HWND pay) {
    CControlUI* list = ControlOf(pay, L"pay_list");
    return list != nullptr && list->IsEnabled();
  }

  HWND owner_ = nullptr;
};

TEST_F(PayWndTest, IsACentredModalPopupThatCloseEndsWithOne) {
  EXPECT_EQ(Open([&](HWND pay) {
              EXPECT_FALSE(os::IsWindowEnabled(owner_));
              EXPECT_TRUE(os::IsWindowVisible(pay));
              EXPECT_EQ(os::GetParent(pay), owner_);
              const std::uint32_t popupCaptionSysMenu = 0x80C80000;
              EXPECT_EQ(os::GetWindowStyle(pay) & popupCaptionSysMenu, popupCaptionSysMenu);
              EXPECT_EQ(os::GetWindowExStyle(pay) & 0x100u, 0x100u);
              const os::Rect rect = os::GetWindowRect(pay);
              // Centred over its owner.
              EXPECT_NEAR((rect.left + rect.right) / 2, 500, 1);
              EXPECT_NEAR((rect.top + rect.bottom) / 2, 350, 1);
              EXPECT_FALSE(QrShown(pay));
              EXPECT_TRUE(ListEnabled(pay));
            }),
            1u);
  EXPECT_EQ(os::FindWindowW(L"Talvex_Pay", nullptr), nullptr);
  EXPECT_TRUE(os::IsWindowEnabled(owner_));
}

TEST_F(PayWndTest, APaymentButtonShowsTheCodeAndAClickOffTheCodeGoesBackToTheList) {
  using Where = std::function<os::Point(HWND pay)>;
  const auto centre = [](const wchar_t* name) -> Where {
    return [name](HWND pay) {
      CControlUI* control = ControlOf(pay, name);
      return control != nullptr ? CentreOf(pay, *control) : os::Point{-1, -1};
    };
  };
  // The list's empty space below its buttons: a control of no name.
  const Where belowTheButtons = [](HWND pay) {
    PaintManagerOf(pay)->UpdateLayout();
    const CDuiRect list = ControlOf(pay, L"pay_list")->GetPos();
    return os::ClientToScreen(pay, {(list.left + list.right) / 2, list.bottom - 5});
  };
  // The code's frame, inside the QR panel but off the code.
  const Where besideTheCode = [](HWND pay) {
    PaintManagerOf(pay)->UpdateLayout();
    const CDuiRect panel = ControlOf(pay, L"qr_panel")->GetPos();
    return os::ClientToScreen(pay, {panel.left + 3, panel.top + 3});
  };
  const Where outsideTheWindow = [](HWND pay) {
    const os::Rect rect = os::GetWindowRect(pay);
    return os::Point{rect.right + 20, rect.bottom + 20};
  };
  struct Step {
    const char* what;
    Where at;
    bool qrShown;
  };
  const Step steps[] = {
      {"the first method shows the code", centre(L"btn_weixin"), true},
      {"the code itself keeps it", centre(L"pay_panel"), true},
      {"a click on no control changes nothing", outsideTheWindow, true},
      {"the list's empty space goes back", belowTheButtons, false},
      {"the second method shows the code too", centre(L"btn_alipay"), true},
      {"the code's frame goes back", besideTheCode, false},
      {"a click on no control leaves the list", outsideTheWindow, false},
      {"the first method again", centre(L"btn_weixin"), true},
      {"the other method while the code is up keeps it", centre(L"btn_alipay"), true},
  };
  EXPECT_EQ(Open([&](HWND pay) {
              for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                ClickAt(pay, step.at(pay));
                EXPECT_EQ(QrShown(pay), step.qrShown);
                EXPECT_EQ(ListEnabled(pay), !step.qrShown);
              }
            }),
            1u);
}

}  // namespace
