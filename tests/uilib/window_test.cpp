// Windows of the library on the window system: creation from the layout,
// custom messages, modal results, the final message, tray icon and menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/clock.h"
#include "os/input.h"
#include "os/window_display.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "skin_fixture.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"
#include "uilib/menu_wnd.h"
#include "uilib/present_surface.h"
#include "uilib/slider_ui.h"
#include "uilib/tray_icon.h"
#include "uilib/window_impl_base.h"
#include "support/child_window.h"
#include "support/installed.h"
#include "support/manual_clock.h"

namespace {

constexpr UINT kTestMessage = os::WM_USER + 5;

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

struct CustomMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool handledOnEntry;
};

class TestWnd : public WindowImplBase {
 public:
  explicit TestWnd(const wchar_t* skin = L"test_window.xml", bool* finalFlag = nullptr)
      : skin_(skin), finalFlag_(finalFlag) {}

  const MessageMap* GetMessageMap() const override {
    static const MessageMap map{WindowImplBase::GetMessageMap(),
                                {MapEntry<TestWnd>(DUI_MSGTYPE_CLICK, L"ok_btn", &TestWnd::OnOk),
                                 MapEntry<TestWnd>(DUI_MSGTYPE_CLICK, L"cancel_btn", &TestWnd::OnCancel)}};
    return &map;
  }

  void InitWindow() override {
    initSawLayout = m_pm.GetRoot() != nullptr && m_pm.FindControl(L"ok_btn") != nullptr;
    initSawWindow = os::IsWindow(m_hWnd);
  }
  void OnClick(TNotifyUI& msg) override { clicks.push_back(msg.pSender->GetName().str()); }
  void OnOk(TNotifyUI&) { Close(IDOK); }
  void OnCancel(TNotifyUI&) { Close(IDCANCEL); }

  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg >= os::WM_USER) {
      custom.push_back({uMsg, wParam, lParam, bHandled});
      bHandled = true;
      return 42;
    }
    if (uMsg == os::WM_NCLBUTTONDOWN || uMsg == os::WM_NCLBUTTONDBLCLK) {
      captionPresses.push_back({uMsg, wParam, lParam, bHandled});
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }

  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    finalMessages++;
    if (finalFlag_ != nullptr) {
      *finalFlag_ = true;
      delete this;  // the self-deleting kind
    }
  }

  bool initSawLayout = false;
  bool initSawWindow = false;
  int finalMessages = 0;
  std::vector<std::wstring> clicks;
  std::vector<CustomMessage> custom;
  std::vector<CustomMessage> captionPresses;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"TalvexTestWnd"; }
  CDuiString GetSkinFile() override { return skin_; }

 private:
  CDuiString skin_;
  bool* finalFlag_;
};

class WindowTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    os::InstallClock(&clock_);
    os::GetInProcessWindowServer().SetScreenSize(1000, 800);
    ASSERT_TRUE(OpenSkinZip());
  }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    os::InstallClock(nullptr);
    SkinTest::TearDown();
  }

  testsupport::ManualClock clock_{0};
};

TEST_F(WindowTest, CreateBuildsTheLayoutBeforeInitWindow) {
  TestWnd wnd;
  const HWND hwnd = wnd.Create(nullptr, L"testwnd", os::WS_POPUP, 0, 0, 0, 0, 0);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(wnd.GetHWND(), hwnd);
  EXPECT_TRUE(wnd.initSawLayout);
  EXPECT_TRUE(wnd.initSawWindow);
  EXPECT_EQ(os::FindWindowW(L"TalvexTestWnd", L"testwnd"), hwnd);
  // The layout's size and opacity reach the window.
  EXPECT_EQ(os::GetClientRect(hwnd).Width(), 400);
  EXPECT_EQ(os::GetClientRect(hwnd).Height(), 300);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 230);
  wnd.GetPaintManager().SetOpacity(128);
  EXPECT_EQ(os::GetWindowOpacity(hwnd), 128);
  EXPECT_EQ(wnd.GetPaintManager().GetOpacity(), 128);

  wnd.CenterWindow();
  EXPECT_EQ(os::GetWindowRect(hwnd), (os::Rect{300, 250, 700, 550}));
  wnd.ShowWindow(true, false);
  EXPECT_TRUE(os::IsWindowVisible(hwnd));
  wnd.ShowWindow(false);
  EXPECT_FALSE(os::IsWindowVisible(hwnd));
}

