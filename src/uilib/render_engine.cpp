#include "uilib/render_engine.h"

#include "uilib/text_engine.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// Whether the pen is down at step i of a line or outline.
bool PenDown(int style, int size, long i) {
  const long unit = std::max(1, size);
  switch (style) {
    case PS_DASH:
      return i % (4 * unit) < 3 * unit;
    case PS_DOT:
      return i % (2 * unit) < unit;
    default:
      return true;
  }
}

// A square dab of the pen, centred on the point.
void Dab(HDC hDC, long x, long y, int size, std::uint32_t color) {
  const int before = (size - 1) / 2;
  for (int dy = 0; dy < size; ++dy) {
    for (int dx = 0; dx < size; ++dx) {
      hDC->BlendPixel(static_cast<int>(x - before + dx), static_cast<int>(y - before + dy), color);
    }
  }
}

CDuiRect ClipTo(const CArgbBitmap& bitmap, CDuiRect rc) {
  rc.left = std::max(rc.left, 0L);
  rc.top = std::max(rc.top, 0L);
  rc.right = std::min(rc.right, static_cast<long>(bitmap.GetWidth()));
  rc.bottom = std::min(rc.bottom, static_cast<long>(bitmap.GetHeight()));
  return rc;
}

}  // namespace

CArgbBitmap::CArgbBitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

std::uint32_t CArgbBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void CArgbBitmap::SetPixel(int x, int y, std::uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = argb;
}

