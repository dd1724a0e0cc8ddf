#include "config/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string kZhong = "\xD6\xD0";  // U+4E2D in code page 936

std::string Printable(const std::string& bytes) { return testing::PrintToString(bytes); }

TEST(AnsiToWide, DecodesUpToTheFirstZeroAndRejectsInvalidText) {
  struct Case {
    std::string in;
    std::wstring out;
  };
  const Case cases[] = {
      {"", L""},
      {"A" + kZhong + "z", L"A\u4E2Dz"},
      {"\xD6", L""},                     // a lone lead byte
      {"ab\xD6", L""},                   // cut inside a character
      {kZhong + "\0\xD6"s, L"\u4E2D"},  // the bad byte lies past the zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToWide(c.in), c.out) << Printable(c.in);
    EXPECT_EQ(MultiByteToWideStr(c.in), c.out) << Printable(c.in);
  }
}

TEST(WideToAnsi, WritesQuestionMarksForWhatCodePage936Lacks) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {L"", ""},
      {L"A\u4E2Dz", "A" + kZhong + "z"},
      {L"\uAC00", "?"},              // a Korean syllable
      {L"x\U0001F600y", "x?y"},      // past U+FFFF: one character, one '?'
      {L"\u4E2D\0xyz"s, kZhong},     // ends at the first zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToAnsi(c.in), c.out);
    EXPECT_EQ(WideToMultiByteStr(c.in), c.out);
  }
}

