// The desktop-facing seams of the window system: the window server, input
// synthesis and the clipboard. An installed backend answers every free
// function the feature code calls, and the in-process twins come back when
// it goes.
#include "os/window_server.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/clipboard.h"
#include "os/input.h"
#include "os/input_synthesis.h"
#include "os/window_system.h"
#include "support/installed.h"

namespace {

using os::Point;
using os::Rect;
using os::WindowHandle;

// A desktop with fixed answers, as a real backend would give them.
class FixedDesktop final : public os::IWindowServer {
 public:
  WindowHandle SetFocus(WindowHandle window) override { return std::exchange(focus, window); }
  WindowHandle GetFocus() override { return focus; }
  bool SetForegroundWindow(WindowHandle window) override {
    foreground = window;
    return true;
  }
  WindowHandle GetForegroundWindow() override { return foreground; }
  std::wstring GetForeignClassName(WindowHandle window) override {
    return window == foreground ? L"Gedit" : L"";
  }
  std::wstring GetForeignWindowText(WindowHandle window) override {
    return window == foreground ? L"notes.txt" : L"";
  }
  WindowHandle WindowFromPoint(Point) override { return foreground; }
  int GetScreenWidth() override { return 640; }
  int GetScreenHeight() override { return 480; }
  unsigned GetDoubleClickTime() override { return 321; }
  Point GetCursorPos() override { return cursor; }
  void SetCursorPos(Point point) override { cursor = point; }
  int ShowCursor(bool show) override { return show ? 0 : -1; }
  int GetCursorDisplayCount() override { return 0; }
  os::CursorHandle SetCursor(os::CursorHandle cursor) override { return cursor; }
  os::CursorHandle GetCursor() override { return os::IDC_HAND; }
  bool GetGUIThreadInfo(std::thread::id, os::GUIThreadInfo& info) override {
    info = {};
    info.hwndActive = foreground;
    info.hwndCaret = foreground;
    info.rcCaret = Rect{12, 34, 14, 50};
    return true;
  }
  os::ScreenPixels CaptureScreen(const Rect&) override { return {1, 1, {0xFF112233u}}; }

  WindowHandle foreground = reinterpret_cast<WindowHandle>(0x1000);  // a window of another program
  WindowHandle focus = nullptr;
  Point cursor{7, 9};
};

WindowHandle MakeWindow() {
  os::WindowCreateParams params;
  params.className = L"SeamTest";
  params.x = 10;
  params.y = 20;
  params.width = 200;
  params.height = 100;
  params.proc = [](WindowHandle, unsigned, os::Wparam, os::Lparam) -> os::Lresult { return 0; };
  return os::CreateWindowW(params);
}

class WindowServerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    os::testing::ResetWindowSystem();
    os::testing::ResetInput();
    os::GetInProcessClipboard().Reset();
  }
};

TEST_F(WindowServerTest, AnInstalledServerAnswersTheFreeFunctionsAndTheTwinComesBack) {
  const WindowHandle own = MakeWindow();
  ASSERT_TRUE(os::SetForegroundWindow(own));
  FixedDesktop desktop;
  {
    testsupport::Installed<os::IWindowServer> installed(os::InstallWindowServer, &desktop);
    EXPECT_EQ(os::GetForegroundWindow(), desktop.foreground);
    // The window of another program is named by the server, the program's
    // own windows by the window system.
    EXPECT_EQ(os::GetWindowTextW(desktop.foreground), L"notes.txt");
    EXPECT_EQ(os::GetClassNameW(desktop.foreground), L"Gedit");
    EXPECT_EQ(os::GetClassNameW(own), L"SeamTest");
    EXPECT_EQ(os::GetCursorPos(), (Point{7, 9}));
    os::SetCursorPos({70, 90});
    EXPECT_EQ(desktop.cursor, (Point{70, 90}));
    EXPECT_EQ(os::GetScreenWidth(), 640);
    EXPECT_EQ(os::GetScreenHeight(), 480);
    EXPECT_EQ(os::GetDoubleClickTime(), 321u);
    EXPECT_EQ(os::GetCursor(), os::IDC_HAND);
    os::GUIThreadInfo info;
    ASSERT_TRUE(os::GetGUIThreadInfo(std::thread::id(), info));
    EXPECT_EQ(info.hwndCaret, desktop.foreground);
    EXPECT_EQ(info.rcCaret, (Rect{12, 34, 14, 50}));
    // The window tree stays in process, but a maximised window fills the
    // screen the server reports.
    os::ShowWindow(own, os::SW_MAXIMIZE);
    EXPECT_EQ(os::GetWindowRect(own), (Rect{0, 0, 640, 480}));
  }
  EXPECT_EQ(os::GetForegroundWindow(), own);
  EXPECT_EQ(os::GetScreenWidth(), 1920);
  EXPECT_EQ(os::GetCursorPos(), (Point{0, 0}));
}

