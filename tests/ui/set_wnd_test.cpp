#include "ui/set_wnd.h"

#include <gtest/gtest.h>

#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"

namespace {

constexpr DWORD kSettingsStyle = 0x86CC0000;
constexpr DWORD kSettingsExStyle = 0x00000100;

class SetWndTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str()); }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    CPaintManagerUI::SetResourcePath(L"");
  }

  // As the shell creates it: the object lives as long as its window.
  static HWND CreateSettingsWindow() {
    auto* settings = new CSetWnd();
    return settings->Create(nullptr, L"NorbrookMouse", kSettingsStyle, kSettingsExStyle);
  }
};

TEST_F(SetWndTest, IsAWindowOfItsWellKnownClass) {
  const HWND hwnd = CreateSettingsWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), hwnd);
  EXPECT_EQ(os::GetWindowTextW(hwnd), L"NorbrookMouse");
  // Its window going takes the object with it (the leak check sees the rest).
  EXPECT_TRUE(os::DestroyWindow(hwnd));
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), nullptr);
}

TEST_F(SetWndTest, WithoutItsLayoutNoWindowIsLeftBehind) {
  testsupport::TempFolder emptySkin;
  CPaintManagerUI::SetResourcePath(os::PathToWide(emptySkin.path()).c_str());
  EXPECT_EQ(CreateSettingsWindow(), nullptr);
  EXPECT_EQ(os::FindWindowW(L"NorbrookMouse", nullptr), nullptr);
}

TEST_F(SetWndTest, FreesTheSwitchBlocksItReceives) {
  const HWND hwnd = CreateSettingsWindow();
  ASSERT_NE(hwnd, nullptr);
  for (const unsigned message : {UM_WORD_CAPTURE_SWITCH, UM_AUTO_START_SWITCH, UM_SCREEN_TRANS_SWITCH}) {
    for (const int code : {1, 2, 7}) EXPECT_TRUE(PostParamBlock(hwnd, message, code));
  }
  EXPECT_EQ(os::RunUntilIdle(), 9);
  EXPECT_TRUE(os::IsWindow(hwnd));
}

TEST_F(SetWndTest, OtherNoticesChangeNothingAndAnswerZero) {
  const HWND hwnd = CreateSettingsWindow();
  ASSERT_NE(hwnd, nullptr);
  for (const unsigned message : {UM_SET_BATTERY_STATE, UM_SET_CONNECTION_STATE, os::WM_USER + 3333}) {
    EXPECT_EQ(os::SendMessageW(hwnd, message, 0, 0), 0);
  }
  EXPECT_TRUE(os::IsWindow(hwnd));
}

}  // namespace
