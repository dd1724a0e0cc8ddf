// The start-up choice of the desktop, and the X11 window server against Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>

#include "os/desktop.h"
#include "os/input.h"
#include "os/input_synthesis.h"
#include "os/window_server.h"
#include "os/x11_window_server.h"
#include "support/x11_test_client.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopChoiceTest, TheVariableForcesAKindElseADisplayChoosesX11) {
  struct Case {
    const char* forced;
    const char* display;
    os::DesktopKind kind;
  };
  const Case cases[] = {
      {nullptr, nullptr, os::DesktopKind::InProcess},  {nullptr, "", os::DesktopKind::InProcess},
      {nullptr, ":0", os::DesktopKind::X11},           {"", ":0", os::DesktopKind::X11},
      {"inprocess", ":0", os::DesktopKind::InProcess}, {"x11", nullptr, os::DesktopKind::X11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.forced ? c.forced : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
    EXPECT_EQ(os::ChooseDesktop(c.forced, c.display), c.kind);
  }
}

TEST(DesktopChoiceTest, AnUnreachableServerFallsBackToTheInProcessDesktopSayingSoOnce) {
  setenv("TALVEX_DESKTOP", "x11", 1);
  setenv("DISPLAY", ":65000", 1);  // no server listens there
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os::StartDesktop(), os::DesktopKind::InProcess);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("in-process desktop"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(os::InstallInputSynthesizer(nullptr), nullptr) << "nothing was installed";
  EXPECT_EQ(os::InstallWindowServer(nullptr), nullptr);
}

class X11WindowServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    server = os::X11WindowServer::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(server, nullptr);
  }
  std::unique_ptr<os::X11WindowServer> server;
};

TEST_F(X11WindowServerTest, TheFocusedClientIsTheForegroundWithItsTitleClassAndFocus) {
  testsupport::X11TestClient client(testsupport::X11TestDisplay(), "Éditeur — 编辑器");
  client.Focus();
  const os::WindowHandle foreground = server->GetForegroundWindow();
  ASSERT_NE(foreground, nullptr);
  EXPECT_EQ(server->GetForeignWindowText(foreground), L"Éditeur — 编辑器");
  EXPECT_EQ(server->GetForeignClassName(foreground), L"X11Editor");
  os::GUIThreadInfo info;
  ASSERT_TRUE(server->GetGUIThreadInfo(std::thread::id(), info));
  EXPECT_EQ(info.hwndActive, foreground);
  EXPECT_EQ(info.hwndFocus, foreground);
  EXPECT_EQ(info.hwndCaret, nullptr) << "no caret of another program is known";
}

TEST_F(X11WindowServerTest, TheCursorMovesOnTheRealScreen) {
  server->SetCursorPos(os::Point{123, 45});
  EXPECT_EQ(server->GetCursorPos().x, 123);
  EXPECT_EQ(server->GetCursorPos().y, 45);
}

TEST_F(X11WindowServerTest, TheScreenCopyHasTheClientsPixelsAndIsClippedToTheScreen) {
  testsupport::X11TestClient client(testsupport::X11TestDisplay());
  client.Focus();  // at 0,0, 400 x 200
  client.Paint(0x3366CC);
  const os::ScreenPixels inside = server->CaptureScreen(os::Rect{10, 20, 30, 25});
  ASSERT_EQ(inside.width, 20);
  ASSERT_EQ(inside.height, 5);
  for (const std::uint32_t pixel : inside.argb) ASSERT_EQ(pixel, 0xFF3366CCu);
  const int width = server->GetScreenWidth();
  const os::ScreenPixels edge = server->CaptureScreen(os::Rect{width - 4, -10, width + 50, 2});
  EXPECT_EQ(edge.width, 4);
  EXPECT_EQ(edge.height, 2);
  EXPECT_TRUE(server->CaptureScreen(os::Rect{width, 0, width + 10, 10}).argb.empty());
}

}  // namespace
