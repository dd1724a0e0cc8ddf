#include "uilib/text_engine.h"

#include "uilib/paint_manager.h"
#include "uilib/text_measure.h"

namespace uilib {
namespace {

ITextEngine& TheFixedMetricsTextEngine() {
  static FixedMetricsTextEngine* const engine = new FixedMetricsTextEngine;  // never destroyed
  return *engine;
}

os::Seam<ITextEngine> g_textEngine{TheFixedMetricsTextEngine};

}  // namespace

TextFont FontOf(const CPaintManagerUI* manager, int font) {
  TextFont result;
  result.pixels = FontPixels(manager, font);
  if (manager == nullptr) return result;
  const TFontInfo* info = manager->GetFontInfo(font);
  if (info == nullptr) info = &manager->GetDefaultFontInfo();
  result.family = info->sFontName.GetData();
  result.bold = info->bBold;
  result.italic = info->bItalic;
  result.underline = info->bUnderline;
  return result;
}

CDuiSize FixedMetricsTextEngine::Measure(std::wstring_view text, const TextFont& font, int wrapWidth) {
  return MeasureText(text, MetricsForFont(font.pixels), wrapWidth);
}

ITextEngine& GetTextEngine() { return g_textEngine.Get(); }

ITextEngine* InstallTextEngine(ITextEngine* engine) { return g_textEngine.Install(engine); }

bool IsFontStackInForce() { return &GetTextEngine() != &TheFixedMetricsTextEngine(); }

}  // namespace uilib
