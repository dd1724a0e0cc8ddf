#include "os/clipboard.h"

#include <gtest/gtest.h>

#include <thread>

#include "os/codepage.h"

namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { os::GetInProcessClipboard().Reset(); }
  void TearDown() override { os::GetInProcessClipboard().Reset(); }
};

TEST_F(ClipboardTest, OnlyOneThreadHasItOpenAtATime) {
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  EXPECT_TRUE(os::OpenClipboard(nullptr));  // the opener again
  std::thread other([] {
    EXPECT_FALSE(os::OpenClipboard(nullptr));
    EXPECT_FALSE(os::CloseClipboard());
    EXPECT_FALSE(os::SetClipboardData(os::CF_TEXT, "x"));
    EXPECT_FALSE(os::GetClipboardData(os::CF_TEXT));
  });
  other.join();
  ASSERT_TRUE(os::CloseClipboard());
  EXPECT_FALSE(os::CloseClipboard());

  std::thread later([] {
    EXPECT_TRUE(os::OpenClipboard(nullptr));
    EXPECT_TRUE(os::CloseClipboard());
  });
  later.join();
}

TEST_F(ClipboardTest, AnotherProgramHoldingItMakesOpeningFail) {
  os::GetInProcessClipboard().SetHeldByOtherProgram(true);
  EXPECT_FALSE(os::OpenClipboard(nullptr));
  EXPECT_FALSE(os::SetClipboardText(L"lost"));
  os::GetInProcessClipboard().SetHeldByOtherProgram(false);
  EXPECT_TRUE(os::SetClipboardText(L"kept"));
  EXPECT_EQ(os::GetClipboardText(), L"kept");
}

TEST_F(ClipboardTest, DataNeedsTheClipboardOpen) {
  EXPECT_FALSE(os::EmptyClipboard());
  EXPECT_FALSE(os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(L"a")));
  ASSERT_TRUE(os::SetClipboardText(L"a"));
  EXPECT_TRUE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));  // no opening needed
  EXPECT_FALSE(os::GetClipboardData(os::CF_UNICODETEXT));
}

TEST_F(ClipboardTest, EmptyRemovesEveryFormat) {
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(L"a"));
  os::SetClipboardData(os::CF_HDROP, os::MakeFileDropBlock({L"/a"}, true));
  ASSERT_TRUE(os::EmptyClipboard());
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_TEXT));
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_HDROP));
  os::CloseClipboard();
}

// The text formats stand in for each other; characters outside code page 936
// become "?" in the narrow form.
TEST_F(ClipboardTest, TextFormatsAreMadeFromEachOther) {
  ASSERT_TRUE(os::SetClipboardText(L"中文 ok \U0001F600"));
  ASSERT_TRUE(os::IsClipboardFormatAvailable(os::CF_TEXT));
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  EXPECT_EQ(os::GetClipboardData(os::CF_TEXT), os::EncodeCp936(L"中文 ok ?") + '\0');
  os::CloseClipboard();

  ASSERT_TRUE(os::OpenClipboard(nullptr));
  os::EmptyClipboard();
  os::SetClipboardData(os::CF_TEXT, os::EncodeCp936(L"剪贴板") + '\0');
  os::CloseClipboard();
  EXPECT_TRUE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
  EXPECT_EQ(os::GetClipboardText(), L"剪贴板");
}

TEST_F(ClipboardTest, SetFormatsAreNotOverwrittenBySynthesis) {
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  os::EmptyClipboard();
  os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(L"wide"));
  os::SetClipboardData(os::CF_TEXT, "narrow");
  EXPECT_EQ(os::GetClipboardData(os::CF_TEXT), "narrow");
  EXPECT_EQ(os::ReadUnicodeTextBlock(*os::GetClipboardData(os::CF_UNICODETEXT)), L"wide");
  os::CloseClipboard();
}

TEST_F(ClipboardTest, TextBlocksEndAtTheirTerminatorAndKeepValidText) {
  EXPECT_EQ(os::ReadUnicodeTextBlock(os::MakeUnicodeTextBlock(L"a\U0001F600b") + "junk"), L"a\U0001F600b");
  EXPECT_EQ(os::MakeUnicodeTextBlock(L"A"), std::string("A\0\0\0", 4));
  EXPECT_EQ(os::ReadAnsiTextBlock(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(os::ReadAnsiTextBlock(os::EncodeCp936(L"中") + "\xFF" + "x"), L"中\uFFFDx");
  EXPECT_EQ(os::ReadUnicodeTextBlock("\x41"), L"");  // half a unit
}

TEST_F(ClipboardTest, RegisteredFormatsAreStablePerName) {
  const unsigned effect = os::RegisterClipboardFormatW(L"Preferred DropEffect");
  EXPECT_GE(effect, 0xC000u);
  EXPECT_EQ(os::RegisterClipboardFormatW(L"preferred dropeffect"), effect);
  EXPECT_NE(os::RegisterClipboardFormatW(L"Other"), effect);
  EXPECT_EQ(os::RegisterClipboardFormatW(L""), 0u);

  ASSERT_TRUE(os::OpenClipboard(nullptr));
  os::EmptyClipboard();
  os::SetClipboardData(effect, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(os::GetClipboardData(effect), std::string("\x01\0\0\0", 4));
  os::CloseClipboard();
}

TEST_F(ClipboardTest, FileDropBlocksRoundTrip) {
  const std::vector<std::wstring> paths = {L"/home/u/图片/a.png", L"/tmp/b c.txt"};
  for (const bool wide : {false, true}) {
    const std::string block = os::MakeFileDropBlock(paths, wide);
    EXPECT_EQ(block.substr(0, 4), std::string("\x14\0\0\0", 4));
    EXPECT_EQ(os::ReadFileDropBlock(block), paths) << "wide " << wide;
  }
  const std::string narrow = os::MakeFileDropBlock({L"/a"}, false);
  EXPECT_EQ(narrow.substr(20), std::string("/a\0\0", 4));
}

TEST_F(ClipboardTest, MalformedFileDropBlocksAreRefused) {
  const std::string good = os::MakeFileDropBlock({L"/a"}, true);
  EXPECT_FALSE(os::ReadFileDropBlock(good.substr(0, 10)));               // short header
  EXPECT_FALSE(os::ReadFileDropBlock(good.substr(0, good.size() - 2)));  // no list end
  std::string badOffset = good;
  badOffset[0] = '\x7F';
  EXPECT_FALSE(os::ReadFileDropBlock(badOffset));
  EXPECT_EQ(os::ReadFileDropBlock(os::MakeFileDropBlock({}, false)), std::vector<std::wstring>{});
}

TEST_F(ClipboardTest, OwnerIsTheWindowThatEmptiedIt) {
  auto* const window = reinterpret_cast<os::WindowHandle>(0x10);
  ASSERT_TRUE(os::OpenClipboard(window));
  EXPECT_EQ(os::GetClipboardOwner(), nullptr);
  os::EmptyClipboard();
  os::CloseClipboard();
  EXPECT_EQ(os::GetClipboardOwner(), window);
}

}  // namespace
