// The headless text measurement: line breaking at the wrap width and the
// rich edit's size in its font at the paint manager's DPI.
#include "uilib/text_measure.h"

#include <gtest/gtest.h>

#include <string>

#include "uilib/edit_ui.h"
#include "uilib/paint_manager.h"

namespace {

// At 12 pixels: narrow 6, wide 12, lines 16 high.
TEST(TextMeasureTest, LinesBreakAtTheWrapWidth) {
  const uilib::TextMetrics metrics = uilib::MetricsForFont(12);
  ASSERT_EQ(metrics.narrowAdvance, 6);
  ASSERT_EQ(metrics.wideAdvance, 12);
  ASSERT_EQ(metrics.lineHeight, 16);
  struct Case {
    const char* what;
    std::wstring text;
    int wrap;
    CDuiSize size;
  };
  const Case cases[] = {
      {"empty text has no line", L"", 100, {0, 0}},
      {"one short line", L"abc", 100, {18, 16}},
      {"wide characters", L"你好", 100, {24, 16}},
      {"a word that ends exactly at the width stays", L"ab cd", 30, {30, 16}},
      {"a word that would cross moves down", L"ab cd", 29, {12, 32}},
      {"spaces at a wrap hang and do not count", L"abcd    ef", 24, {24, 32}},
      {"a word wider than the line breaks between characters", L"abcdefghij", 24, {24, 48}},
      {"wide characters break anywhere", L"你好世界啊", 30, {24, 48}},
      {"narrow and wide share a line", L"ab你", 24, {24, 16}},
      {"line ends of every kind, a last empty line kept", L"a\r\nbb\nc\r", 100, {12, 64}},
      {"a tab is four narrow characters", L"a\tb", 100, {36, 16}},
      {"no wrap width never wraps", L"abc def ghi", 0, {66, 16}},
      {"a character outside the basic plane is wide", L"a\U0001F600", 100, {18, 16}},
  };
  for (const Case& c : cases) {
    const CDuiSize size = uilib::MeasureText(c.text, metrics, c.wrap);
    EXPECT_EQ(size.cx, c.size.cx) << c.what;
    EXPECT_EQ(size.cy, c.size.cy) << c.what;
  }
}

TEST(TextMeasureTest, TheRichEditMeasuresInItsFontAtTheManagersDpi) {
  CPaintManagerUI pm;
  pm.SetDefaultFont(L"Default", 12, false, false, false);
  pm.AddFont(3, L"Big", 18, false, false, false);
  auto* edit = new CRichEditUI;
  pm.AttachDialog(edit);
  edit->SetText(L"abcd efgh");
  // The default font: 9 narrow characters of 6.
  EXPECT_EQ(edit->CalcTextSize(1000), CDuiSize(54, 16));
  // Font 3 at 150 %: 27 pixels, narrow 14, lines 36.
  edit->SetFont(3);
  pm.SetDPI(144);
  EXPECT_EQ(edit->CalcTextSize(1000), CDuiSize(126, 36));
  EXPECT_EQ(edit->CalcTextSize(70), CDuiSize(56, 72));
  // A font index the manager lacks measures in the default font.
  edit->SetFont(9);
  EXPECT_EQ(edit->CalcTextSize(1000), CDuiSize(81, 24));
}

}  // namespace
