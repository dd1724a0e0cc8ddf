#include "uilib/present_surface.h"

namespace {

IPresentSurface& TheInProcessPresentSurface() {
  static InProcessPresentSurface* const surface = new InProcessPresentSurface;  // never destroyed
  return *surface;
}

os::Seam<IPresentSurface> g_presentSurface{TheInProcessPresentSurface};

}  // namespace

IPresentSurface& GetPresentSurface() { return g_presentSurface.Get(); }

IPresentSurface* InstallPresentSurface(IPresentSurface* surface) { return g_presentSurface.Install(surface); }
