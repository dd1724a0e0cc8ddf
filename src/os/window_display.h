// Where the program's own top-level windows appear: the desktop side of the
// window tree. The window system tells the display in force of every change
// of what a top-level window looks like from outside (shown or hidden, its
// rectangle, z-order band, opacity, region, styles, title, activation) and
// of its end; the UI library hands it each painted frame.
//
// The in-process twin is the default and shows nothing, so every test sees
// the headless window system. A desktop backend (os/x11_window_display.h)
// installs itself at start-up and turns the user's pointer and keys on its
// windows into the window system's messages.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "os/seam.h"
#include "os/window_server.h"
#include "os/window_system.h"

namespace os {

// A frame of a window's client area: 0xAARRGGBB, not premultiplied, row by
// row from the top left, width * height pixels.
struct WindowFrame {
  int width = 0;
  int height = 0;
  const std::uint32_t* argb = nullptr;
};

class IWindowDisplay {
 public:
  virtual ~IWindowDisplay() = default;
  // Something of window that shows on the desktop changed; called on any
  // thread, with no lock of the window system held. Children are reported
  // too: a display shows a child only when it presents frames of its own
  // (below), at its place inside its top-level window.
  virtual void WindowChanged(WindowHandle window) = 0;
  // window was destroyed (or died with its thread); IsWindow is false for
  // it by now, so a late change of another thread is not shown again.
  virtual void WindowDestroyed(WindowHandle window) = 0;
  // Part of window's look is out of date: WM_PAINT is to reach it soon, once
  // however often this is asked before it runs (a child's too: its paint
  // lays it out).
  virtual void RequestPaint(WindowHandle window) = 0;
  // The window's client area as it looks now; damage (client coordinates)
  // is what changed since the frame before. frame is valid during the call.
  // A child window's frames show only once it watches whether it shows
  // (below: a browser's page, whose frames come from elsewhere than a
  // paint); it then shows over its parents.
  virtual void Present(WindowHandle window, const WindowFrame& frame, const Rect& damage) = 0;
  // A child window whose frames come from elsewhere asks to hear whether it
  // is on the screen: shown(true) once it and its ancestors show, false
  // when it leaves the screen, so the source renders only while it shows.
  // Called on any thread with no lock of the display held; the watch ends
  // with the window. A display that shows nothing never calls it.
  virtual void WatchShown(WindowHandle child, std::function<void(bool shown)> shown) = 0;
  // The user pressed the left button on window's caption (its thread
  // asks, while handling the press): the desktop moves the window with the
  // pointer until the button is released, and its new rectangle comes back
  // as the window's own moves do. False when no move began (the button was
  // already released, or the window does not show), so the press is the
  // window's as any other.
  virtual bool BeginMove(WindowHandle window) = 0;
  // The same for a press on an edge or corner of the window's sizing frame
  // (edge: HTLEFT ... HTBOTTOMRIGHT): the desktop sizes the window from it,
  // never below minWidth x minHeight, until the button is released.
  virtual bool BeginSize(WindowHandle window, unsigned edge, int minWidth, int minHeight) = 0;
  // The program's pointer changed (SetCursor, ShowCursor): shape (one of
  // the IDC_ shapes, 0 for none) shows over its windows, or nothing while
  // visible is false. Called on any thread, often with the same values (each
  // pointer move chooses the shape again).
  virtual void ShowPointer(CursorHandle shape, bool visible) = 0;
};

class InProcessWindowDisplay final : public IWindowDisplay {
 public:
  void WindowChanged(WindowHandle) override {}
  void WindowDestroyed(WindowHandle) override {}
  void RequestPaint(WindowHandle) override {}
  void Present(WindowHandle, const WindowFrame&, const Rect&) override {}
  void WatchShown(WindowHandle, std::function<void(bool)>) override {}
  bool BeginMove(WindowHandle) override { return false; }
  bool BeginSize(WindowHandle, unsigned, int, int) override { return false; }
  void ShowPointer(CursorHandle, bool) override {}
};

IWindowDisplay& GetWindowDisplay();
// Returns the display it replaces (nullptr: the in-process twin); nullptr
// puts the twin back.
IWindowDisplay* InstallWindowDisplay(IWindowDisplay* display);

// Whether the pixel (x, y) of a window (its centre, in window coordinates)
// lies inside region; every pixel does for Kind::None.
bool IsInsideRegion(const WindowRegion& region, int x, int y);

// One run of a row that lies inside a region.
struct RegionSpan {
  int y = 0;
  int left = 0;   // first pixel inside
  int right = 0;  // one past the last
};
// The region's pixels within a width x height window as row runs, top to
// bottom and left to right (empty for a region that keeps nothing).
std::vector<RegionSpan> RegionSpans(const WindowRegion& region, int width, int height);

}  // namespace os
