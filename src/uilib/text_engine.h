// How text is measured and drawn. Layout asks the engine in force for the
// size of a text; labels and buttons ask it to draw theirs.
//
// The default is the fixed-metrics twin of uilib/text_measure.h: sizes come
// out the same on every machine and no glyph is drawn, so headless tests
// compare layouts and pixels exactly. On a real desktop start-up installs
// the font stack's engine (uilib/pango_text_engine.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/seam.h"
#include "uilib/render_engine.h"
#include "uilib/ui_defs.h"

class CPaintManagerUI;

namespace uilib {

struct TextFont {
  std::wstring family;  // empty: the desktop's sans-serif face
  int pixels = 12;      // the em size, DPI-scaled
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Font index font of the manager (its default font for an index it lacks),
// at the manager's DPI; a null manager gives the library's default font.
TextFont FontOf(const CPaintManagerUI* manager, int font);

class ITextEngine {
 public:
  virtual ~ITextEngine() = default;
  // The widest line and the lines' total height of text laid out at
  // wrapWidth (0 or less: no wrapping; line breaks always break).
  virtual CDuiSize Measure(std::wstring_view text, const TextFont& font, int wrapWidth) = 0;
  // Draws text into rect of target in argb (its alpha blended), aligned
  // by style (the DT_*_UI flags of uilib/label_ui.h), clipped to rect.
  virtual void Draw(CArgbBitmap& target, const CDuiRect& rect, std::wstring_view text, const TextFont& font,
                    std::uint32_t argb, unsigned style) = 0;
};

// The twin: the fixed metrics of uilib/text_measure.h; draws nothing.
class FixedMetricsTextEngine final : public ITextEngine {
 public:
  CDuiSize Measure(std::wstring_view text, const TextFont& font, int wrapWidth) override;
  void Draw(CArgbBitmap&, const CDuiRect&, std::wstring_view, const TextFont&, std::uint32_t, unsigned) override {}
};

ITextEngine& GetTextEngine();
// Returns the engine it replaces (nullptr: the twin); nullptr puts the twin back.
ITextEngine* InstallTextEngine(ITextEngine* engine);
// True while an engine other than the twin is in force.
bool IsFontStackInForce();

}  // namespace uilib
