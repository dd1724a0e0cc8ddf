#include "uilib/draw_info.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseDrawInfo, ReadsTheModifierStringsOfTheLayouts) {
  const TDrawInfo mask = ParseDrawInfo(L"file='desktopimagemask' corner='1,2,3,4' hole='true'");
  EXPECT_EQ(mask.sImageName.str(), L"desktopimagemask");
  EXPECT_EQ(mask.rcCorner, CDuiRect(1, 2, 3, 4));
  EXPECT_TRUE(mask.bHole);

  const TDrawInfo res = ParseDrawInfo(L"res='set/mouse.png' size='40,40' align='top,center'");
  EXPECT_EQ(res.sImageName.str(), L"set/mouse.png");
  EXPECT_EQ(res.szImage, CDuiSize(40, 40));
  EXPECT_EQ(res.sAlign.str(), L"top,center");

  const TDrawInfo part = ParseDrawInfo(L"file='a.png' dest='0,0,120,80' source='10,20,130,100' mask='#FFFF00FF' fade='128'");
  EXPECT_EQ(part.rcDest, CDuiRect(0, 0, 120, 80));
  EXPECT_EQ(part.rcSource, CDuiRect(10, 20, 130, 100));
  EXPECT_EQ(part.dwMask, 0xFFFF00FFu);
  EXPECT_EQ(part.uFade, 128);

  // A backslash path and a plain path keep their text.
  EXPECT_EQ(ParseDrawInfo(L"file='function\\yjg.png'").sImageName.str(), L"function\\yjg.png");
  const TDrawInfo plain = ParseDrawInfo(L"set/charge/charge90.png");
  EXPECT_EQ(plain.sImageName.str(), L"set/charge/charge90.png");
  EXPECT_TRUE(plain.rcSource.IsNull());
}

TEST(ParseDrawInfo, BadInputGivesDefaultsNotFailures) {
  const TDrawInfo unclosed = ParseDrawInfo(L"file='a.png' source='1,2");
  EXPECT_EQ(unclosed.sImageName.str(), L"a.png");
  EXPECT_TRUE(unclosed.rcSource.IsNull());
  EXPECT_EQ(ParseDrawInfo(L"fade='999' file='x'").uFade, 255);
  EXPECT_EQ(ParseDrawInfo(L"fade='-4' file='x'").uFade, 0);
  EXPECT_TRUE(ParseDrawInfo(L"").IsEmpty());
  EXPECT_TRUE(ParseDrawInfo(L"= '' ='").IsEmpty());
}

TEST(ParseColor, AcceptsTheLayoutForms) {
  struct Case {
    const wchar_t* text;
    std::optional<std::uint32_t> color;
  };
  const Case cases[] = {
      {L"#FF336699", 0xFF336699u}, {L"#336699", 0xFF336699u}, {L"0x80FFFFFF", 0x80FFFFFFu},
      {L"255", 255u},             {L"#12345", std::nullopt}, {L"#GG000000", std::nullopt},
      {L"", std::nullopt},        {L"red", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.color) << testing::PrintToString(std::wstring(c.text));
}

TEST(ParseRect, MissingPartsAreZero) {
  EXPECT_EQ(ParseRect(L"1,2,3,4"), CDuiRect(1, 2, 3, 4));
  EXPECT_EQ(ParseRect(L"-20,0"), CDuiRect(-20, 0, 0, 0));
  EXPECT_EQ(ParseRect(L"x"), std::nullopt);
  EXPECT_EQ(ParseSize(L"400,300"), CDuiSize(400, 300));
}

TEST(ParseRect, NumbersBeyondThirtyTwoBitsSaturate) {
  EXPECT_EQ(ParseRect(L"99999999999999999999,-99999999999999999999,2147483648,-2147483649"),
            CDuiRect(2147483647, -2147483648L, 2147483647, -2147483648L));
  EXPECT_EQ(ParseLong(L"-99999999999999999999"), -2147483648L);
}

}  // namespace
