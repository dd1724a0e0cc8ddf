// The font stack's text engine: every script the program shows finds a face,
// is measured and drawn inside its rectangle, and a label draws through the
// engine in force, and so does a combo's current item.
#include <gtest/gtest.h>

#include <string>

#include "support/installed.h"
#include "uilib/combo_ui.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"
#include "uilib/pango_text_engine.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// How many pixels of the bitmap differ from white, inside and outside area.
std::pair<int, int> InkedPixels(const CArgbBitmap& bitmap, const CDuiRect& area) {
  int inside = 0, outside = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      if (bitmap.GetPixel(x, y) == kWhite) continue;
      const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      ++(in ? inside : outside);
    }
  }
  return {inside, outside};
}

TEST(PangoTextEngineTest, EveryScriptFindsAFaceIsMeasuredAndDrawnInsideItsRectangle) {
  struct Case {
    const char* script;
    std::wstring text;
  };
  const Case cases[] = {
      {"Latin", L"Voice settings"},
      {"Chinese", L"语音设置"},
      {"Japanese", L"音声設定とかな"},
      {"Korean", L"음성 설정"},
      {"Vietnamese", L"Cài đặt giọng nói"},
      {"Arabic", L"إعدادات الصوت"},
  };
  uilib::PangoTextEngine engine;
  uilib::TextFont font;
  font.pixels = 16;
  for (const Case& c : cases) {
    EXPECT_EQ(engine.MissingGlyphs(c.text, font), 0) << c.script << ": no face has its glyphs";
    const CDuiSize size = engine.Measure(c.text, font, 0);
    EXPECT_GT(size.cx, 0) << c.script;
    EXPECT_GE(size.cy, font.pixels) << c.script;

    CArgbBitmap bitmap(240, 60);
    bitmap.Fill(kWhite);
    const CDuiRect area(20, 10, 220, 50);
    engine.Draw(bitmap, area, c.text, font, 0xFF000000u, DT_VCENTER_UI | DT_SINGLELINE_UI);
    const auto [inside, outside] = InkedPixels(bitmap, area);
    EXPECT_GT(inside, 20) << c.script;
    EXPECT_EQ(outside, 0) << c.script;
  }
}

TEST(PangoTextEngineTest, WrappingKeepsLinesWithinTheWidthAndClippingKeepsInkInTheRectangle) {
  uilib::PangoTextEngine engine;
  uilib::TextFont font;
  font.pixels = 14;
  const std::wstring text = L"The mouse turns your speech into text in any window 鼠标把语音变成文字";
  const CDuiSize line = engine.Measure(text, font, 0);
  const CDuiSize wrapped = engine.Measure(text, font, 120);
  EXPECT_LE(wrapped.cx, 120);
  EXPECT_GT(wrapped.cy, 2 * line.cy);

  // A rectangle that reaches past the bitmap, and a text taller than it.
  CArgbBitmap bitmap(100, 30);
  bitmap.Fill(kWhite);
  engine.Draw(bitmap, CDuiRect(-10, 5, 140, 25), text, font, 0xFF000000u, DT_WORDBREAK_UI);
  const auto [inside, outside] = InkedPixels(bitmap, CDuiRect(0, 5, 100, 25));
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST(PangoTextEngineTest, ALabelDrawsItsTextThroughTheEngineInForce) {
  CLabelUI label;
  label.SetText(L"设置 Settings");
  label.SetTextColor(0xFF2040C0u);
  label.SetPos(CDuiRect(0, 0, 160, 30), false);
  const auto paint = [&label] {
    CArgbBitmap bitmap(160, 30);
    bitmap.Fill(kWhite);
    label.DoPaint(&bitmap, CDuiRect(0, 0, 160, 30));
    return InkedPixels(bitmap, CDuiRect(0, 0, 160, 30)).first;
  };
  EXPECT_EQ(paint(), 0) << "the headless twin draws no glyphs";
  uilib::PangoTextEngine engine;
  testsupport::Installed<uilib::ITextEngine> installed(uilib::InstallTextEngine, &engine);
  EXPECT_GT(paint(), 20);
  EXPECT_EQ(CRenderEngine::GetTextSize(L"设置", 16, 0).cx, engine.Measure(L"设置", uilib::TextFont{L"", 16}, 0).cx)
      << "layout measures with the same stack";
}

TEST(PangoTextEngineTest, AComboDrawsItsCurrentItemsTextInsideItselfAndNoItem) {
  uilib::PangoTextEngine engine;
  testsupport::Installed<uilib::ITextEngine> installed(uilib::InstallTextEngine, &engine);
  CComboUI combo;
  for (const wchar_t* text : {L"English", L"中文"}) {
    auto* item = new CListLabelElementUI;
    item->SetText(text);
    ASSERT_TRUE(combo.Add(item));
  }
  const CDuiRect area(0, 0, 160, 30);
  combo.SetPos(area, false);
  const auto paint = [&] {
    CArgbBitmap bitmap(160, 120);
    bitmap.Fill(kWhite);
    combo.DoPaint(&bitmap, CDuiRect(0, 0, 160, 120));
    return InkedPixels(bitmap, area);
  };
  EXPECT_EQ(paint(), std::make_pair(0, 0));  // nothing selected
  ASSERT_TRUE(combo.SelectItem(1, false, false));
  const auto [inside, outside] = paint();
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