void CArgbBitmap::BlendPixel(int x, int y, std::uint32_t argb, std::uint8_t fade) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::uint32_t srcA = Channel(argb, 24) * fade / 255;
  if (srcA == 0) return;
  std::uint32_t& dst = pixels_[static_cast<std::size_t>(y) * width_ + x];
  if (srcA == 255) {
    dst = argb | 0xFF000000u;
    return;
  }
  const std::uint32_t dstA = Channel(dst, 24);
  const std::uint32_t outA = srcA + dstA * (255 - srcA) / 255;
  auto mix = [&](int shift) {
    const std::uint32_t s = Channel(argb, shift);
    const std::uint32_t d = Channel(dst, shift);
    return (s * srcA + d * dstA * (255 - srcA) / 255) / outA;
  };
  dst = (outA << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

void CArgbBitmap::Fill(std::uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

std::shared_ptr<CArgbBitmap> CRenderEngine::CreateARGB32Bitmap(int cx, int cy) {
  if (cx < 1 || cy < 1 || cx > kMaxBitmapSide || cy > kMaxBitmapSide) return nullptr;
  return std::make_shared<CArgbBitmap>(cx, cy);
}

void CRenderEngine::DrawLine(HDC hDC, const CDuiRect& rc, int nSize, std::uint32_t dwPenColor, int nStyle) {
  if (hDC == nullptr || nSize < 1) return;
  // Bresenham from (left, top) to (right, bottom), both ends drawn.
  long x = rc.left;
  long y = rc.top;
  const long dx = std::labs(rc.right - rc.left);
  const long dy = -std::labs(rc.bottom - rc.top);
  const long sx = rc.left < rc.right ? 1 : -1;
  const long sy = rc.top < rc.bottom ? 1 : -1;
  long err = dx + dy;
  for (long step = 0;; ++step) {
    if (PenDown(nStyle, nSize, step)) Dab(hDC, x, y, nSize, dwPenColor);
    if (x == rc.right && y == rc.bottom) break;
    const long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void CRenderEngine::DrawRect(HDC hDC, const CDuiRect& rc, int nSize, std::uint32_t dwPenColor, int nStyle) {
  if (hDC == nullptr || nSize < 1 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  long step = 0;
  for (long y = rc.top; y < rc.bottom; ++y) {
    for (long x = rc.left; x < rc.right; ++x) {
      const bool edge = x < rc.left + nSize || x >= rc.right - nSize || y < rc.top + nSize ||
                        y >= rc.bottom - nSize;
      if (!edge) continue;
      if (PenDown(nStyle, nSize, step++)) {
        hDC->BlendPixel(static_cast<int>(x), static_cast<int>(y), dwPenColor);
      }
    }
  }
}

void CRenderEngine::DrawColor(HDC hDC, const CDuiRect& rc, std::uint32_t color) {
  if (hDC == nullptr) return;
  const CDuiRect clip = ClipTo(*hDC, rc);
  for (long y = clip.top; y < clip.bottom; ++y) {
    for (long x = clip.left; x < clip.right; ++x) hDC->BlendPixel(static_cast<int>(x), static_cast<int>(y), color);
  }
}

void CRenderEngine::FillRect(HDC hDC, const CDuiRect& rc, std::uint32_t color) {
  if (hDC == nullptr) return;
  const CDuiRect clip = ClipTo(*hDC, rc);
  for (long y = clip.top; y < clip.bottom; ++y) {
    for (long x = clip.left; x < clip.right; ++x) hDC->SetPixel(static_cast<int>(x), static_cast<int>(y), color);
  }
}

bool CRenderEngine::DrawBitmap(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source,
                               std::uint8_t fade) {
  CDuiRect src = source.IsNull() ? CDuiRect(0, 0, image.GetWidth(), image.GetHeight()) : source;
  src = ClipTo(image, src);
  if (hDC == nullptr || src.GetWidth() <= 0 || src.GetHeight() <= 0) return false;
  if (dest.GetWidth() <= 0 || dest.GetHeight() <= 0) return false;
  const CDuiRect clip = ClipTo(*hDC, dest);
  for (long y = clip.top; y < clip.bottom; ++y) {
    const long sy = src.top + (y - dest.top) * src.GetHeight() / dest.GetHeight();
    for (long x = clip.left; x < clip.right; ++x) {
      const long sx = src.left + (x - dest.left) * src.GetWidth() / dest.GetWidth();
      hDC->BlendPixel(static_cast<int>(x), static_cast<int>(y),
                      image.GetPixel(static_cast<int>(sx), static_cast<int>(sy)), fade);
    }
  }
  return true;
}

bool CRenderEngine::DrawNineGrid(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source,
                                 const CDuiRect& corner, const CDuiRect& destCorner, bool hole, std::uint8_t fade) {
  const CDuiRect src =
      ClipTo(image, source.IsNull() ? CDuiRect(0, 0, image.GetWidth(), image.GetHeight()) : source);
  if (hDC == nullptr || src.GetWidth() <= 0 || src.GetHeight() <= 0) return false;
  // Column and row edges of both grids; corners larger than the rectangle
  // are cut at the opposite edge.
  const auto edges = [](long from, long to, long first, long last) {
    const long a = std::clamp(from + std::max(first, 0L), from, to);
    const long b = std::clamp(to - std::max(last, 0L), a, to);
    return std::array<long, 4>{from, a, b, to};
  };
  const auto sx = edges(src.left, src.right, corner.left, corner.right);
  const auto sy = edges(src.top, src.bottom, corner.top, corner.bottom);
  const auto dx = edges(dest.left, dest.right, destCorner.left, destCorner.right);
  const auto dy = edges(dest.top, dest.bottom, destCorner.top, destCorner.bottom);
  bool drawn = false;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (hole && row == 1 && column == 1) continue;
      const CDuiRect cellSource(sx[column], sy[row], sx[column + 1], sy[row + 1]);
      const CDuiRect cellDest(dx[column], dy[row], dx[column + 1], dy[row + 1]);
      if (cellSource.GetWidth() <= 0 || cellSource.GetHeight() <= 0) continue;
      drawn = DrawBitmap(hDC, image, cellDest, cellSource, fade) || drawn;
    }
  }
  return drawn;
}

CDuiSize CRenderEngine::GetTextSize(const wchar_t* text, int fontSize, int wrapWidth) {
  if (uilib::IsFontStackInForce()) {
    uilib::TextFont font;
    font.pixels = std::max(fontSize, 1);
    return uilib::GetTextEngine().Measure(text != nullptr ? text : L"", font, wrapWidth);
  }
  const long size = std::max(fontSize, 1);
  const long lineHeight = size + 4;
  long lines = 1;
  long x = 0;
  long widest = 0;
  for (const wchar_t* p = text != nullptr ? text : L""; *p != L'\0'; ++p) {
    if (*p == L'\n') {
      ++lines;
      x = 0;
      continue;
    }
    const long advance = static_cast<std::uint32_t>(*p) >= 0x1100 ? size : std::max(size / 2, 1L);
    if (wrapWidth > 0 && x > 0 && x + advance > wrapWidth) {
      ++lines;
      x = 0;
    }
    x += advance;
    widest = std::max(widest, x);
  }
  return CDuiSize(widest, lines * lineHeight);
}

void CRenderEngine::StretchBitmap(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source) {
  if (hDC == nullptr || source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
  if (dest.GetWidth() <= 0 || dest.GetHeight() <= 0) return;
  const CDuiRect clip = ClipTo(*hDC, dest);
  if (clip.GetWidth() <= 0 || clip.GetHeight() <= 0) return;
  const long srcWidth = source.GetWidth();
  const long srcHeight = source.GetHeight();
  const long destWidth = dest.GetWidth();
  const long destHeight = dest.GetHeight();
  // The source column of each destination column, once per call; -1 beyond
  // the image.
  std::vector<long> columns(static_cast<std::size_t>(clip.GetWidth()));
  for (long x = clip.left; x < clip.right; ++x) {
    const long sx = source.left + (x - dest.left) * srcWidth / destWidth;
    columns[static_cast<std::size_t>(x - clip.left)] = sx >= 0 && sx < image.GetWidth() ? sx : -1;
  }
  const std::uint32_t* pixels = image.GetPixels().data();
  for (long y = clip.top; y < clip.bottom; ++y) {
    const long sy = source.top + (y - dest.top) * srcHeight / destHeight;
    if (sy < 0 || sy >= image.GetHeight()) continue;
    const std::uint32_t* row = pixels + sy * image.GetWidth();
    std::uint32_t* out = hDC->GetBits() + y * hDC->GetWidth() + clip.left;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] >= 0) out[i] = row[columns[i]];
    }
  }
}
