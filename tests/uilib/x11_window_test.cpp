// A window of the UI library on a real X server (Xvfb), through the window
// display and the desktop present surface as the program installs them: the
// screen shows the window's painted bitmap, the user's click on a button
// reaches the button's notification, and a drag by the caption moves the
// window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/window_display.h"
#include "os/x11_window_display.h"
#include "skin_fixture.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/x11_test_client.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/present_surface.h"
#include "uilib/window_image.h"
#include "uilib/window_impl_base.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

class ShownWnd : public WindowImplBase {
 public:
  CDuiString GetSkinFile() override { return L"test_window.xml"; }
  const wchar_t* GetWindowClassName() const override { return L"ShownWnd"; }
  void OnClick(TNotifyUI& msg) override { clicks.push_back(msg.pSender->GetName().str()); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM, LPARAM lParam, bool& bHandled) override {
    bHandled = false;
    if (uMsg == os::WM_MOVE) lastMove = os::Point{static_cast<short>(lParam & 0xFFFF), static_cast<short>(lParam >> 16)};
    if (uMsg == os::WM_NCLBUTTONDOWN) ++captionPresses;
    if (uMsg == os::WM_LBUTTONDOWN) ++presses;
    if (uMsg == os::WM_LBUTTONDBLCLK) ++doubleClicks;
    return 0;
  }
  CPaintManagerUI& Manager() { return m_pm; }
  std::vector<std::wstring> clicks;
  os::Point lastMove;
  int captionPresses = 0;
  int presses = 0;  // on the client area
  int doubleClicks = 0;
};

class X11UiWindowTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    installedSurface = std::make_unique<testsupport::Installed<IPresentSurface>>(InstallPresentSurface, &surface);
    Attach(testsupport::X11TestDisplay());
  }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    installedSurface.reset();
    Detach();
    SkinTest::TearDown();
  }

  // Shows the windows on the X server at name, watched by a connection of
  // the test's own.
  void Attach(const char* name) {
    Detach();
    displayName = name;
    display = os::X11WindowDisplay::Connect(name);
    ASSERT_NE(display, nullptr);
    installedDisplay =
        std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display.get());
    for (int retry = 0; observer == nullptr && retry < 20; ++retry) {
      observer = XOpenDisplay(name);
      if (observer == nullptr) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(observer, nullptr);
  }
  void Detach() {
    installedDisplay.reset();
    display.reset();
    if (observer != nullptr) XCloseDisplay(observer);
    observer = nullptr;
  }

  // Where the window's X window lies on the screen.
  os::Point XWindowPlace(os::WindowHandle window) {
    Window child = 0;
    int x = -1, y = -1;
    XTranslateCoordinates(observer, display->XWindowOf(window), DefaultRootWindow(observer), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // A shown window of test_window.xml at (left, top), its paint on the screen.
  void ShowAt(ShownWnd& wnd, std::uint32_t exStyle, int left, int top) {
    ASSERT_NE(wnd.Create(nullptr, L"shown", os::WS_POPUP, exStyle), nullptr);
    os::SetWindowPos(wnd.GetHWND(), nullptr, left, top, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
    os::ShowWindow(wnd.GetHWND(), os::SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(observer, display->XWindowOf(wnd.GetHWND()), &attributes) != 0 &&
             attributes.map_state == IsViewable && XWindowPlace(wnd.GetHWND()) == os::Point{left, top};
    }));
  }

  // The screen point at the centre of a control of wnd.
  static os::Point CentreOf(ShownWnd& wnd, const wchar_t* name) {
    CControlUI* control = wnd.Manager().FindControl(name);
    if (control == nullptr) return {};
    const os::Rect rect = os::GetWindowRect(wnd.GetHWND());
    const CDuiRect pos = control->GetPos();
    return {rect.left + (pos.left + pos.right) / 2, rect.top + (pos.top + pos.bottom) / 2};
  }

  static bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 3s); }

  const char* displayName = nullptr;
  std::unique_ptr<os::X11WindowDisplay> display;
  DesktopPresentSurface surface;
  std::unique_ptr<testsupport::Installed<os::IWindowDisplay>> installedDisplay;
  std::unique_ptr<testsupport::Installed<IPresentSurface>> installedSurface;
  Display* observer = nullptr;
};

