// Where a window's pixels go. On WM_PAINT the paint manager paints the
// window's controls into an ARGB bitmap of its client size and hands it to
// the present surface in force, which shows it on the screen.
//
// The in-process twin is the default and shows nothing (the desktop is
// headless in process). On a real desktop start-up installs
// DesktopPresentSurface, which hands the frames to the window display of the
// os layer (os/window_display.h: an X11 window per top-level window); the
// windows and their painting do not change.
#pragma once

#include "os/seam.h"
#include "uilib/render_engine.h"
#include "uilib/ui_defs.h"

class IPresentSurface {
 public:
  virtual ~IPresentSurface() = default;
  // The whole client area of window as it looks now; damage is the part
  // that changed since the frame before. bitmap is valid only during the call.
  virtual void Present(HWND window, const CArgbBitmap& bitmap, const CDuiRect& damage) = 0;
  // Part of window was invalidated: a surface that shows it has WM_PAINT
  // reach the window soon (once for many asks).
  virtual void RequestPaint(HWND window) = 0;
};

class InProcessPresentSurface final : public IPresentSurface {
 public:
  void Present(HWND, const CArgbBitmap&, const CDuiRect&) override {}
  void RequestPaint(HWND) override {}
};

// The frames go to the window display in force (os::GetWindowDisplay()).
class DesktopPresentSurface final : public IPresentSurface {
 public:
  void Present(HWND window, const CArgbBitmap& bitmap, const CDuiRect& damage) override;
  void RequestPaint(HWND window) override;
};

IPresentSurface& GetPresentSurface();
// Returns the surface it replaces (nullptr: the in-process twin); nullptr
// puts the twin back.
IPresentSurface* InstallPresentSurface(IPresentSurface* surface);