TEST_F(WindowTest, AMissingLayoutFailsTheCreation) {
  TestWnd wnd(L"missing.xml");
  EXPECT_EQ(wnd.Create(nullptr, L"broken", os::WS_POPUP, 0), nullptr);
  EXPECT_EQ(os::FindWindowW(L"TalvexTestWnd", nullptr), nullptr);
  EXPECT_EQ(wnd.GetHWND(), nullptr);
}

TEST_F(WindowTest, HandleCustomMessageSeesPostedMessagesWithTheFlagClear) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"testwnd", os::WS_POPUP, 0), nullptr);
  ASSERT_TRUE(wnd.PostMessage(kTestMessage, 7, 9));
  os::RunUntilIdle();
  ASSERT_EQ(wnd.custom.size(), 1u);
  EXPECT_EQ(wnd.custom[0].message, kTestMessage);
  EXPECT_EQ(wnd.custom[0].wParam, 7u);
  EXPECT_EQ(wnd.custom[0].lParam, 9);
  EXPECT_FALSE(wnd.custom[0].handledOnEntry);
  EXPECT_EQ(wnd.SendMessage(kTestMessage + 1, 0, 0), 42);
}

TEST_F(WindowTest, ShowModalReturnsTheResultGivenToClose) {
  struct Case {
    long x;  // where the user clicks, 0 for a direct Close
    UINT result;
  };
  const Case cases[] = {{250, IDOK}, {350, IDCANCEL}, {0, 7}};
  for (const Case& c : cases) {
    TestWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, L"modal", os::WS_POPUP, 0), nullptr);
    const HWND hwnd = wnd.GetHWND();
    if (c.x != 0) {
      os::PostMessageW(hwnd, os::WM_LBUTTONDOWN, 0, At(c.x, 280));
      os::PostMessageW(hwnd, os::WM_LBUTTONUP, 0, At(c.x, 280));
    } else {
      wnd.Close(c.result);
    }
    EXPECT_EQ(wnd.ShowModal(), c.result);
    EXPECT_FALSE(os::IsWindow(hwnd));
    EXPECT_EQ(wnd.finalMessages, 1);
    EXPECT_EQ(wnd.GetHWND(), nullptr);
    // The base map's click entry still reaches OnClick for other controls only.
    EXPECT_TRUE(wnd.clicks.empty());
  }
}

TEST_F(WindowTest, ModalOwnerIsDisabledMeanwhileAndEnabledAfter) {
  TestWnd owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", os::WS_POPUP, 0), nullptr);
  TestWnd dialog;
  ASSERT_NE(dialog.Create(owner.GetHWND(), L"dialog", os::WS_POPUP, 0), nullptr);
  bool ownerEnabledDuring = true;
  os::PostThreadTask(std::this_thread::get_id(), [&] {
    ownerEnabledDuring = os::IsWindowEnabled(owner.GetHWND());
    dialog.Close(3);
  });
  EXPECT_EQ(dialog.ShowModal(), 3u);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(os::IsWindowEnabled(owner.GetHWND()));
}

TEST_F(WindowTest, ASelfDeletingWindowGoesAfterItsFinalMessage) {
  bool finalRan = false;
  auto* wnd = new TestWnd(L"test_window.xml", &finalRan);
  ASSERT_NE(wnd->Create(nullptr, L"self", os::WS_POPUP, 0), nullptr);
  // A click on a control reaches the window through the base "click" entry.
  const HWND hwnd = wnd->GetHWND();
  os::PostMessageW(hwnd, os::WM_LBUTTONDOWN, 0, At(385, 10));
  os::PostMessageW(hwnd, os::WM_LBUTTONUP, 0, At(385, 10));
  os::RunUntilIdle();
  EXPECT_EQ(wnd->clicks, (std::vector<std::wstring>{L"closebtn"}));
  wnd->Close();
  os::RunUntilIdle();
  EXPECT_TRUE(finalRan);  // and the object is gone: ASan reports a leak or a late use
  EXPECT_FALSE(os::IsWindow(hwnd));
}

