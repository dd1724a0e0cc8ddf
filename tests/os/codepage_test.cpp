#include "os/codepage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const std::string kZhongCp936 = "\xD6\xD0";  // U+4E2D in code page 936

TEST(Cp936, RoundTripsChineseAndAscii) {
  const std::wstring text = L"A\u4E2Dz";
  const std::string bytes = os::EncodeCp936(text);
  EXPECT_EQ(bytes, "A" + kZhongCp936 + "z");
  EXPECT_EQ(os::DecodeCp936(bytes), text);
}

TEST(Cp936, InvalidOrIncompleteInputDecodesToNothing) {
  EXPECT_EQ(os::DecodeCp936(""), std::wstring());
  EXPECT_EQ(os::DecodeCp936("\xD6"), std::nullopt);        // a lone lead byte
  EXPECT_EQ(os::DecodeCp936("ab\xD6"), std::nullopt);      // cut at the end
  EXPECT_EQ(os::DecodeCp936("\xFF\xFF"), std::nullopt);    // not a character
}

TEST(Cp936, UnmappableCharactersBecomeOneQuestionMarkEach) {
  EXPECT_EQ(os::EncodeCp936(L"\uAC00"), "?");                  // a Korean syllable
  EXPECT_EQ(os::EncodeCp936(L"x\U0001F600y"), "x?y");          // beyond the BMP
  EXPECT_EQ(os::EncodeCp936(std::wstring(1, wchar_t(0xD800))), "?");  // lone surrogate
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(os::DecodeUtf8("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(os::DecodeUtf8("\xE4\xB8"), L"\uFFFD\uFFFD");     // truncated sequence
  EXPECT_EQ(os::DecodeUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");     // overlong form
  EXPECT_EQ(os::DecodeUtf8("\xE4\xB8\xAD"), L"\u4E2D");
}

TEST(Utf8, EncodesSupplementaryCharactersAndJoinsSurrogatePairs) {
  EXPECT_EQ(os::EncodeUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
  const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
  EXPECT_EQ(os::EncodeUtf8(pair), "\xF0\x9F\x98\x80");
  EXPECT_EQ(os::EncodeUtf8(std::wstring(1, wchar_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Utf16, SplitsAndJoinsSurrogatePairs) {
  const std::u16string units = os::ToUtf16(L"a\U0001F600");
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[1], 0xD83D);
  EXPECT_EQ(units[2], 0xDE00);
  EXPECT_EQ(os::FromUtf16(units), L"a\U0001F600");
}

TEST(Cp936, ConcurrentConversionsDoNotDisturbEachOther) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      const std::wstring text = (t % 2 == 0) ? L"\u4E2D\u6587\u6D4B\u8BD5" : L"plain ascii text";
      for (int i = 0; i < 2000; ++i) {
        const std::string bytes = os::EncodeCp936(text);
        if (os::DecodeCp936(bytes) != text) ++failures[t];
        if (os::DecodeCp936("\xD6") != std::nullopt) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