TEST_F(X11UiWindowTest, TheScreenShowsThePaintedWindowAndAClickReachesTheButton) {
  ShownWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"shown", os::WS_POPUP, os::WS_EX_TOOLWINDOW), nullptr);
  const os::WindowHandle hwnd = wnd.GetHWND();
  os::SetWindowPos(hwnd, nullptr, 120, 90, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
  os::ShowWindow(hwnd, os::SW_SHOWNOACTIVATE);
  const os::Rect rect = os::GetWindowRect(hwnd);
  ASSERT_EQ(rect.Width(), 400);

  // What the window's paint makes, opacity left out: without a compositor
  // the screen shows it opaque. Pixels outside the region are the desktop's.
  CArgbBitmap painted(400, static_cast<int>(rect.Height()));
  wnd.Manager().Paint(&painted);
  const os::WindowRegion region = os::GetWindowRegion(hwnd);
  const auto mismatches = [&] {
    XSync(observer, False);
    XImage* image = XGetImage(observer, DefaultRootWindow(observer), static_cast<int>(rect.left),
                              static_cast<int>(rect.top), 400, static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
    int wrong = 0;
    for (int y = 0; y < painted.GetHeight(); ++y) {
      for (int x = 0; x < painted.GetWidth(); ++x) {
        if (!IsInsideWindowRegion(region, x, y)) continue;
        wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != (painted.GetPixel(x, y) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return wrong;
  };
  EXPECT_TRUE(PumpUntil([&] { return mismatches() == 0; })) << mismatches() << " pixels differ";

  // A control that changes asks for a paint, and its damage reaches the screen.
  CControlUI* titleBar = wnd.Manager().FindControl(L"title_bar");
  ASSERT_NE(titleBar, nullptr);
  titleBar->SetBkColor(0xFF3366CCu);
  wnd.Manager().Paint(&painted);
  EXPECT_TRUE(PumpUntil([&] { return mismatches() == 0; })) << mismatches() << " pixels differ after the change";

  CControlUI* ok = wnd.Manager().FindControl(L"ok_btn");
  ASSERT_NE(ok, nullptr);
  const CDuiRect button = ok->GetPos();
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.MoveTo(static_cast<int>(rect.left + (button.left + button.right) / 2),
              static_cast<int>(rect.top + (button.top + button.bottom) / 2));
  user.Click(1);
  EXPECT_TRUE(PumpUntil([&] { return !wnd.clicks.empty(); }));
  EXPECT_EQ(wnd.clicks, std::vector<std::wstring>{L"ok_btn"});
}

// A press on the caption's title, motion and release: the window follows the
// pointer's travel on the screen and in the window system, for the windows
// no manager moves (override-redirect) and for managed ones when no window
// manager runs; once released, the pointer moves alone again.
TEST_F(X11UiWindowTest, ADragByTheCaptionMovesTheWindowByThePointersTravel) {
  struct Case {
    const char* kind;
    std::uint32_t exStyle;
  };
  for (const Case& c : {Case{"override-redirect tool window", os::WS_EX_TOOLWINDOW}, Case{"managed window", 0u}}) {
    SCOPED_TRACE(c.kind);
    ShownWnd wnd;
    ShowAt(wnd, c.exStyle, 200, 150);
    const os::WindowHandle hwnd = wnd.GetHWND();
    const os::Point grip = CentreOf(wnd, L"title_label");
    ASSERT_GT(grip.y, 150);
    ASSERT_LT(grip.y, 150 + 30);

    testsupport::X11UserInput user(displayName);
    user.MoveTo(static_cast<int>(grip.x), static_cast<int>(grip.y));
    user.Button(1, true);
    user.MoveTo(static_cast<int>(grip.x) + 137, static_cast<int>(grip.y) + 64);
    const os::Point moved{337, 214};
    EXPECT_TRUE(PumpUntil([&] {
      const os::Rect rect = os::GetWindowRect(hwnd);
      return os::Point{rect.left, rect.top} == moved && XWindowPlace(hwnd) == moved;
    })) << "window at " << os::GetWindowRect(hwnd).left << "," << os::GetWindowRect(hwnd).top << ", X window at "
        << XWindowPlace(hwnd).x << "," << XWindowPlace(hwnd).y;
    user.MoveTo(static_cast<int>(grip.x) + 40, static_cast<int>(grip.y) + 20);
    EXPECT_TRUE(PumpUntil([&] { return XWindowPlace(hwnd) == os::Point{240, 170}; }));
    user.Button(1, false);
    EXPECT_TRUE(PumpUntil([&] { return wnd.lastMove == os::Point{240, 170}; })) << "WM_MOVE follows";
    EXPECT_EQ(os::GetWindowRect(hwnd).Width(), 400) << "a move keeps the size";
    EXPECT_TRUE(wnd.clicks.empty());

    // Released: the pointer moves alone.
    user.MoveTo(600, 500);
    testsupport::PumpUntil([] { return false; }, 150ms);
    EXPECT_EQ(XWindowPlace(hwnd), (os::Point{240, 170}));
    const os::Rect rect = os::GetWindowRect(hwnd);
    EXPECT_EQ((os::Point{rect.left, rect.top}), (os::Point{240, 170}));
    wnd.Close();
    PumpUntil([&] { return !os::IsWindow(hwnd); });
  }
}

// A press on the sizing frame and a drag size the window from that edge,
// on the screen and in the window system; the opposite edges stay, and it
// never gets smaller than the layout's minimum.
TEST_F(X11UiWindowTest, ADragOnTheSizingFrameSizesTheWindowFromThatEdge) {
  ShownWnd wnd;
  ShowAt(wnd, os::WS_EX_TOOLWINDOW, 200, 150);
  const os::WindowHandle hwnd = wnd.GetHWND();
  wnd.Manager().SetSizeBox(CDuiRect(4, 4, 4, 4));
  wnd.Manager().SetMinInfo(200, 100);
  const os::Rect start = os::GetWindowRect(hwnd);
  const auto xRect = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(observer, display->XWindowOf(hwnd), &attributes);
    const os::Point place = XWindowPlace(hwnd);
    return os::Rect{place.x, place.y, place.x + attributes.width, place.y + attributes.height};
  };
  const auto sizedTo = [&](const os::Rect& wanted) {
    return PumpUntil([&] { return os::GetWindowRect(hwnd) == wanted && xRect() == wanted; });
  };
  testsupport::X11UserInput user(displayName);

  // The bottom right corner: wider and taller, then no smaller than the minimum.
  const int cornerX = static_cast<int>(start.right) - 2, cornerY = static_cast<int>(start.bottom) - 2;
  user.MoveTo(cornerX, cornerY);
  user.Button(1, true);
  user.MoveTo(cornerX + 60, cornerY + 40);
  EXPECT_TRUE(sizedTo(os::Rect{start.left, start.top, start.right + 60, start.bottom + 40}));
  user.MoveTo(cornerX - 1000, cornerY - 1000);
  EXPECT_TRUE(sizedTo(os::Rect{start.left, start.top, start.left + 200, start.top + 100}));
  user.MoveTo(cornerX + 10, cornerY + 20);
  user.Button(1, false);
  const os::Rect grown{start.left, start.top, start.right + 10, start.bottom + 20};
  EXPECT_TRUE(sizedTo(grown));

  // The left edge: the right one stays.
  const int edgeY = static_cast<int>(start.top + start.bottom) / 2;
  user.MoveTo(static_cast<int>(grown.left) + 1, edgeY);
  user.Button(1, true);
  user.MoveTo(static_cast<int>(grown.left) - 29, edgeY + 50);
  EXPECT_TRUE(sizedTo(os::Rect{grown.left - 30, grown.top, grown.right, grown.bottom}));
  user.Button(1, false);
  EXPECT_EQ(wnd.captionPresses, 2) << "the window hears of each press as one on its frame";
  EXPECT_EQ(wnd.presses, 0);
  EXPECT_TRUE(wnd.clicks.empty());
}

// The caption's button keeps its press: the window stays and the button is
// clicked.
TEST_F(X11UiWindowTest, APressOnAButtonInTheCaptionClicksItAndMovesNothing) {
  ShownWnd wnd;
  ShowAt(wnd, os::WS_EX_TOOLWINDOW, 200, 150);
  const os::Point button = CentreOf(wnd, L"closebtn");
  ASSERT_LT(button.y, 150 + 30) << "the close button lies in the caption";
  testsupport::X11UserInput user(displayName);
  user.MoveTo(static_cast<int>(button.x), static_cast<int>(button.y));
  user.Button(1, true);
  // The press handled while the button is still down, as a caption's would be.
  ASSERT_TRUE(PumpUntil([&] { return wnd.presses + wnd.captionPresses == 1; }));
  user.MoveTo(static_cast<int>(button.x) + 3, static_cast<int>(button.y) + 2);
  user.Button(1, false);
  EXPECT_TRUE(PumpUntil([&] { return !wnd.clicks.empty(); }));
  EXPECT_EQ(wnd.clicks, std::vector<std::wstring>{L"closebtn"});
  EXPECT_EQ(wnd.captionPresses, 0);
  EXPECT_EQ(XWindowPlace(wnd.GetHWND()), (os::Point{200, 150}));
  const os::Rect rect = os::GetWindowRect(wnd.GetHWND());
  EXPECT_EQ((os::Point{rect.left, rect.top}), (os::Point{200, 150}));
}

// Under a window manager that moves windows on request, the caption's press
// asks it to (_NET_WM_MOVERESIZE, direction move, from the press's place),
// and a release it did not take cancels the request.
TEST_F(X11UiWindowTest, UnderAWindowManagerTheCaptionAsksItToMoveTheWindow) {
  testsupport::PrivateXServer server;
  if (server.Display() == nullptr) GTEST_SKIP() << "Xvfb could not be started";
  std::optional<testsupport::X11WindowManagerStandIn> manager;
  manager.emplace(server.Display());
  Attach(server.Display());
  ShownWnd wnd;
  ShowAt(wnd, 0, 200, 150);
  const os::Point grip = CentreOf(wnd, L"title_label");
  testsupport::X11UserInput user(server.Display());
  user.MoveTo(static_cast<int>(grip.x), static_cast<int>(grip.y));
  user.Button(1, true);
  EXPECT_TRUE(PumpUntil([&] { return wnd.captionPresses == 1; })) << "the window hears of a caption press";
  const std::vector<testsupport::X11WindowManagerStandIn::MoveResize> asked = manager->WaitForMoveResize(1, 3s);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].window, display->XWindowOf(wnd.GetHWND()));
  EXPECT_EQ(asked[0].data[0], grip.x);
  EXPECT_EQ(asked[0].data[1], grip.y);
  EXPECT_EQ(asked[0].data[2], 8) << "move";
  EXPECT_EQ(asked[0].data[3], 1) << "the left button";
  EXPECT_EQ(asked[0].data[4], 1) << "a normal application";

  // The stand-in moves nothing: the release reaches the window and cancels.
  user.MoveTo(static_cast<int>(grip.x) + 50, static_cast<int>(grip.y) + 50);
  user.Button(1, false);
  const std::vector<testsupport::X11WindowManagerStandIn::MoveResize> after = manager->WaitForMoveResize(2, 3s);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].data[2], 11) << "cancel";
  EXPECT_EQ(XWindowPlace(wnd.GetHWND()), (os::Point{200, 150}));
  EXPECT_TRUE(wnd.clicks.empty());
  os::testing::ResetWindowSystem();
  Detach();
}