TEST_F(WindowTest, ControlTimersTickOnTheWindowsClock) {
  struct TickingControl : CControlUI {
    void DoEvent(TEventUI& event) override {
      if (event.Type == UIEVENT_TIMER) ticks.push_back(event.wParam);
    }
    std::vector<WPARAM> ticks;
  };
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"timers", os::WS_POPUP, 0), nullptr);
  auto* ticking = new TickingControl;
  static_cast<CContainerUI*>(wnd.GetPaintManager().FindControl(L"button_bar")->GetInterface(L"Container"))
      ->Add(ticking);
  CPaintManagerUI& pm = wnd.GetPaintManager();
  ASSERT_TRUE(pm.SetTimer(ticking, 3, 100));
  for (int i = 0; i < 2; ++i) {
    clock_.Advance(std::chrono::milliseconds(100));
    os::RunUntilIdle();
  }
  EXPECT_EQ(ticking->ticks, (std::vector<WPARAM>{3, 3}));
  EXPECT_TRUE(pm.KillTimer(ticking, 3));
  EXPECT_FALSE(pm.KillTimer(ticking, 3));
  ASSERT_TRUE(pm.SetTimer(ticking, 4, 100));
  // A control that goes takes its timers with it.
  static_cast<CContainerUI*>(pm.FindControl(L"button_bar")->GetInterface(L"Container"))->Remove(ticking);
  clock_.Advance(std::chrono::milliseconds(250));
  os::RunUntilIdle();
}

TEST_F(WindowTest, TrayIconClicksArriveAsTheCallbackMessage) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"tray", os::WS_POPUP, 0), nullptr);
  CTrayIcon tray;
  tray.CreateTrayIcon(wnd.GetHWND(), 102, L"device disconnect");
  EXPECT_FALSE(tray.IsVisible());
  EXPECT_FALSE(tray.SimulateClick(os::WM_LBUTTONUP));  // not shown yet
  tray.SetShowIcon();
  ASSERT_TRUE(tray.SetIcon(101));
  ASSERT_TRUE(tray.SetTooltipText(L"channel 7"));
  EXPECT_EQ(tray.GetIconId(), 101u);
  EXPECT_EQ(tray.GetTooltipText().str(), L"channel 7");
  EXPECT_TRUE(tray.SimulateClick(os::WM_LBUTTONUP));
  EXPECT_TRUE(tray.SimulateClick(os::WM_RBUTTONUP));
  os::RunUntilIdle();
  ASSERT_EQ(wnd.custom.size(), 2u);
  EXPECT_EQ(wnd.custom[0].message, UIMSG_TRAYICON);
  EXPECT_EQ(wnd.custom[0].wParam, 0u);
  EXPECT_EQ(wnd.custom[0].lParam, static_cast<LPARAM>(os::WM_LBUTTONUP));
  EXPECT_EQ(wnd.custom[1].lParam, static_cast<LPARAM>(os::WM_RBUTTONUP));
  tray.DeleteTrayIcon();
  EXPECT_FALSE(tray.SetTooltipText(L"gone"));
  EXPECT_FALSE(tray.SimulateClick(os::WM_LBUTTONUP));
}

// What the desktop's notification area is told, in order.
class RecordingTrayArea final : public ITrayArea {
 public:
  void ShowIcon(const void*, const TrayIconData& data) override {
    calls.push_back(L"show " + std::to_wstring(data.iconId) + L" " + data.tooltip.str());
  }
  void HideIcon(const void*) override { calls.push_back(L"hide"); }
  std::vector<std::wstring> calls;
};

TEST_F(WindowTest, TheTrayAreaInForceIsToldWhatTheIconShows) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"tray", os::WS_POPUP, 0), nullptr);
  RecordingTrayArea area;
  testsupport::Installed<ITrayArea> installed(InstallTrayArea, &area);
  {
    CTrayIcon tray;
    tray.CreateTrayIcon(wnd.GetHWND(), 102, L"device disconnect");
    tray.SetShowIcon();
    tray.SetTooltipText(L"channel 7");
    tray.SetHideIcon();
    tray.SetIcon(101);  // hidden: nothing to show
    tray.SetShowIcon();
  }  // gone with its owner
  EXPECT_EQ(area.calls, (std::vector<std::wstring>{L"hide", L"show 102 device disconnect", L"show 102 channel 7",
                                                   L"hide", L"hide", L"show 101 channel 7", L"hide"}));
}

TEST_F(WindowTest, TheInProcessTrayAreaHoldsTheShownIcons) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"tray", os::WS_POPUP, 0), nullptr);
  CTrayIcon tray;
  tray.CreateTrayIcon(wnd.GetHWND(), 102, L"tip");
  EXPECT_TRUE(GetInProcessTrayArea().ShownIcons().empty());
  tray.SetShowIcon();
  ASSERT_EQ(GetInProcessTrayArea().ShownIcons().size(), 1u);
  EXPECT_EQ(GetInProcessTrayArea().ShownIcons()[0].recvWnd, wnd.GetHWND());
  EXPECT_EQ(GetInProcessTrayArea().ShownIcons()[0].message, UIMSG_TRAYICON);
  tray.DeleteTrayIcon();
  EXPECT_TRUE(GetInProcessTrayArea().ShownIcons().empty());
}