TEST(Utf8Conversions, ReplaceInvalidBytesAndStopAtZero) {
  EXPECT_EQ(Utf8ToWide("a\xE4\xB8\xAD" "b"), L"a\u4E2Db");
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(Utf8ToWide(nullptr), L"");
  EXPECT_EQ(Utf8StringToWide("ab\0cd"s), L"ab");

  char* buffer = WideToUtf8(L"\u4E2D\U0001F600");
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  std::free(buffer);
  buffer = WideToUtf8Alloc(nullptr);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  std::free(buffer);

  EXPECT_EQ(WideStringToUtf8(L"x\U0001F600"), "x\xF0\x9F\x98\x80");
  EXPECT_EQ(WideStringToUtf8(std::wstring(1, wchar_t(0xDC00))), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(WideStringToUtf8(L"ab\0cd"s), "ab");
}

struct UnescapeCase {
  const char* name;
  std::string in;
  std::string out;
};

class UnescapeUnicodeTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeUnicodeTest, Decodes) { EXPECT_EQ(UnescapeUnicode(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeUnicodeTest,
    testing::Values(
        UnescapeCase{"ChineseThenLetter", "\\u4e2d\\u0041", kZhong + "A"},
        UnescapeCase{"UpperCaseEscape", "\\U4E2D", kZhong},
        UnescapeCase{"UsersPathCapitalised", "C:\\users\\bob", "C:\\Users\\bob"},
        UnescapeCase{"UsersPathKept", "C:\\Users\\bob", "C:\\Users\\bob"},
        UnescapeCase{"OtherBackslashKept", "a\\nb\\", "a\\nb\\"},
        UnescapeCase{"ZeroAppendsNothing", "\\u0000x", "x"},
        UnescapeCase{"NotHexAppendsNothing", "\\uzzzzx", "x"},
        UnescapeCase{"HexReadStopsAtNonDigit", "\\u41zzx", "Ax"},
        UnescapeCase{"DoubleBackslashThenEscape", "\\\\u4e2d", "\\" + kZhong},
        UnescapeCase{"UnmappableIsQuestionMark", "\\uac00", "?"},
        UnescapeCase{"SurrogatePairIsOneCharacter", "\\ud83d\\ude00!", "?!"},
        UnescapeCase{"LoneHighSurrogate", "\\ud83dx", "?x"},
        UnescapeCase{"HighSurrogateThenOrdinaryEscape", "\\ud83d\\u0041", "?A"},
        UnescapeCase{"LoneLowSurrogate", "\\ude00", "?"},
        UnescapeCase{"CutEscapeEndsTheWalk", "ab\\u4e2", "ab"},
        UnescapeCase{"BareEscapeAtEnd", "ab\\u", "ab"},
        UnescapeCase{"CutUsersAtEnd", "C:\\use", "C:"}),
    [](const testing::TestParamInfo<UnescapeCase>& info) { return std::string(info.param.name); });

TEST(EscapeUnicode, WritesHighCodeUnitsAsLowerCaseEscapes) {
  EXPECT_EQ(EscapeUnicode(L"A\u00E9\u4E2D"), "A\xE9\\u4e2d");
  EXPECT_EQ(EscapeUnicode(L"\"\\\n"), "\"\\\n");  // nothing JSON-special is escaped
  EXPECT_EQ(EscapeUnicode(L"\u0100\uFFFF"), "\\u0100\\uffff");
  EXPECT_EQ(EscapeUnicode(L"ab\0\u4E2D"s), "ab");
}

TEST(EscapeUnicode, WritesACharacterPastU_FFFFAsItsTwoSurrogates) {
  EXPECT_EQ(EscapeUnicode(L"\U0001F600"), "\\ud83d\\ude00");
  EXPECT_EQ(UnescapeUnicode(EscapeUnicode(L"\u4E2D\U0001F600x")), kZhong + "?x");
}

TEST(UrlEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  EXPECT_EQ(UrlEncode("ab c&~"), "ab+c%26~");
  EXPECT_EQ(UrlEncode("-_.~AZaz09"), "-_.~AZaz09");
  EXPECT_EQ(UrlEncode("\xE4\xB8\xAD/+="), "%E4%B8%AD%2F%2B%3D");
  EXPECT_EQ(UrlEncode("a\0b"s), "a%00b");
  EXPECT_EQ(UrlEncodeUtf8(L"ab c&~"), "ab c&~");
  EXPECT_EQ(UrlEncodeUtf8(L"\u4E2D ?"), "%E4%B8%AD ?");
  EXPECT_EQ(UrlEncodeUtf8(L""), "");
}

TEST(NumberText, HexDigitsAndHexStrings) {
  const char* digits = "0123456789ABCDEF";
  for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(HexDigit(v), digits[v]);

  const std::pair<int, const char*> cases[] = {{0, "00"},  {9, "09"},   {10, "0A"},   {15, "0F"},
                                               {16, "10"}, {255, "FF"}, {256, "100"}, {0xABCDE, "ABCDE"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(IntToHexString(value), text) << value;
}

TEST(NumberText, DecimalForms) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
  EXPECT_EQ(LongToString(INT32_MAX), "2147483647");
  EXPECT_EQ(LongToString(-7), "-7");
  EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Int64ToString(INT64_MAX), "9223372036854775807");
}

TEST(FormatString, HasNoLengthLimitAndAcceptsTheI64Modifier) {
  const std::string long_text(1500, 'x');
  EXPECT_EQ(FormatString("[%s]", long_text.c_str()), "[" + long_text + "]");
  EXPECT_EQ(FormatString("%I64d|%5I64d|%-3I64d|", -5LL, 42LL, 1LL), "-5|   42|1  |");
  EXPECT_EQ(FormatString("I64 %% %d", 3), "I64 % 3");
  EXPECT_EQ(FormatString(""), "");
}

TEST(SplitString, DropsEmptyTokens) {
  struct Case {
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {";;a;;b;", ";", {"a", "b"}},
      {"", ";", {}},
      {";;;", ";", {}},
      {"one\r\ntwo\n\nthree", "\r\n", {"one", "two", "three"}},
      {"whole", ";", {"whole"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text, c.delimiters), c.tokens) << Printable(c.text);
}

TEST(SplitDuiString, KeepsEmptyPieces) {
  struct Case {
    const wchar_t* text;
    const wchar_t* separator;
    std::vector<std::wstring> pieces;
  };
  const Case cases[] = {
      {L"", L"|", {L""}},
      {L"a|b|", L"|", {L"a", L"b", L""}},
      {L"|a", L"|", {L"", L"a"}},
      {L"abc", L"|", {L"abc"}},
      {L"a::b:c", L"::", {L"a", L"b:c"}},
      {L"aXb", L"x", {L"aXb"}},  // case-sensitive
      {L"a|b", L"", {L"a|b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> got;
    for (const CDuiString& piece : SplitDuiString(c.text, c.separator)) got.push_back(piece.str());
    EXPECT_EQ(got, c.pieces) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(SubStringW, IsTheStandardSubstringWithoutThrowing) {
  EXPECT_EQ(SubStringW(L"abcdef", 2, 3), L"cde");
  EXPECT_EQ(SubStringW(L"abc", 1, std::wstring::npos), L"bc");
  EXPECT_EQ(SubStringW(L"abc", 3, 2), L"");
  EXPECT_EQ(SubStringW(L"abc", 9, 2), L"");
}

TEST(SplitByDelimiters, MakesLineBreaksPartOfWordsUntilTheLocaleIsRestored) {
  std::istringstream stream("line1\r\nline2\tnext\nlast one");
  const std::locale previous = CommonUtil::SplitByDelimiters(stream, "\r\n");
  std::string word;
  stream >> word;
  EXPECT_EQ(word, "line1\r\nline2");
  stream >> word;
  EXPECT_EQ(word, "next\nlast");

  stream.imbue(previous);
  std::istringstream plain("a\nb");
  plain.imbue(previous);
  plain >> word;
  EXPECT_EQ(word, "a");
  EXPECT_EQ(SplitString("line1\r\nline2", "\r\n"), (std::vector<std::string>{"line1", "line2"}));
}

TEST(SplitByDelimiters, TheFacetClassifiesByItsOwnTable) {
  auto table = std::make_unique<std::ctype_base::mask[]>(std::ctype<char>::table_size);
  table[static_cast<unsigned char>('x')] = std::ctype_base::space;
  const CommonUtil::ctype_with_filter facet(std::move(table), /*refs=*/1);
  EXPECT_TRUE(facet.is(std::ctype_base::space, 'x'));
  EXPECT_FALSE(facet.is(std::ctype_base::space, ' '));
}

// The code page 936 helpers run on several threads at once; none may see
// another's state.
TEST(TextHelpersConcurrency, ConversionsOnSeveralThreadsGiveTheirOwnResults) {
  struct Work {
    std::string ansi;
    std::wstring wide;
    std::string escaped;
  };
  const Work work[] = {
      {kZhong + "\xCE\xC4", L"\u4E2D\u6587", "\\u4e2d\\u6587"},
      {"plain ascii", L"plain ascii", "plain ascii"},
      {"A" + kZhong, L"A\u4E2D", "A\\u4e2d"},
      {"?", L"\uAC00", "\\uac00"},
  };
  constexpr int kThreads = 8;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const Work& w = work[t % 4];
      for (int i = 0; i < 2000; ++i) {
        if (w.ansi != "?" && AnsiToWide(w.ansi) != w.wide) ++failures[t];
        if (WideToAnsi(w.wide) != w.ansi) ++failures[t];
        if (UnescapeUnicode(w.escaped) != w.ansi) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