TEST_F(WindowServerTest, TheTwinCapturesOnlyWhatLiesOnTheScreen) {
  os::GetInProcessWindowServer().SetScreenSize(100, 50);
  struct Case {
    Rect area;
    int width;
    int height;
  };
  const Case cases[] = {
      {{10, 10, 30, 20}, 20, 10},   // inside
      {{-5, -5, 10, 10}, 10, 10},   // over the top left corner
      {{90, 40, 200, 90}, 10, 10},  // over the bottom right corner
      {{100, 0, 120, 10}, 0, 0},    // right of the screen
      {{20, 20, 20, 30}, 0, 0},     // no width
  };
  for (const Case& c : cases) {
    const os::ScreenPixels pixels = os::GetWindowServer().CaptureScreen(c.area);
    EXPECT_EQ(pixels.width, c.width) << c.area.left << "," << c.area.top;
    EXPECT_EQ(pixels.height, c.height) << c.area.left << "," << c.area.top;
    EXPECT_EQ(pixels.argb.size(), static_cast<std::size_t>(c.width * c.height));
  }
}

// Records what the program would have sent to the desktop.
class RecordingSynthesizer final : public os::IInputSynthesizer {
 public:
  void KeyEvent(unsigned vk, unsigned, std::uint32_t flags, std::uintptr_t) override {
    sent.push_back("key " + std::to_string(vk) + ((flags & os::KEYEVENTF_KEYUP) != 0 ? " up" : " down"));
  }
  void MouseEvent(unsigned message, Point point, int, std::uintptr_t) override {
    sent.push_back("mouse " + std::to_string(message) + " at " + std::to_string(point.x) + "," +
                   std::to_string(point.y));
  }
  bool TypeCharacter(WindowHandle, char16_t unit) override {
    sent.push_back("char " + std::to_string(static_cast<unsigned>(unit)));
    return true;
  }
  std::vector<std::string> sent;
};

TEST_F(WindowServerTest, InjectedInputGoesToTheInstalledSynthesizerAndNotToTheInProcessStream) {
  const WindowHandle field = MakeWindow();
  int hookCalls = 0;
  const os::HookHandle hook = os::SetLowLevelKeyboardHook([&hookCalls](int, os::Wparam, os::Lparam) {
    ++hookCalls;
    return os::Lresult{0};
  });
  RecordingSynthesizer synthesizer;
  {
    testsupport::Installed<os::IInputSynthesizer> installed(os::InstallInputSynthesizer, &synthesizer);
    os::KeybdEvent(os::VK_CONTROL, 0, 0);
    EXPECT_EQ(os::SendInput({os::KeyInput{'V', 0}, os::KeyInput{'V', os::KEYEVENTF_KEYUP},
                             os::MouseInput{os::WM_LBUTTONDOWN, {5, 6}, 0}}),
              3u);
    os::MouseEvent(os::WM_LBUTTONUP, {5, 6});
    EXPECT_TRUE(os::TypeCharacter(field, u'x'));
    os::RunUntilIdle();
  }
  EXPECT_EQ(synthesizer.sent, (std::vector<std::string>{"key 17 down", "key 86 down", "key 86 up",
                                                        "mouse 513 at 5,6", "mouse 514 at 5,6", "char 120"}));
  EXPECT_EQ(hookCalls, 0);
  EXPECT_GE(os::GetAsyncKeyState(os::VK_CONTROL), 0);  // the in-process key state never saw it
  // The twin is back: the next key takes the in-process path.
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::RunUntilIdle();
  EXPECT_EQ(hookCalls, 1);
  os::UnhookWindowsHookEx(hook);
}

// A clipboard backend that logs each call and keeps one block.
class LoggingClipboard final : public os::IClipboard {
 public:
  bool Open(WindowHandle) override { return Log("open"); }
  bool Close() override { return Log("close"); }
  bool Empty() override { return Log("empty"); }
  bool SetData(unsigned format, std::string block) override {
    blocks[format] = std::move(block);
    return Log("set " + std::to_string(format));
  }
  std::optional<std::string> GetData(unsigned format) override {
    Log("get " + std::to_string(format));
    const auto found = blocks.find(format);
    if (found == blocks.end()) return std::nullopt;
    return found->second;
  }
  bool IsFormatAvailable(unsigned format) override { return blocks.count(format) != 0; }
  WindowHandle GetOwner() override { return nullptr; }
  unsigned RegisterFormat(std::wstring_view) override { return 0xC123; }

  bool Log(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
  std::vector<std::string> calls;
  std::map<unsigned, std::string> blocks;
};

TEST_F(WindowServerTest, TheTypedClipboardHelpersGoThroughTheInstalledClipboard) {
  LoggingClipboard clipboard;
  {
    testsupport::Installed<os::IClipboard> installed(os::InstallClipboard, &clipboard);
    ASSERT_TRUE(os::SetClipboardText(L"你好"));
    EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"你好"));
    EXPECT_TRUE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
    EXPECT_EQ(os::RegisterClipboardFormatW(L"HTML Format"), 0xC123u);
  }
  EXPECT_EQ(clipboard.calls,
            (std::vector<std::string>{"open", "empty", "set 13", "close", "open", "get 13", "close"}));
  // Nothing reached the in-process clipboard.
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
}

}  // namespace