// Under such a window manager a press on the sizing frame asks it to size the
// window from that edge, with the layout's minimum among the size hints.
TEST_F(X11UiWindowTest, UnderAWindowManagerTheSizingFrameAsksItToSizeTheWindow) {
  testsupport::PrivateXServer server;
  if (server.Display() == nullptr) GTEST_SKIP() << "Xvfb could not be started";
  testsupport::X11WindowManagerStandIn manager(server.Display());
  Attach(server.Display());
  ShownWnd wnd;
  ShowAt(wnd, 0, 200, 150);
  wnd.Manager().SetSizeBox(CDuiRect(4, 4, 4, 4));
  wnd.Manager().SetMinInfo(200, 100);
  const os::Rect rect = os::GetWindowRect(wnd.GetHWND());
  testsupport::X11UserInput user(server.Display());
  user.MoveTo(static_cast<int>(rect.right) - 2, static_cast<int>(rect.bottom) - 2);
  user.Button(1, true);
  EXPECT_TRUE(PumpUntil([&] { return wnd.captionPresses == 1; })) << "the window hears of a press on its frame";
  const std::vector<testsupport::X11WindowManagerStandIn::MoveResize> asked = manager.WaitForMoveResize(1, 3s);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].data[2], 4) << "size from the bottom right corner";
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(observer, display->XWindowOf(wnd.GetHWND()), &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) != 0);
  EXPECT_EQ(hints.min_width, 200);
  EXPECT_EQ(hints.min_height, 100);
  user.Button(1, false);
  os::testing::ResetWindowSystem();
  Detach();
}