// Keeps a copy of each frame presented.
// A press on the window's own area takes the keyboard back from a child
// window that holds it (a hosted browser), and from nothing else: not from
// another program's window, not from a popup the window owns.
TEST_F(WindowTest, APressTakesTheKeyboardBackFromAChildWindowOnly) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"test", os::WS_POPUP, 0), nullptr);
  os::ShowWindow(wnd.GetHWND(), os::SW_SHOW);
  const auto make = [](HWND parent, std::uint32_t style) {
    os::WindowCreateParams params;
    params.className = L"holder";
    params.style = style | os::WS_VISIBLE;
    params.parent = parent;
    params.width = 50;
    params.height = 40;
    params.proc = os::DefWindowProcW;
    return os::CreateWindowW(params);
  };
  const HWND child = make(wnd.GetHWND(), os::WS_CHILD);
  const HWND grandchild = make(child, os::WS_CHILD);
  const HWND owned = make(wnd.GetHWND(), os::WS_POPUP);
  const HWND other = make(nullptr, os::WS_POPUP);
  struct Case {
    const char* name;
    HWND holder;
    bool taken;
  };
  for (const Case& c : {Case{"child", child, true}, Case{"a child's child", grandchild, true},
                        Case{"owned popup", owned, false}, Case{"another window", other, false}}) {
    SCOPED_TRACE(c.name);
    os::SetFocus(c.holder);
    ASSERT_EQ(os::GetFocus(), c.holder);
    os::SendMessageW(wnd.GetHWND(), os::WM_LBUTTONDOWN, 1 /* MK_LBUTTON */, At(300, 150));
    os::SendMessageW(wnd.GetHWND(), os::WM_LBUTTONUP, 0, At(300, 150));
    EXPECT_EQ(os::GetFocus(), c.taken ? wnd.GetHWND() : c.holder);
  }
}

// The caption rule: inside the caption (left and right inset from the
// client's sides, top and bottom from its top) a press is the caption's
// unless the control there takes the mouse.
TEST(CaptionHitTest, APressIsTheCaptionsUnlessTheControlThereTakesTheMouse) {
  CLabelUI label;
  CButtonUI button;
  CButtonUI disabledButton;
  disabledButton.SetEnabled(false);
  COptionUI option;
  CEditUI edit;
  CComboUI combo;
  CSliderUI slider;
  CSliderUI disabledSlider;
  disabledSlider.SetEnabled(false);
  CListLabelElementUI listItem;
  CHorizontalLayoutUI container;
  const CDuiRect client(0, 0, 400, 300);
  const CDuiRect caption(0, 0, 0, 30);
  struct Case {
    const char* what;
    CDuiPoint pt;
    CDuiRect caption;
    CControlUI* control;
    bool isCaption;
  };
  const Case cases[] = {
      {"a label", {10, 10}, caption, &label, true},
      {"a container", {10, 10}, caption, &container, true},
      {"no control", {10, 10}, caption, nullptr, true},
      {"a disabled button", {10, 10}, caption, &disabledButton, true},
      {"a disabled slider", {10, 10}, caption, &disabledSlider, true},
      {"a button", {10, 10}, caption, &button, false},
      {"an option", {10, 10}, caption, &option, false},
      {"an edit", {10, 10}, caption, &edit, false},
      {"a combo", {10, 10}, caption, &combo, false},
      {"a slider", {10, 10}, caption, &slider, false},
      {"a list item", {10, 10}, caption, &listItem, false},
      {"the caption's last row", {399, 29}, caption, &label, true},
      {"below the caption", {10, 30}, caption, &label, false},
      {"no caption (bottom 0)", {10, 0}, CDuiRect(0, 0, 0, 0), &label, false},
      {"left of a left inset", {19, 10}, CDuiRect(20, 0, 0, 30), &label, false},
      {"right of a right inset", {380, 10}, CDuiRect(0, 0, 20, 30), &label, false},
      {"inside both insets", {379, 10}, CDuiRect(20, 0, 20, 30), &label, true},
      {"above a top offset", {10, 4}, CDuiRect(0, 5, 0, 30), &label, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsCaptionPress(c.pt, client, c.caption, c.control), c.isCaption);
  }
}

