// Where a window's pixels go. On WM_PAINT the paint manager paints the
// window's controls into an ARGB bitmap of its client size and hands it to
// the present surface in force, which shows it on the screen.
//
// The in-process twin is the default and shows nothing (the desktop is
// headless in process). A real desktop backend (an X11 window per top-level
// window, a Wayland shared-memory buffer) installs itself here; the windows
// and their painting do not change.
#pragma once

#include "os/seam.h"
#include "uilib/render_engine.h"
#include "uilib/ui_defs.h"

class IPresentSurface {
 public:
  virtual ~IPresentSurface() = default;
  // The whole client area of window as it looks now; bitmap is valid only
  // during the call.
  virtual void Present(HWND window, const CArgbBitmap& bitmap) = 0;
};

class InProcessPresentSurface final : public IPresentSurface {
 public:
  void Present(HWND, const CArgbBitmap&) override {}
};

IPresentSurface& GetPresentSurface();
// Returns the surface it replaces (nullptr: the in-process twin); nullptr
// puts the twin back.
IPresentSurface* InstallPresentSurface(IPresentSurface* surface);
