// A hosted browser window on a real X server (Xvfb) with headless Chromium,
// through the window display and the present surface as the program
// installs them: placed in its top-level window the way the chat window
// places it, its page is on the screen at the place its layout gives the
// browser.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "chat/browser_host.h"
#include "engine_fixture.h"
#include "os/window_display.h"
#include "os/x11_window_display.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"
#include "support/x11_test_client.h"
#include "uilib/present_surface.h"

namespace {

using namespace std::chrono_literals;

using chattest::LoadCountingOwner;

class ChromiumX11HostTest : public chattest::EngineTest {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    chromium_ = testsupport::TestChromium(ca_, home_.path());
    if (!chromium_) GTEST_SKIP() << "chromium-headless-shell is not installed";
    display_ = os::X11WindowDisplay::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(display_, nullptr);
    installed_ = std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display_.get());
    installedSurface_ = std::make_unique<testsupport::Installed<IPresentSurface>>(InstallPresentSurface, &surface_);
    CefUseChromium(chromium_);
    EngineTest::SetUp();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      EngineTest::TearDown();
      CefUseChromium(std::nullopt);
    }
    os::testing::ResetWindowSystem();
    installedSurface_.reset();
    installed_.reset();
    display_.reset();
  }

  static int Differing(const os::Rect& area, unsigned long rgb) {
    return testsupport::ScreenPixelsDiffering(testsupport::X11TestDisplay(), static_cast<int>(area.left),
                                              static_cast<int>(area.top), static_cast<int>(area.Width()),
                                              static_cast<int>(area.Height()), rgb);
  }

  testsupport::TestCa ca_;
  testsupport::TempFolder home_;
  std::optional<CefChromiumOptions> chromium_;
  std::unique_ptr<os::X11WindowDisplay> display_;
  std::unique_ptr<testsupport::Installed<os::IWindowDisplay>> installed_;
  DesktopPresentSurface surface_;  // as the program installs it
  std::unique_ptr<testsupport::Installed<IPresentSurface>> installedSurface_;
  bool started_ = false;
};

TEST_F(ChromiumX11HostTest, TheHostedPageIsOnTheScreenWhereTheLayoutPutsTheBrowser) {
  os::WindowCreateParams params;
  params.className = L"TestTop";
  params.style = os::WS_POPUP;
  params.exStyle = os::WS_EX_TOOLWINDOW;
  params.proc = os::DefWindowProcW;
  params.x = 200;
  params.y = 150;
  params.width = 600;
  params.height = 400;
  const os::WindowHandle top = os::CreateWindowW(params);
  os::ShowWindow(top, os::SW_SHOWNOACTIVATE);
  const std::vector<std::uint32_t> blue(600 * 400, 0xFF2040C0u);
  display_->Present(top, os::WindowFrame{600, 400, blue.data()}, os::Rect{0, 0, 600, 400});

  LoadCountingOwner owner;
  auto* window = new CBrowserWnd();  // deletes itself with its window
  window->Init(top, L"data:text/html,<body style='background:rgb(10,200,30)'></body>", &owner);
  ASSERT_NE(window->Create(top, L"Talvex", os::WS_CHILD | os::WS_VISIBLE, os::WS_EX_TOOLWINDOW), nullptr);
  // Placed at once, as the chat window places it: before the browser exists,
  // which lays out its control only once it comes.
  os::SetWindowPos(window->GetHWND(), nullptr, 30, 20, 300, 200, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return owner.loads > 0; }, 20s));
  const os::Rect place{230, 170, 530, 370};
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Differing(place, 0x0AC81E) == 0; }, 20s))
      << Differing(place, 0x0AC81E) << " pixels differ";
  EXPECT_EQ(Differing(os::Rect{200, 150, 230, 370}, 0x2040C0), 0);
}

}  // namespace