TEST(SizeEdgeTest, TheFrameIsTheSizeboxWideOnEachSideAndItsCornersAreBothEdges) {
  const CDuiRect client(0, 0, 400, 300);
  const CDuiRect box(4, 4, 4, 4);
  const struct {
    CDuiPoint pt;
    CDuiRect box;
    unsigned edge;
  } cases[] = {
      {{0, 0}, box, os::HTTOPLEFT},          {{200, 3}, box, os::HTTOP},        {{399, 0}, box, os::HTTOPRIGHT},
      {{396, 150}, box, os::HTRIGHT},        {{399, 299}, box, os::HTBOTTOMRIGHT}, {{200, 296}, box, os::HTBOTTOM},
      {{3, 296}, box, os::HTBOTTOMLEFT},     {{0, 150}, box, os::HTLEFT},       {{4, 4}, box, 0u},
      {{395, 295}, box, 0u},                 {{400, 150}, box, 0u},             {{-1, 150}, box, 0u},
      {{0, 150}, CDuiRect(0, 4, 4, 4), 0u},  {{0, 0}, CDuiRect(0, 4, 4, 4), os::HTTOP},
      {{0, 0}, CDuiRect(), 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeEdgeAt(c.pt, client, c.box), c.edge) << c.pt.x << "," << c.pt.y;
  }
}

// A window display that records which windows were to move by their caption.
class MoveRecordingDisplay final : public os::IWindowDisplay {
 public:
  void WindowChanged(os::WindowHandle) override {}
  void WindowDestroyed(os::WindowHandle) override {}
  void RequestPaint(os::WindowHandle) override {}
  void Present(os::WindowHandle, const os::WindowFrame&, const os::Rect&) override {}
  void WatchShown(os::WindowHandle, std::function<void(bool)>) override {}
  bool BeginMove(os::WindowHandle window) override {
    moved.push_back(window);
    return begins;
  }
  bool BeginSize(os::WindowHandle window, unsigned edge, int minWidth, int minHeight) override {
    sized.push_back({window, edge, minWidth, minHeight});
    return begins;
  }
  void ShowPointer(os::CursorHandle, bool) override {}
  struct Sizing {
    os::WindowHandle window;
    unsigned edge;
    int minWidth;
    int minHeight;
    bool operator==(const Sizing&) const = default;
  };
  std::vector<Sizing> sized;
  bool begins = false;
  std::vector<os::WindowHandle> moved;
};

// A left press on the caption goes to the desktop's move; when it moves the
// window the press is the caption's (WM_NCLBUTTONDOWN, HTCAPTION, screen
// point) and the controls never see it, else (in process) it reaches them
// as before, here taking the keyboard back from a child window.
TEST_F(WindowTest, ACaptionPressIsTheDesktopsMoveOnlyWhenOneBegins) {
  MoveRecordingDisplay display;
  const testsupport::Installed<os::IWindowDisplay> installed(os::InstallWindowDisplay, &display);
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"test", os::WS_POPUP, 0), nullptr);
  const HWND hwnd = wnd.GetHWND();
  os::SetWindowPos(hwnd, nullptr, 100, 50, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
  os::ShowWindow(hwnd, os::SW_SHOW);
  const HWND child = testsupport::CreateChildWindow(hwnd, os::Rect{0, 100, 50, 140});
  const CDuiRect close = wnd.GetPaintManager().FindControl(L"closebtn")->GetPos();
  const CDuiPoint onClose((close.left + close.right) / 2, (close.top + close.bottom) / 2);
  struct Case {
    const char* what;
    CDuiPoint pt;
    bool begins;
    bool asked;
    bool movesNow;
  };
  for (const Case& c : {Case{"the title, the desktop moves it", {20, 12}, true, true, true},
                        Case{"the title, in process", {20, 12}, false, true, false},
                        Case{"the caption's close button", onClose, true, false, false},
                        Case{"below the caption", {20, 150}, true, false, false}}) {
    SCOPED_TRACE(c.what);
    display.begins = c.begins;
    display.moved.clear();
    wnd.captionPresses.clear();
    os::SetFocus(child);
    os::SendMessageW(hwnd, os::WM_LBUTTONDOWN, 1 /* MK_LBUTTON */, At(c.pt.x, c.pt.y));
    os::SendMessageW(hwnd, os::WM_LBUTTONUP, 0, At(c.pt.x, c.pt.y));
    EXPECT_EQ(display.moved, c.asked ? std::vector<HWND>{hwnd} : std::vector<HWND>{});
    ASSERT_EQ(wnd.captionPresses.size(), c.movesNow ? 1u : 0u);
    if (c.movesNow) {
      EXPECT_EQ(wnd.captionPresses[0].wParam, os::HTCAPTION);
      EXPECT_EQ(wnd.captionPresses[0].lParam, At(100 + c.pt.x, 50 + c.pt.y));
    }
    EXPECT_EQ(os::GetFocus(), c.movesNow ? child : hwnd) << "the controls saw the press unless it moved the window";
  }
  EXPECT_EQ(wnd.clicks, std::vector<std::wstring>{L"closebtn"});
}