// On the desktop a click on a combo shows its items below it, a click on a
// row chooses that item, and a click on another window closes them.
TEST_F(X11UiWindowTest, AComboShowsItsItemsOnTheScreenAndAClickOnARowChoosesIt) {
  ShownWnd wnd;
  ShowAt(wnd, os::WS_EX_TOOLWINDOW, 200, 150);
  static_cast<CTabLayoutUI*>(wnd.Manager().FindControl(L"pages")->GetInterface(L"TabLayout"))->SelectItem(1);
  wnd.Manager().UpdateLayout();
  auto* combo = static_cast<CComboUI*>(wnd.Manager().FindControl(L"lang_combo")->GetInterface(L"Combo"));
  ASSERT_NE(combo, nullptr);
  const os::Point at = CentreOf(wnd, L"lang_combo");
  testsupport::X11UserInput user(displayName);
  const auto open = [&] {
    user.MoveTo(static_cast<int>(at.x), static_cast<int>(at.y));
    user.Click(1);
    os::WindowHandle drop = nullptr;
    PumpUntil([&] {
      drop = os::FindWindowW(L"ComboWnd", nullptr);
      XWindowAttributes attributes{};
      return drop != nullptr && XGetWindowAttributes(observer, display->XWindowOf(drop), &attributes) != 0 &&
             attributes.map_state == IsViewable;
    });
    return drop;
  };

  const os::WindowHandle drop = open();
  ASSERT_NE(drop, nullptr) << "no drop-down on the screen";
  const os::Point corner = XWindowPlace(drop);
  EXPECT_EQ(corner.x, 200 + combo->GetPos().left);
  EXPECT_EQ(corner.y, 150 + combo->GetPos().bottom);
  user.MoveTo(static_cast<int>(corner.x) + 10, static_cast<int>(corner.y) + 28 + 14);  // the second row
  user.Click(1);
  EXPECT_TRUE(PumpUntil([&] { return combo->GetCurSel() == 1 && !os::IsWindow(drop); }));

  const os::WindowHandle again = open();
  ASSERT_NE(again, nullptr);
  const os::Point elsewhere = CentreOf(wnd, L"ok_btn");  // the keyboard focus goes there
  user.MoveTo(static_cast<int>(elsewhere.x), static_cast<int>(elsewhere.y));
  user.Click(1);
  EXPECT_TRUE(PumpUntil([&] { return !os::IsWindow(again); })) << "a click elsewhere leaves the drop-down open";
  EXPECT_EQ(combo->GetCurSel(), 1);
}

