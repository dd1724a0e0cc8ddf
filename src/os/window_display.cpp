#include "os/window_display.h"

namespace os {
namespace {

IWindowDisplay& TheInProcessWindowDisplay() {
  static InProcessWindowDisplay* const display = new InProcessWindowDisplay;  // never destroyed
  return *display;
}

Seam<IWindowDisplay> g_windowDisplay{TheInProcessWindowDisplay};

bool InsideEllipse(const Rect& e, int x, int y) {
  if (e.Width() <= 0 || e.Height() <= 0) return false;
  // The pixel's centre against the ellipse inscribed in e.
  const double rx = e.Width() / 2.0;
  const double ry = e.Height() / 2.0;
  const double dx = (x + 0.5 - (e.left + rx)) / rx;
  const double dy = (y + 0.5 - (e.top + ry)) / ry;
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace

IWindowDisplay& GetWindowDisplay() { return g_windowDisplay.Get(); }

IWindowDisplay* InstallWindowDisplay(IWindowDisplay* display) { return g_windowDisplay.Install(display); }

bool IsInsideRegion(const WindowRegion& region, int x, int y) {
  using Kind = WindowRegion::Kind;
  switch (region.kind) {
    case Kind::None:
      return true;
    case Kind::Rectangle:
      return region.outer.Contains({x, y});
    case Kind::Ellipse:
      return InsideEllipse(region.ellipse, x, y);
    case Kind::RectangleMinusEllipse:
      return region.outer.Contains({x, y}) && !InsideEllipse(region.ellipse, x, y);
  }
  return true;
}

std::vector<RegionSpan> RegionSpans(const WindowRegion& region, int width, int height) {
  std::vector<RegionSpan> spans;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      while (x < width && !IsInsideRegion(region, x, y)) ++x;
      const int left = x;
      while (x < width && IsInsideRegion(region, x, y)) ++x;
      if (x > left) spans.push_back({y, left, x});
    }
  }
  return spans;
}

}  // namespace os
