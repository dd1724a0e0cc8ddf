#include "uilib/present_surface.h"

#include "os/window_display.h"

namespace {

IPresentSurface& TheInProcessPresentSurface() {
  static InProcessPresentSurface* const surface = new InProcessPresentSurface;  // never destroyed
  return *surface;
}

os::Seam<IPresentSurface> g_presentSurface{TheInProcessPresentSurface};

}  // namespace

IPresentSurface& GetPresentSurface() { return g_presentSurface.Get(); }

IPresentSurface* InstallPresentSurface(IPresentSurface* surface) { return g_presentSurface.Install(surface); }

void DesktopPresentSurface::Present(HWND window, const CArgbBitmap& bitmap, const CDuiRect& damage) {
  const os::WindowFrame frame{bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixels().data()};
  os::GetWindowDisplay().Present(window, frame, os::Rect{damage.left, damage.top, damage.right, damage.bottom});
}

void DesktopPresentSurface::RequestPaint(HWND window) { os::GetWindowDisplay().RequestPaint(window); }
