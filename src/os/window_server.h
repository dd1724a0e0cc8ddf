// The desktop-facing side of the window system: what the desktop answers
// about the screen, the focus and the foreground window, the pointer, the
// caret of the foreground application and the screen's pixels.
//
// The window system's own windows, their messages, queues and timers stay in
// os/window_system.h; only these queries go through the seam, so a real
// desktop backend (an X11 or Wayland connection) installs itself here and the
// feature code, which keeps calling the free functions of os/window_system.h
// and os/input.h (GetForegroundWindow, GetCursorPos, GetGUIThreadInfo, ...),
// does not change. The default is the in-process twin: the window system's
// own windows are the whole desktop, the screen is 1920 x 1080 and black. A
// backend hands focus and foreground changes of the program's own windows on
// to GetInProcessWindowServer(), which sends their focus and activation
// notices (WM_SETFOCUS, WM_KILLFOCUS, WM_NCACTIVATE).
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "os/seam.h"
#include "os/window_system.h"

namespace os {

struct GUIThreadInfo {
  WindowHandle hwndActive = nullptr;  // the thread's top-level window in the foreground
  WindowHandle hwndFocus = nullptr;
  WindowHandle hwndCaret = nullptr;
  Rect rcCaret;  // client coordinates of hwndCaret
};

using CursorHandle = int;  // 0: none

// Pixels of the screen, row by row from the top left, 0xAARRGGBB.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class IWindowServer {
 public:
  virtual ~IWindowServer() = default;

  // ---- focus and the foreground window (see os/window_system.h)
  virtual WindowHandle SetFocus(WindowHandle window) = 0;
  virtual WindowHandle GetFocus() = 0;
  virtual bool SetForegroundWindow(WindowHandle window) = 0;
  virtual WindowHandle GetForegroundWindow() = 0;

  // ---- windows of other programs: handles the server reported (the
  // foreground window, the window under a point) that the window system did
  // not make; GetClassNameW and GetWindowTextW ask these for them.
  virtual std::wstring GetForeignClassName(WindowHandle window) = 0;
  virtual std::wstring GetForeignWindowText(WindowHandle window) = 0;

  // ---- geometry of the desktop
  virtual WindowHandle WindowFromPoint(Point screenPoint) = 0;
  virtual int GetScreenWidth() = 0;
  virtual int GetScreenHeight() = 0;
  virtual unsigned GetDoubleClickTime() = 0;  // milliseconds

  // ---- the pointer
  virtual Point GetCursorPos() = 0;
  virtual void SetCursorPos(Point screenPoint) = 0;
  virtual int ShowCursor(bool show) = 0;
  virtual int GetCursorDisplayCount() = 0;
  virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
  virtual CursorHandle GetCursor() = 0;

  // ---- the caret and focus of a thread (see os/input.h)
  virtual bool GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) = 0;

  // ---- the screen's pixels: the part of area that lies on the screen;
  // empty when none does.
  virtual ScreenPixels CaptureScreen(const Rect& area) = 0;
};

// The in-process twin and default. Its state belongs to the window system
// (focus, foreground, cursor) and to the input services (carets, the cursor's
// display count and shape); testing::ResetWindowSystem and
// testing::ResetInput forget it.
class InProcessWindowServer final : public IWindowServer {
 public:
  WindowHandle SetFocus(WindowHandle window) override;
  WindowHandle GetFocus() override;
  bool SetForegroundWindow(WindowHandle window) override;
  WindowHandle GetForegroundWindow() override;
  std::wstring GetForeignClassName(WindowHandle window) override;
  std::wstring GetForeignWindowText(WindowHandle window) override;
  WindowHandle WindowFromPoint(Point screenPoint) override;
  int GetScreenWidth() override;
  int GetScreenHeight() override;
  unsigned GetDoubleClickTime() override;
  Point GetCursorPos() override;
  void SetCursorPos(Point screenPoint) override;
  int ShowCursor(bool show) override;
  int GetCursorDisplayCount() override;
  CursorHandle SetCursor(CursorHandle cursor) override;
  CursorHandle GetCursor() override;
  bool GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) override;
  ScreenPixels CaptureScreen(const Rect& area) override;

  // The size of the screen (each side at least 1), for tests and overlays.
  void SetScreenSize(int width, int height);
};

InProcessWindowServer& GetInProcessWindowServer();

IWindowServer& GetWindowServer();
// Returns the server it replaces (nullptr: the in-process twin); nullptr
// puts the twin back.
IWindowServer* InstallWindowServer(IWindowServer* server);

}  // namespace os