// A double click on the caption maximizes a window with a maximize box and
// the next one restores it; a window without the box, or a double click
// below the caption, stays as it is and its controls have the clicks.
TEST_F(WindowTest, ACaptionDoubleClickMaximizesAndRestoresOnlyAWindowWithAMaximizeBox) {
  const struct {
    const char* what;
    DWORD style;
    CDuiPoint pt;
    bool maximizes;
  } cases[] = {{"the title, with a maximize box", os::WS_POPUP | os::WS_MAXIMIZEBOX, {20, 12}, true},
               {"the title, without one", os::WS_POPUP, {20, 12}, false},
               {"below the caption", os::WS_POPUP | os::WS_MAXIMIZEBOX, {20, 150}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, L"test", c.style, 0), nullptr);
    const HWND hwnd = wnd.GetHWND();
    const os::Rect normal{100, 50, 400, 250};
    os::SetWindowPos(hwnd, nullptr, 100, 50, 300, 200, os::SWP_NOZORDER);
    os::ShowWindow(hwnd, os::SW_SHOW);
    os::SendMessageW(hwnd, os::WM_LBUTTONDBLCLK, 1 /* MK_LBUTTON */, At(c.pt.x, c.pt.y));
    EXPECT_EQ(os::IsZoomed(hwnd), c.maximizes);
    // Maximized, the caption lies at the top of the screen.
    os::SendMessageW(hwnd, os::WM_LBUTTONDBLCLK, 1, At(c.pt.x, c.pt.y));
    EXPECT_FALSE(os::IsZoomed(hwnd));
    EXPECT_EQ(os::GetWindowRect(hwnd), normal);
    EXPECT_EQ(wnd.captionPresses.size(), c.maximizes ? 2u : 0u) << "else the controls had the double clicks";
    os::DestroyWindow(hwnd);
  }
}

// A press on the sizing frame goes to the desktop's sizing from that edge,
// with the layout's minimum; when sizing begins the window hears of the press
// as one on that edge, else the controls have it. Over the frame the pointer
// shows the way it sizes, and not while the window is maximized.
TEST_F(WindowTest, APressOnTheSizingFrameIsTheDesktopsSizingFromThatEdge) {
  MoveRecordingDisplay display;
  const testsupport::Installed<os::IWindowDisplay> installed(os::InstallWindowDisplay, &display);
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"test", os::WS_POPUP | os::WS_MAXIMIZEBOX, 0), nullptr);
  const HWND hwnd = wnd.GetHWND();
  os::SetWindowPos(hwnd, nullptr, 100, 50, 300, 200, os::SWP_NOZORDER);
  os::ShowWindow(hwnd, os::SW_SHOW);
  wnd.GetPaintManager().SetSizeBox(CDuiRect(4, 4, 4, 4));
  wnd.GetPaintManager().SetMinInfo(120, 80);
  for (const bool begins : {true, false}) {
    SCOPED_TRACE(begins ? "the desktop sizes it" : "in process");
    display.begins = begins;
    display.sized.clear();
    wnd.captionPresses.clear();
    os::SendMessageW(hwnd, os::WM_LBUTTONDOWN, 1 /* MK_LBUTTON */, At(298, 198));
    os::SendMessageW(hwnd, os::WM_LBUTTONUP, 0, At(298, 198));
    EXPECT_EQ(display.sized, (std::vector<MoveRecordingDisplay::Sizing>{{hwnd, os::HTBOTTOMRIGHT, 120, 80}}));
    EXPECT_TRUE(display.moved.empty()) << "the frame's press is no caption's, even in the caption's band";
    ASSERT_EQ(wnd.captionPresses.size(), begins ? 1u : 0u);
    if (begins) {
      EXPECT_EQ(wnd.captionPresses[0].wParam, os::HTBOTTOMRIGHT);
      EXPECT_EQ(wnd.captionPresses[0].lParam, At(100 + 298, 50 + 198));
    }
  }

  const auto cursorAt = [&](int x, int y) {
    os::SetCursor(0);
    os::SetCursorPos(os::ClientToScreen(hwnd, os::Point{x, y}));
    os::SendMessageW(hwnd, os::WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     static_cast<LPARAM>(os::HTCLIENT | (os::WM_MOUSEMOVE << 16)));
    return os::GetCursor();
  };
  EXPECT_EQ(cursorAt(1, 100), os::IDC_SIZEWE);
  EXPECT_EQ(cursorAt(150, 199), os::IDC_SIZENS);
  EXPECT_EQ(cursorAt(299, 0), os::IDC_SIZENESW);
  EXPECT_EQ(cursorAt(150, 100), os::IDC_ARROW);
  os::ShowWindow(hwnd, os::SW_MAXIMIZE);
  EXPECT_EQ(cursorAt(1, 100), os::IDC_ARROW) << "a maximized window has no frame to size";
  display.sized.clear();
  os::SendMessageW(hwnd, os::WM_LBUTTONDOWN, 1, At(1, 100));
  EXPECT_TRUE(display.sized.empty());
  os::DestroyWindow(hwnd);
}

