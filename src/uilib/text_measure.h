// Text measurement of the headless library (the default text engine of
// uilib/text_engine.h; a real desktop measures with its fonts): every
// character has the fixed advance of its class and every line the height of
// its font, so a layout that sizes itself from its text comes out the same on
// every machine.
//
// At a font of s pixels (the font's size scaled by the paint manager's DPI):
//   wide characters (CJK ideographs, kana, hangul, full-width forms, and any
//   character outside the basic plane) advance s pixels; a tab advances four
//   narrow characters; other control characters advance nothing; every other
//   character is narrow and advances (s + 1) / 2 pixels;
//   a line is (4 * s + 2) / 3 pixels high.
// Lines end at "\r\n", "\r" or "\n". A line wraps at the wrap width before
// a word (a run of narrow characters other than spaces) or a wide character
// that would cross it; the spaces at the wrap hang past the line and do not
// count. A word wider than the whole width is broken between characters, at
// least one character per line.
#pragma once

#include <string_view>

#include "uilib/ui_defs.h"

class CPaintManagerUI;

namespace uilib {

struct TextMetrics {
  int narrowAdvance = 0;
  int wideAdvance = 0;
  int lineHeight = 0;
};

// The metrics at a font of fontPixels pixels (at least 1).
TextMetrics MetricsForFont(int fontPixels);
// The pixel size of font index font of the manager (its default font for an
// index it lacks), DPI-scaled; a null manager gives the library's default
// size unscaled.
int FontPixels(const CPaintManagerUI* manager, int font);
// The size of text laid out at the wrap width: the widest line and the
// lines' total height (an empty text has no line). A width of 0 or less
// never wraps.
CDuiSize MeasureText(std::wstring_view text, const TextMetrics& metrics, int wrapWidth);

}  // namespace uilib
