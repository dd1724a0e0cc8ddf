// The program's own windows on an X11 desktop: each top-level window of the
// window system gets an X window that follows it, and the user's pointer and
// keys on those windows come back as the window system's messages.
//
//   - Tool windows that are not resizable (tips, overlays, menus) and
//     topmost ones are override-redirect: no window manager frames or moves
//     them. The others (settings, translation, search, chat) are managed,
//     named by WM_CLASS ("Talvex" and the window's class) and title, left
//     undecorated since the program draws its own caption; the manager's
//     moves come back as the window's rectangle.
//   - A press on a window's caption (BeginMove) moves it, and one on an edge
//     of its sizing frame (BeginSize) sizes it from that edge: the window
//     manager does when it supports _NET_WM_MOVERESIZE; otherwise (none, or
//     an override-redirect window) the event thread grabs the pointer and
//     moves or sizes the window by the pointer's travel until the button is
//     released.
//   - It follows the rectangle, the shown state, the topmost band (raised;
//     _NET_WM_STATE_ABOVE for managed windows), the opacity
//     (_NET_WM_WINDOW_OPACITY, which a compositor applies; without one the
//     window shows opaque), the region (the X Shape extension) and
//     click-through for a layered WS_EX_TRANSPARENT window (an empty input
//     shape). Without a compositor a layered window without a region shows
//     only its painted pixels (a bounding shape of the frame's non-clear
//     pixels), so its clear ones do not show as black.
//   - Frames: the damaged rectangle of each presented frame is put on the
//     window (MIT-SHM on a local server, XPutImage otherwise); the last frame
//     is kept, so an expose is redrawn without asking the program.
//   - A child window that presents frames of its own (a browser's page,
//     watched with WatchShown) gets an X window inside its top-level's, at
//     its place there through any windows between; it shows while it and
//     every ancestor show, and its watcher hears when that changes. Other
//     children get their paints (their layout runs then), not a window.
//   - Input: pointer motion, buttons (a second left press within the
//     double-click time: WM_LBUTTONDBLCLK), the wheel, keys with the text they
//     type (WM_CHAR per UTF-16 unit), focus in and out, and the window
//     manager's close request (WM_CLOSE) are posted to the window (keys to
//     its focus window). An override-redirect window the program activates
//     takes the keyboard focus, since no window manager gives it one. A
//     move or press first asks the window for the pointer's shape
//     (WM_SETCURSOR), and the shape the program sets (or hides) shows over
//     its windows.
//
// Threads: one connection of its own, used by the calling threads for the
// windows and frames and by an event thread of its own that reads the
// server's events; the windows' state is guarded by one lock, never held
// while a window-system call runs.
#pragma once

#include <memory>

#include "os/window_display.h"

namespace os {

class X11WindowDisplay final : public IWindowDisplay {
 public:
  // Null when no server answers at displayName (null: $DISPLAY) or it lacks
  // the Shape extension.
  static std::unique_ptr<X11WindowDisplay> Connect(const char* displayName);
  ~X11WindowDisplay() override;
  X11WindowDisplay(const X11WindowDisplay&) = delete;
  X11WindowDisplay& operator=(const X11WindowDisplay&) = delete;

  void WindowChanged(WindowHandle window) override;
  void WindowDestroyed(WindowHandle window) override;
  void RequestPaint(WindowHandle window) override;
  void Present(WindowHandle window, const WindowFrame& frame, const Rect& damage) override;
  void WatchShown(WindowHandle child, std::function<void(bool shown)> shown) override;
  bool BeginMove(WindowHandle window) override;
  bool BeginSize(WindowHandle window, unsigned edge, int minWidth, int minHeight) override;
  void ShowPointer(CursorHandle shape, bool visible) override;

  // The X window that shows window; 0 when none does (tests).
  unsigned long XWindowOf(WindowHandle window) const;

 private:
  struct Impl;
  explicit X11WindowDisplay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace os
