// The window server of an X11 desktop: the foreground window
// (_NET_ACTIVE_WINDOW, else the top-level window of the input focus), its
// class (WM_CLASS) and title (_NET_WM_NAME, else WM_NAME), the focus
// window (XGetInputFocus; None or PointerRoot: no focus), the pointer, the
// screen's size and pixels (the root window, through MIT-SHM when the
// server has it).
//
// The program's own windows are on the X screen through the window display
// (os/x11_window_display.h); an X window of theirs reads as the program's
// window. What concerns them otherwise (focus and foreground among them, the caret of their threads, the cursor's
// display count and shape, the double-click time) stays with the in-process
// window server. No caret position of another program is known: its thread
// reports none.
#pragma once

#include <memory>

#include "os/window_server.h"

namespace os {

class X11WindowServer final : public IWindowServer {
 public:
  // Null when no server answers at displayName (null: $DISPLAY).
  static std::unique_ptr<X11WindowServer> Connect(const char* displayName);
  ~X11WindowServer() override;
  X11WindowServer(const X11WindowServer&) = delete;
  X11WindowServer& operator=(const X11WindowServer&) = delete;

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

 private:
  struct Impl;
  explicit X11WindowServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace os
