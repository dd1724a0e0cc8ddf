// A browser's page on a real X server (Xvfb): headless Chromium's frames are
// on the screen at the browser window's place inside a shown top-level
// window (through a window between them, as the chat window hosts it), the
// user's clicks and keys reach the page, and the page follows the window's
// size.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/cef.h"
#include "chromium_test_client.h"
#include "os/window_display.h"
#include "os/window_system.h"
#include "os/x11_window_display.h"
#include "support/child_window.h"
#include "support/desktop_fixture.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"
#include "support/x11_test_client.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned long kPageColour = 0x0AC81E;  // rgb(10, 200, 30)
constexpr unsigned long kTopColour = 0x2040C0;   // what the top-level window shows of its own

// A button and a text field on the left; the page's colour elsewhere, taller
// than the window (its scroll bar hidden). Each reports to the bound external.CallRequest.
const char* const kPage =
    "data:text/html,<style>::-webkit-scrollbar { display: none }</style>"
    "<body style='margin:0;height:2000px;background:rgb(10,200,30)'>"
    "<button id=b style='position:absolute;left:20px;top:20px;width:120px;height:40px' "
    "onclick=\"external.CallRequest('clicked')\" ondblclick=\"external.CallRequest('double')\">go</button>"
    "<input id=t style='position:absolute;left:20px;top:100px;width:150px' "
    "oninput=\"external.CallRequest('typed', this.value)\">"
    "<script>onresize = function () { external.CallRequest('size', innerWidth + 'x' + innerHeight) };"
    "onscroll = function () { external.CallRequest('scrolled', String(scrollY > 0)) };"
    "external.CallRequest('size', innerWidth + 'x' + innerHeight)</script>";

os::Lresult Plain(os::WindowHandle window, unsigned message, os::Wparam w, os::Lparam l) {
  return os::DefWindowProcW(window, message, w, l);
}

class ChromiumX11PageTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    DesktopTest::SetUp();
    chromium_ = testsupport::TestChromium(ca_, home_.path());
    if (!chromium_) GTEST_SKIP() << "chromium-headless-shell is not installed";
    display_ = os::X11WindowDisplay::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(display_, nullptr);
    installed_ = std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display_.get());
    ASSERT_TRUE(testsupport::StartChromiumEngine(*chromium_, app_));
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      testsupport::StopChromiumEngine();
    }
    os::testing::ResetWindowSystem();
    installed_.reset();
    display_.reset();
    DesktopTest::TearDown();
  }

  // A shown top-level window at (200, 150) painted kTopColour, a child
  // window in it at (30, 20), and the browser in that child at (10, 10),
  // 300 x 200, its page loaded.
  CefRefPtr<CefBrowser> Open() {
    os::WindowCreateParams top;
    top.className = L"TestTop";
    top.style = os::WS_POPUP;
    top.exStyle = os::WS_EX_TOOLWINDOW;
    top.proc = Plain;
    top.x = 200;
    top.y = 150;
    top.width = 600;
    top.height = 400;
    top_ = os::CreateWindowW(top);
    os::ShowWindow(top_, os::SW_SHOWNOACTIVATE);
    const std::vector<std::uint32_t> blue(600 * 400, 0xFF000000u | kTopColour);
    display_->Present(top_, os::WindowFrame{600, 400, blue.data()}, os::Rect{0, 0, 600, 400});
    between_ = testsupport::CreateChildWindow(top_, os::Rect{30, 20, 530, 320}, Plain, L"TestBetween");
    CefWindowInfo info;
    info.parent_window = between_;
    info.style = 0x56010000;  // a visible child, as the hosting control makes it
    info.x = 10;
    info.y = 10;
    info.width = 300;
    info.height = 200;
    if (!CefBrowserHost::CreateBrowser(info, client_, kPage, CefBrowserSettings(), nullptr, nullptr)) return nullptr;
    if (!Wait([&] { return !client_->Get(&chromiumtest::TestClient::loads).empty(); })) return nullptr;
    return client_->Get(&chromiumtest::TestClient::browser);
  }

  static bool Wait(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 20s); }

  bool PageCalled(const std::string& call) {
    return Wait([&] {
      const auto calls = app_->Calls();
      return std::find(calls.begin(), calls.end(), call) != calls.end();
    });
  }

  static int Differing(const os::Rect& area, unsigned long rgb) {
    return testsupport::ScreenPixelsDiffering(testsupport::X11TestDisplay(), static_cast<int>(area.left),
                                              static_cast<int>(area.top), static_cast<int>(area.Width()),
                                              static_cast<int>(area.Height()), rgb);
  }
  bool Shows(const os::Rect& area, unsigned long rgb) { return Wait([&] { return Differing(area, rgb) == 0; }); }

  testsupport::TestCa ca_;
  testsupport::TempFolder home_;
  std::optional<CefChromiumOptions> chromium_;
  std::unique_ptr<os::X11WindowDisplay> display_;
  std::unique_ptr<testsupport::Installed<os::IWindowDisplay>> installed_;
  bool started_ = false;
  CefRefPtr<chromiumtest::BindingApp> app_ = new chromiumtest::BindingApp();
  CefRefPtr<chromiumtest::TestClient> client_ = new chromiumtest::TestClient();
  os::WindowHandle top_ = nullptr;
  os::WindowHandle between_ = nullptr;
};

