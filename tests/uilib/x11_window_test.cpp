// A window of the UI library on a real X server (Xvfb), through the window
// display and the desktop present surface as the program installs them: the
// screen shows the window's painted bitmap, and the user's click on a
// button reaches the button's notification.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/window_display.h"
#include "os/x11_window_display.h"
#include "skin_fixture.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/x11_test_client.h"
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
  CPaintManagerUI& Manager() { return m_pm; }
  std::vector<std::wstring> clicks;
};

class X11UiWindowTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    display = os::X11WindowDisplay::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(display, nullptr);
    installedDisplay =
        std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display.get());
    installedSurface = std::make_unique<testsupport::Installed<IPresentSurface>>(InstallPresentSurface, &surface);
    for (int retry = 0; observer == nullptr && retry < 20; ++retry) {
      observer = XOpenDisplay(testsupport::X11TestDisplay());
      if (observer == nullptr) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(observer, nullptr);
  }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    installedSurface.reset();
    installedDisplay.reset();
    display.reset();
    if (observer != nullptr) XCloseDisplay(observer);
    SkinTest::TearDown();
  }

  static bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 3s); }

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

}  // namespace
