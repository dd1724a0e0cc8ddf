#include "uilib/window_image.h"

#include <algorithm>

#include "os/window_display.h"

bool IsInsideWindowRegion(const os::WindowRegion& region, int x, int y) { return os::IsInsideRegion(region, x, y); }

void ClipToWindowRegion(CArgbBitmap& image, const os::WindowRegion& region) {
  if (region.kind == os::WindowRegion::Kind::None) return;
  std::uint32_t* bits = image.GetBits();
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::uint32_t* row = bits + static_cast<std::size_t>(y) * image.GetWidth();
    if (region.kind == os::WindowRegion::Kind::Ellipse) {
      // The ellipse's span on this row; everything else goes.
      int first = 0;
      while (first < image.GetWidth() && !IsInsideWindowRegion(region, first, y)) ++first;
      int last = image.GetWidth();
      while (last > first && !IsInsideWindowRegion(region, last - 1, y)) --last;
      std::fill(row, row + first, 0u);
      std::fill(row + last, row + image.GetWidth(), 0u);
      continue;
    }
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (!IsInsideWindowRegion(region, x, y)) row[x] = 0;
    }
  }
}

CArgbBitmap RenderWindowImage(CPaintManagerUI& pm) {
  const os::Rect client = os::GetClientRect(pm.GetPaintWindow());
  CArgbBitmap image(std::max(1L, client.Width()), std::max(1L, client.Height()));
  pm.Paint(&image);
  const os::WindowRegion region = os::GetWindowRegion(pm.GetPaintWindow());
  const int opacity = os::GetWindowOpacity(pm.GetPaintWindow());
  ClipToWindowRegion(image, region);
  if (opacity >= 255) return image;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const std::uint32_t pixel = image.GetPixel(x, y);
      const std::uint32_t alpha = (pixel >> 24) * static_cast<std::uint32_t>(std::max(0, opacity)) / 255;
      image.SetPixel(x, y, (alpha << 24) | (pixel & 0x00FFFFFFu));
    }
  }
  return image;
}
