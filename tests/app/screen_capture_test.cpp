// The capture opened by the real main window: one overlay at a time.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/app_config.h"
#include "main_window_fixture.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "translate/scr_capture_wnd.h"

namespace {

class ScreenCaptureTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / "ScrCapture.xml",
                               skin_ / "ScrCapture.xml");
  }
  static int Overlays() { return CountWindowsOfClass(L"UIScrCaptureFrame"); }
};

TEST_F(ScreenCaptureTest, TheCaptureMessageOpensOneOverlayAndAgainOnlyAfterItEnds) {
  CreateMainWindow();
  os::SendMessageW(main_->GetHWND(), UM_SHOW_SCREEN_CAPTURE, 0, 0);
  ASSERT_EQ(Overlays(), 1);
  EXPECT_TRUE(CAppConfig::Instance()->m_captureActive);
  CScrCaptureWnd* first = GetScrCaptureWnd();
  os::SendMessageW(main_->GetHWND(), UM_SHOW_SCREEN_CAPTURE, 0, 0);  // while open: nothing
  EXPECT_EQ(Overlays(), 1);
  EXPECT_EQ(GetScrCaptureWnd(), first);
  os::SendMessageW(first->GetHWND(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  os::RunUntilIdle();
  EXPECT_EQ(Overlays(), 0);
  EXPECT_FALSE(CAppConfig::Instance()->m_captureActive);
  os::SendMessageW(main_->GetHWND(), UM_SHOW_SCREEN_CAPTURE, 0, 0);
  EXPECT_EQ(Overlays(), 1);
  os::DestroyWindow(GetScrCaptureWnd()->GetHWND());
}

TEST_F(ScreenCaptureTest, AnOverlayWithoutItsLayoutEndsAndLeavesTheFlagClear) {
  std::filesystem::remove(skin_ / "ScrCapture.xml");
  CreateMainWindow();
  os::SendMessageW(main_->GetHWND(), UM_SHOW_SCREEN_CAPTURE, 0, 0);
  os::RunUntilIdle();
  EXPECT_EQ(Overlays(), 0);
  EXPECT_FALSE(CAppConfig::Instance()->m_captureActive);
}

}  // namespace
