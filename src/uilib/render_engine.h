// Drawing into memory: an ARGB32 bitmap type and the render engine's
// operations on it. Controls paint into such a bitmap (the device context of
// this library), so a renderer can later show it on a screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "uilib/dui_types.h"
#include "uilib/ui_defs.h"

// Pixels are 0xAARRGGBB, row by row from the top; premultiplication is not
// used.
class CArgbBitmap {
 public:
  CArgbBitmap(int width, int height);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // 0 outside the bitmap.
  std::uint32_t GetPixel(int x, int y) const;
  // Ignored outside the bitmap.
  void SetPixel(int x, int y, std::uint32_t argb);
  // Source-over blending of argb (its alpha times fade/255) onto the pixel.
  void BlendPixel(int x, int y, std::uint32_t argb, std::uint8_t fade = 255);
  void Fill(std::uint32_t argb);
  std::uint32_t* GetBits() { return pixels_.data(); }
  const std::vector<std::uint32_t>& GetPixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// The drawing target of the paint operations.
using HDC = CArgbBitmap*;

// Pen styles of DrawLine and DrawRect.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;

class CRenderEngine {
 public:
  // Largest side of a bitmap, against absurd sizes from bad input.
  static constexpr int kMaxBitmapSide = 16384;

  // A transparent (all-zero) bitmap; null when a side is not in 1..kMaxBitmapSide.
  static std::shared_ptr<CArgbBitmap> CreateARGB32Bitmap(int cx, int cy);

  // A line from the rectangle's left-top to its right-bottom, nSize pixels
  // wide, blended with the colour's alpha. Dashes are 3 * nSize on and
  // nSize off, dots nSize on and nSize off.
  static void DrawLine(HDC hDC, const CDuiRect& rc, int nSize, std::uint32_t dwPenColor, int nStyle = PS_SOLID);
  // The outline of rc (right and bottom exclusive), nSize pixels inwards.
  static void DrawRect(HDC hDC, const CDuiRect& rc, int nSize, std::uint32_t dwPenColor, int nStyle = PS_SOLID);
  // Fills rc, blending with the colour's alpha.
  static void DrawColor(HDC hDC, const CDuiRect& rc, std::uint32_t color);
  // Replaces the pixels of rc with the colour (no blending).
  static void FillRect(HDC hDC, const CDuiRect& rc, std::uint32_t color);
  // Draws the source rectangle of image into dest (nearest-pixel scaling),
  // blended with fade (0-255). False when there is nothing to draw.
  static bool DrawBitmap(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source,
                         std::uint8_t fade = 255);
  // The nine-grid draw: the source is cut by corner (left, top, right,
  // bottom widths in image pixels) into nine cells and dest by destCorner;
  // corner cells keep their size, edge cells stretch along their edge, the
  // centre both ways. With hole the centre cell is left out. Each cell is
  // drawn as DrawBitmap draws; false when nothing was drawn.
  static bool DrawNineGrid(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source,
                           const CDuiRect& corner, const CDuiRect& destCorner, bool hole, std::uint8_t fade = 255);
  // The size of text drawn in a font of fontSize pixels, wrapped at
  // wrapWidth (0: no wrapping; "\n" always breaks). With the font stack in
  // force (uilib/text_engine.h) it measures; otherwise its metrics are fixed: a character is half the font size wide
  // (the whole size from U+1100 on, where wide scripts begin) and a line is
  // the font size plus 4 high. An empty text has the height of one line.
  static CDuiSize GetTextSize(const wchar_t* text, int fontSize, int wrapWidth);
  // Stretches the source rectangle of image over dest, copying each sampled
  // pixel (no blending). Source pixels beyond the image count as transparent
  // and leave the destination alone, so a source rectangle reaching past an
  // edge keeps its scale and is never read outside the image.
  static void StretchBitmap(HDC hDC, const CArgbBitmap& image, const CDuiRect& dest, const CDuiRect& source);
};