// The browser's place on the screen: (200 + 30 + 10, 150 + 20 + 10).
constexpr int kLeft = 240;
constexpr int kTop = 180;

TEST_F(ChromiumX11PageTest, ThePageIsOnTheScreenAtTheBrowserWindowsPlaceWhileItsAncestorsShow) {
  ASSERT_TRUE(Open());
  // Right of the button and the field the page is its colour; beside the
  // browser the top-level window shows its own.
  const os::Rect pageArea{kLeft + 200, kTop, kLeft + 300, kTop + 200};
  EXPECT_TRUE(Shows(pageArea, kPageColour)) << Differing(pageArea, kPageColour) << " pixels differ";
  EXPECT_TRUE(Shows(os::Rect{kLeft - 10, kTop - 10, kLeft, kTop + 200}, kTopColour));
  EXPECT_TRUE(Shows(os::Rect{kLeft + 300, kTop, kLeft + 310, kTop + 200}, kTopColour));

  // A hidden window between them hides the page; shown again, it is back.
  os::ShowWindow(between_, os::SW_HIDE);
  EXPECT_TRUE(Shows(pageArea, kTopColour)) << Differing(pageArea, kTopColour) << " pixels differ while hidden";
  os::ShowWindow(between_, os::SW_SHOWNOACTIVATE);
  EXPECT_TRUE(Shows(pageArea, kPageColour)) << Differing(pageArea, kPageColour) << " pixels differ when shown again";
}

TEST_F(ChromiumX11PageTest, TheUsersClicksWheelAndKeysReachThePage) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Shows(os::Rect{kLeft + 200, kTop, kLeft + 300, kTop + 200}, kPageColour));
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.MoveTo(kLeft + 20 + 60, kTop + 20 + 20);  // the button's centre
  user.Click(1);
  EXPECT_TRUE(PageCalled("CallRequest clicked"));
  user.Click(1);  // at once and in place: the second click of a double click
  EXPECT_TRUE(PageCalled("CallRequest double"));
  user.MoveTo(kLeft + 250, kTop + 150);
  user.Click(5);  // the wheel towards the user scrolls the page down
  EXPECT_TRUE(PageCalled("CallRequest scrolled true"));
  user.Click(4);
  EXPECT_TRUE(PageCalled("CallRequest scrolled false"));

  user.MoveTo(kLeft + 60, kTop + 110);  // in the text field, which the scrolls left in place
  user.Click(1);
  user.Key(XK_a, true);
  user.Key(XK_a, false);
  user.Chord({XK_Shift_L, XK_b});
  user.Key(XK_BackSpace, true);
  user.Key(XK_BackSpace, false);
  user.Key(XK_c, true);
  user.Key(XK_c, false);
  EXPECT_TRUE(PageCalled("CallRequest typed ac")) << "the field's last report: " << app_->Calls().back();
  EXPECT_TRUE(PageCalled("CallRequest typed aB"));
}

TEST_F(ChromiumX11PageTest, ThePageFollowsTheBrowserWindowsSize) {
  CefRefPtr<CefBrowser> browser = Open();
  ASSERT_TRUE(browser);
  EXPECT_TRUE(PageCalled("CallRequest size 300x200"));
  const os::WindowHandle window = browser->GetHost()->GetWindowHandle();
  os::SetWindowPos(window, nullptr, 10, 10, 420, 260, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  EXPECT_TRUE(PageCalled("CallRequest size 420x260"));
  const os::Rect grown{kLeft + 200, kTop, kLeft + 420, kTop + 260};
  EXPECT_TRUE(Shows(grown, kPageColour)) << Differing(grown, kPageColour) << " pixels differ";
}

}  // namespace