class RecordingSurface final : public IPresentSurface {
 public:
  void Present(HWND window, const CArgbBitmap& bitmap, const CDuiRect&) override {
    frames.emplace_back(window, bitmap);
  }
  void RequestPaint(HWND) override {}
  std::vector<std::pair<HWND, CArgbBitmap>> frames;
};

TEST_F(WindowTest, PaintHandsTheWindowsPixelsToThePresentSurface) {
  TestWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"paint", os::WS_POPUP, 0), nullptr);
  RecordingSurface surface;
  testsupport::Installed<IPresentSurface> installed(InstallPresentSurface, &surface);
  EXPECT_EQ(os::SendMessageW(wnd.GetHWND(), os::WM_PAINT, 0, 0), 0);
  ASSERT_EQ(surface.frames.size(), 1u);
  const auto& [window, frame] = surface.frames[0];
  EXPECT_EQ(window, wnd.GetHWND());
  EXPECT_EQ(frame.GetWidth(), 400);  // the layout's size
  EXPECT_EQ(frame.GetHeight(), 300);
  EXPECT_EQ(frame.GetPixel(395, 295), 0xFFFFFFFFu);  // the root's background, painted

  // A window with no client area presents nothing.
  os::SetWindowPos(wnd.GetHWND(), nullptr, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOZORDER);
  os::SendMessageW(wnd.GetHWND(), os::WM_PAINT, 0, 0);
  EXPECT_EQ(surface.frames.size(), 1u);
}

TEST_F(WindowTest, AMenuStaysOnScreenAndReportsTheChosenItem) {
  TestWnd owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", os::WS_POPUP, 0), nullptr);
  struct Recorder : INotifyUI {
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == DUI_MSGTYPE_MENU) chosen.push_back(msg.pSender->GetName().str());
    }
    std::vector<std::wstring> chosen;
  } recorder;
  owner.GetPaintManager().AddNotifier(&recorder);
  CStdStringPtrMap checks;
  CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&checks);

  auto menu = std::make_unique<CMenuWnd>();
  ASSERT_TRUE(menu->Init(nullptr, L"test_menu.xml", CDuiPoint(990, 100), &owner.GetPaintManager()));
  const HWND menuWindow = menu->GetHWND();
  EXPECT_EQ(os::GetWindowRect(menuWindow), (os::Rect{880, 100, 1000, 160}));  // pushed back onto the screen
  EXPECT_EQ(CMenuWnd::GetGlobalContextMenuObserver().GetMenuCheckInfo(), &checks);
  os::PostMessageW(menuWindow, os::WM_LBUTTONDOWN, 0, At(10, 40));
  os::PostMessageW(menuWindow, os::WM_LBUTTONUP, 0, At(10, 40));
  os::RunUntilIdle();
  EXPECT_EQ(recorder.chosen, (std::vector<std::wstring>{L"menu_exit"}));
  EXPECT_FALSE(os::IsWindow(menuWindow));

  // DestroyMenu closes what is open; the owner still deletes its object.
  auto second = std::make_unique<CMenuWnd>();
  ASSERT_TRUE(second->Init(nullptr, L"test_menu.xml", CDuiPoint(10, 10), &owner.GetPaintManager(), nullptr,
                           eMenuAlignment_Left | eMenuAlignment_Top));
  const HWND secondWindow = second->GetHWND();
  CMenuWnd::DestroyMenu();
  EXPECT_FALSE(os::IsWindow(secondWindow));
  CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(nullptr);
}