// A double click is two quick presses on one window: a press on another
// window between them makes the second a press of its own.
TEST_F(X11UiWindowTest, APressOnAnotherWindowBetweenTwoPressesEndsTheDoubleClick) {
  ShownWnd first;
  ShownWnd second;
  ShowAt(first, os::WS_EX_TOOLWINDOW, 100, 100);
  ShowAt(second, os::WS_EX_TOOLWINDOW, 600, 100);
  const os::Point a = CentreOf(first, L"ok_btn");
  const os::Point b = CentreOf(second, L"ok_btn");
  testsupport::X11UserInput user(displayName);
  const auto clickAt = [&](os::Point at) {
    user.MoveTo(static_cast<int>(at.x), static_cast<int>(at.y));
    user.Click(1);
  };
  clickAt(a);
  clickAt(b);
  clickAt(a);
  ASSERT_TRUE(PumpUntil([&] { return first.presses == 2 && second.presses == 1; }))
      << first.presses << " and " << second.presses << " presses, " << first.doubleClicks << " double clicks";
  EXPECT_EQ(first.doubleClicks, 0);
  clickAt(a);  // right after the last one on the same window
  EXPECT_TRUE(PumpUntil([&] { return first.doubleClicks == 1; }));
  EXPECT_EQ(first.presses, 2);
}

}  // namespace
