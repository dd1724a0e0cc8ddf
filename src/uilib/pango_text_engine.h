// The text engine of a real desktop: Pango over cairo, with fontconfig
// choosing a face for each script the text holds (Chinese, Japanese,
// Korean, Vietnamese, Arabic fall back to the Noto faces when the skin's
// face lacks them). Glyphs are drawn as grey-scale coverage and blended in
// the text's colour, so the bitmap stays non-premultiplied ARGB.
//
// Every call may come from any thread: each thread lays out with a Pango
// context of its own.
#pragma once

#include "uilib/text_engine.h"

namespace uilib {

class PangoTextEngine final : public ITextEngine {
 public:
  CDuiSize Measure(std::wstring_view text, const TextFont& font, int wrapWidth) override;
  void Draw(CArgbBitmap& target, const CDuiRect& rect, std::wstring_view text, const TextFont& font,
            std::uint32_t argb, unsigned style) override;
  // How many characters of text no installed face can draw (they show as
  // boxes); 0 when the font stack covers the text.
  int MissingGlyphs(std::wstring_view text, const TextFont& font);
};

}  // namespace uilib