TEST_F(WindowTest, AComboOpensItsItemsBelowItselfAndARowClickedThereIsTheUsersChoice) {
  TestWnd owner;
  const HWND hwnd = owner.Create(nullptr, L"owner", os::WS_POPUP, 0, 100, 50, 400, 300);
  ASSERT_NE(hwnd, nullptr);
  owner.ShowWindow(true, true);
  CPaintManagerUI& pm = owner.GetPaintManager();
  static_cast<CTabLayoutUI*>(pm.FindControl(L"pages")->GetInterface(L"TabLayout"))->SelectItem(1);
  pm.UpdateLayout();
  auto* combo = static_cast<CComboUI*>(pm.FindControl(L"lang_combo")->GetInterface(L"Combo"));
  ASSERT_NE(combo, nullptr);
  struct Recorder : INotifyUI {
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == DUI_MSGTYPE_ITEMSELECT) selections.push_back(static_cast<int>(msg.wParam));
    }
    std::vector<int> selections;
  } recorder;
  pm.AddNotifier(&recorder);
  const CDuiRect rc = combo->GetPos();
  const auto open = [&] {
    os::PostMessageW(hwnd, os::WM_LBUTTONDOWN, 0, At(rc.left + 5, rc.top + 5));
    os::PostMessageW(hwnd, os::WM_LBUTTONUP, 0, At(rc.left + 5, rc.top + 5));
    os::RunUntilIdle();
    return os::FindWindowW(L"ComboWnd", nullptr);
  };

  const HWND drop = open();
  ASSERT_NE(drop, nullptr);
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_TRUE(os::IsWindowVisible(drop));
  const int left = 100 + static_cast<int>(rc.left);
  const int top = 50 + static_cast<int>(rc.bottom);
  EXPECT_EQ(os::GetWindowRect(drop), (os::Rect{left, top, left + static_cast<int>(rc.GetWidth()), top + 2 * 28 + 2}));
  os::PostMessageW(drop, os::WM_LBUTTONDOWN, 0, At(10, 28 + 14));  // the second row
  os::PostMessageW(drop, os::WM_LBUTTONUP, 0, At(10, 28 + 14));
  os::RunUntilIdle();
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(recorder.selections, std::vector<int>{1});
  EXPECT_FALSE(os::IsWindow(drop));
  EXPECT_FALSE(combo->IsDropped());

  // Escape and the focus going elsewhere close it and choose nothing.
  const struct {
    UINT message;
    WPARAM wParam;
  } closers[] = {{os::WM_KEYDOWN, os::VK_ESCAPE}, {os::WM_KILLFOCUS, 0}};
  for (const auto& closer : closers) {
    const HWND again = open();
    ASSERT_NE(again, nullptr);
    os::SendMessageW(again, closer.message, closer.wParam, 0);
    os::RunUntilIdle();
    EXPECT_FALSE(os::IsWindow(again)) << closer.message;
    EXPECT_FALSE(combo->IsDropped());
  }
  // So does a press on the combo's window: on the combo it only closes it.
  for (const LPARAM press : {At(rc.left + 5, rc.top + 5), At(5, 290)}) {
    const HWND again = open();
    ASSERT_NE(again, nullptr);
    os::PostMessageW(hwnd, os::WM_LBUTTONDOWN, 0, press);
    os::PostMessageW(hwnd, os::WM_LBUTTONUP, 0, press);
    os::RunUntilIdle();
    EXPECT_FALSE(os::IsWindow(again));
    EXPECT_EQ(os::FindWindowW(L"ComboWnd", nullptr), nullptr);
    EXPECT_FALSE(combo->IsDropped());
  }
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(recorder.selections, std::vector<int>{1});

  // A change of the items closes what shows the old ones.
  const HWND stale = open();
  ASSERT_NE(stale, nullptr);
  combo->RemoveAt(0);
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindow(stale));
  EXPECT_FALSE(combo->IsDropped());

  // A combo that goes while its drop-down is open takes the drop-down along.
  const HWND orphan = open();
  ASSERT_NE(orphan, nullptr);
  pm.RemoveNotifier(&recorder);
  owner.Close();
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindow(orphan));
}

}  // namespace
