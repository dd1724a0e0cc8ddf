#include "uilib/text_measure.h"

#include "uilib/text_engine.h"

#include <algorithm>

#include "uilib/edit_ui.h"
#include "uilib/paint_manager.h"

namespace uilib {
namespace {

bool IsWide(wchar_t c) {
  const auto u = static_cast<unsigned long>(c);
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
         (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
         (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || u > 0xFFFF;
}

bool IsLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

int Advance(wchar_t c, const TextMetrics& metrics) {
  if (c == L'\t') return 4 * metrics.narrowAdvance;
  if (static_cast<unsigned long>(c) < 0x20 || c == 0x7F) return 0;
  return IsWide(c) ? metrics.wideAdvance : metrics.narrowAdvance;
}

// Greedy line filling of one paragraph after another.
class LineFiller {
 public:
  LineFiller(const TextMetrics& metrics, int wrapWidth) : metrics_(metrics), wrap_(wrapWidth) {}

  void Spaces(int width) { hanging_ += width; }

  // A piece that may not be broken (or, wider than a line, is broken here).
  void Piece(std::wstring_view piece, int width) {
    if (!Fits(width) && hasContent_) EndLine();
    if (!Fits(width) && wrap_ > 0) {
      BreakBetweenCharacters(piece);
      return;
    }
    width_ += hanging_ + width;
    hanging_ = 0;
    hasContent_ = true;
  }

  // The end of a paragraph: its last line is kept even when it is empty.
  void EndParagraph() {
    EndLine();
    hanging_ = 0;
  }

  CDuiSize Extent() const { return {widest_, lines_ * static_cast<long>(metrics_.lineHeight)}; }

 private:
  bool Fits(int width) const { return wrap_ <= 0 || width_ + hanging_ + width <= wrap_; }

  void EndLine() {
    widest_ = std::max<long>(widest_, width_);
    ++lines_;
    width_ = 0;
    hanging_ = 0;
    hasContent_ = false;
  }

  void BreakBetweenCharacters(std::wstring_view piece) {
    for (const wchar_t c : piece) {
      const int advance = Advance(c, metrics_);
      if (hasContent_ && !Fits(advance)) EndLine();
      width_ += hanging_ + advance;
      hanging_ = 0;
      hasContent_ = true;
    }
  }

  const TextMetrics& metrics_;
  const int wrap_;
  long widest_ = 0;
  long lines_ = 0;
  int width_ = 0;    // of the line being filled, without its hanging spaces
  int hanging_ = 0;  // spaces after the line's last piece
  bool hasContent_ = false;
};

}  // namespace

TextMetrics MetricsForFont(int fontPixels) {
  const int size = std::max(fontPixels, 1);
  return {(size + 1) / 2, size, (4 * size + 2) / 3};
}

int FontPixels(const CPaintManagerUI* manager, int font) {
  if (manager == nullptr) return TFontInfo{}.iSize;
  const TFontInfo* info = manager->GetFontInfo(font);
  const int size = info != nullptr ? info->iSize : manager->GetDefaultFontInfo().iSize;
  return manager->ScaleValue(size);
}

CDuiSize MeasureText(std::wstring_view text, const TextMetrics& metrics, int wrapWidth) {
  if (text.empty()) return {};
  LineFiller filler(metrics, wrapWidth);
  std::size_t i = 0;
  while (i < text.size()) {
    const wchar_t c = text[i];
    if (IsLineEnd(c)) {
      filler.EndParagraph();
      i += (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ? 2 : 1;
      continue;
    }
    if (c == L' ' || c == L'\t') {
      filler.Spaces(Advance(c, metrics));
      ++i;
      continue;
    }
    if (IsWide(c)) {
      filler.Piece(text.substr(i, 1), metrics.wideAdvance);
      ++i;
      continue;
    }
    std::size_t end = i;
    int width = 0;
    while (end < text.size() && !IsLineEnd(text[end]) && text[end] != L' ' && text[end] != L'\t' &&
           !IsWide(text[end])) {
      width += Advance(text[end], metrics);
      ++end;
    }
    filler.Piece(text.substr(i, end - i), width);
    i = end;
  }
  filler.EndParagraph();
  return filler.Extent();
}

}  // namespace uilib

CDuiSize CRichEditUI::CalcTextSize(int wrapWidth) const {
  const CDuiString text = GetText();
  return uilib::GetTextEngine().Measure(text.str(), uilib::FontOf(m_pManager, m_iFont), wrapWidth);
}
