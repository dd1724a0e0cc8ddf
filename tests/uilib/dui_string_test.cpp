#include "uilib/dui_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(CDuiStringFormat, FollowsTheLibrarysWidePrintfRules) {
  CDuiString s;
  EXPECT_EQ(s.Format(L"%s=%d", L"\u4E2Dkey", -42), 8);
  EXPECT_EQ(s.str(), L"\u4E2Dkey=-42");
  s.Format(L"[%ls|%S|%c|%5s|%-3s|%%]", L"wide", "narrow", L'\u00E9', L"ab", L"x");
  EXPECT_EQ(s.str(), L"[wide|narrow|\u00E9|   ab|x  |%]");
  s.Format(L"%I64d %ld %hd", static_cast<long long>(LLONG_MIN), 7L, static_cast<short>(-3));
  EXPECT_EQ(s.str(), L"-9223372036854775808 7 -3");
}

TEST(CDuiStringFormat, GrowsPastTheFirstBuffer) {
  const std::wstring long_text(5000, L'x');
  CDuiString s;
  EXPECT_EQ(s.Format(L"<%s>", long_text.c_str()), 5002);
  EXPECT_EQ(s.str(), L"<" + long_text + L">");
}

TEST(CDuiString, CompareNoCaseFoldsAsciiAndLatinLetters) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  const Case cases[] = {
      {L"Main_Group", L"main_GROUP", 0}, {L"\u00C9T\u00C9", L"\u00E9t\u00E9", 0},
      {L"\u0104\u0178", L"\u0105\u00FF", 0}, {L"abc", L"abd", -1},
      {L"abcd", L"ABC", 1},              {L"", L"", 0},
      {L"\u4E2D", L"\u4E2D", 0},         {L"a", L"\u00C0", -1},
  };
  for (const Case& c : cases) {
    const int got = CDuiString(c.a).CompareNoCase(c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << "a=" << testing::PrintToString(std::wstring(c.a));
  }
}

TEST(CDuiString, MakeLowerAndUpperUseTheSameFold) {
  CDuiString s(L"Ab\u00C9\u0141z1");
  EXPECT_EQ(s.MakeLower().str(), L"ab\u00E9\u0142z1");
  EXPECT_EQ(s.MakeUpper().str(), L"AB\u00C9\u0141Z1");
}

TEST(CDuiString, FindAndSlicesAtTheEdges) {
  const CDuiString s(L"a|b|c");
  EXPECT_EQ(s.Find(L'|'), 1);
  EXPECT_EQ(s.Find(L'|', 2), 3);
  EXPECT_EQ(s.Find(L'|', 4), -1);
  EXPECT_EQ(s.Find(L'a', 5), -1);
  EXPECT_EQ(s.Find(L'a', -1), -1);
  EXPECT_EQ(s.Find(L"b|c"), 2);
  EXPECT_EQ(s.Find(L"", 5), 5);
  EXPECT_EQ(s.Find(L"zz"), -1);
  EXPECT_EQ(s.ReverseFind(L'|'), 3);
  EXPECT_EQ(s.ReverseFind(L'z'), -1);

  EXPECT_EQ(s.Right(2).str(), L"|c");
  EXPECT_EQ(s.Right(0).str(), L"");
  EXPECT_EQ(s.Right(99).str(), L"a|b|c");
  EXPECT_EQ(s.Right(-1).str(), L"");
  EXPECT_EQ(s.Left(99).str(), L"a|b|c");
  EXPECT_EQ(s.Left(-1).str(), L"");
  EXPECT_EQ(s.Mid(2).str(), L"b|c");
  EXPECT_EQ(s.Mid(2, 1).str(), L"b");
  EXPECT_EQ(s.Mid(5).str(), L"");
  EXPECT_EQ(s.GetAt(5), L'\0');
}

TEST(CDuiString, ReplaceCountsAndDoesNotRescanTheReplacement) {
  CDuiString s(L"aaa");
  EXPECT_EQ(s.Replace(L"a", L"aa"), 3);
  EXPECT_EQ(s.str(), L"aaaaaa");
  EXPECT_EQ(s.Replace(L"", L"x"), 0);
  EXPECT_EQ(s.Replace(L"aa", L""), 3);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CDuiString, ConstructsFromPartsAndWorksAsMapKey) {
  EXPECT_EQ(CDuiString(L"abcdef", 3).str(), L"abc");
  EXPECT_EQ(CDuiString(L"ab", 10).str(), L"ab");
  EXPECT_EQ(CDuiString(static_cast<const wchar_t*>(nullptr)).GetLength(), 0);
  EXPECT_EQ((CDuiString(L"a") + L"b" + CDuiString(L'c')).str(), L"abc");
  EXPECT_TRUE(CDuiString(L"a") < CDuiString(L"b"));
  EXPECT_TRUE(CDuiString(L"a") == L"a");
  EXPECT_TRUE(CDuiString(L"a") != L"A");
}

TEST(CStdStringPtrMap, KeepsInsertionOrderAcrossRemove) {
  int one = 1, two = 2, three = 3;
  CStdStringPtrMap map;
  EXPECT_TRUE(map.Insert(L"zeta", &one));
  EXPECT_TRUE(map.Insert(L"alpha", &two));
  EXPECT_TRUE(map.Insert(L"mid", &three));
  EXPECT_FALSE(map.Insert(L"alpha", &one));
  EXPECT_EQ(map.Find(L"alpha"), &two);
  EXPECT_EQ(map.Find(L"ALPHA"), nullptr);

  EXPECT_TRUE(map.Remove(L"alpha"));
  EXPECT_FALSE(map.Remove(L"alpha"));
  ASSERT_EQ(map.GetSize(), 2);
  EXPECT_STREQ(map.GetAt(0), L"zeta");
  EXPECT_STREQ(map.GetAt(1), L"mid");
  EXPECT_EQ(map.GetAt(2), nullptr);

  EXPECT_EQ(map.Set(L"zeta", &two), &one);
  EXPECT_EQ(map.Set(L"new", &one), nullptr);
  EXPECT_STREQ(map.GetAt(2), L"new");
  EXPECT_EQ(map.Find(L"zeta"), &two);

  map.RemoveAll();
  EXPECT_EQ(map.GetSize(), 0);
  EXPECT_EQ(map.Find(L"zeta"), nullptr);
}

TEST(CStdStringPtrMap, KeysStayValidWhileTheMapGrows) {
  CStdStringPtrMap map;
  map.Insert(L"first", nullptr);
  const wchar_t* first = map.GetAt(0);
  for (int i = 0; i < 100; ++i) map.Insert(CDuiString(std::to_wstring(i)), nullptr);
  EXPECT_STREQ(first, L"first");
}

TEST(STRINGorID, TellsIdsFromTexts) {
  const wchar_t* name = L"menu.xml";
  EXPECT_FALSE(STRINGorID(name).IsId());
  EXPECT_EQ(STRINGorID(name).m_lpstr, name);
  const STRINGorID id(101);
  EXPECT_TRUE(id.IsId());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(id.m_lpstr), 101u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(STRINGorID(0x12345).m_lpstr), 0x2345u);
}

}  // namespace
