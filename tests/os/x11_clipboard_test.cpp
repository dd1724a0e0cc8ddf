// The CLIPBOARD selection against Xvfb, with the X11 test client as the
// other program.
#include <gtest/gtest.h>

#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/x11_clipboard.h"
#include "os/x11_input_synthesis.h"
#include "support/installed.h"
#include "support/x11_test_client.h"

namespace {

using namespace std::chrono_literals;

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    clipboard = os::X11Clipboard::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(clipboard, nullptr);
    installed.emplace(os::InstallClipboard, clipboard.get());
    client = std::make_unique<testsupport::X11TestClient>(testsupport::X11TestDisplay());
  }

  std::unique_ptr<os::X11Clipboard> clipboard;
  std::optional<testsupport::Installed<os::IClipboard>> installed;
  std::unique_ptr<testsupport::X11TestClient> client;
};

TEST_F(X11ClipboardTest, WhatTheProgramCopiesIsReadByAnotherProgramInEveryTextTarget) {
  clipboard->SetIncrementalChunk(1000);
  std::wstring large;
  while (large.size() < 20000) large += L"大段文字 line ";
  struct Case {
    const char* name;
    std::wstring text;
    std::string target;
    std::string read;
  };
  const Case cases[] = {
      {"UTF8_STRING", L"héllo 世界", "UTF8_STRING", "h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C"},
      {"the MIME name", L"héllo 世界", "text/plain;charset=utf-8", "h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C"},
      {"STRING is Latin-1", L"héllo 世界", "STRING", "h\xE9llo ??"},
      {"larger than a request: INCR", large, "UTF8_STRING", os::EncodeUtf8(large)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(os::SetClipboardText(c.text));
    EXPECT_EQ(client->ReadClipboard(c.target), c.read);
  }
  EXPECT_NE(client->ReadClipboard("TARGETS"), std::nullopt);
}

TEST_F(X11ClipboardTest, AFileDropIsOfferedAsAUriList) {
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  ASSERT_TRUE(os::EmptyClipboard());
  ASSERT_TRUE(os::SetClipboardData(os::CF_HDROP, os::MakeFileDropBlock({L"/tmp/a b.txt", L"/tmp/文件"}, true)));
  ASSERT_TRUE(os::CloseClipboard());
  EXPECT_EQ(client->ReadClipboard("text/uri-list"),
            "file:///tmp/a%20b.txt\r\nfile:///tmp/%E6%96%87%E4%BB%B6\r\n");
}

TEST_F(X11ClipboardTest, AnotherProgramsTextIsReadAndReplacesTheProgramsOwn) {
  ASSERT_TRUE(os::SetClipboardText(L"mine"));
  client->OwnClipboard("theirs \xE2\x9C\x93");
  EXPECT_EQ(os::GetClipboardText(), L"theirs ✓");
  EXPECT_TRUE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_HDROP));
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  EXPECT_EQ(os::GetClipboardData(os::CF_TEXT), os::MakeAnsiTextBlock(L"theirs ?")) << "code page 936 lacks the mark";
  os::CloseClipboard();
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsOnlyTheTimeOut) {
  clipboard->SetReadTimeout(200ms);
  client->OwnClipboard("never sent", /*answering=*/false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(os::GetClipboardText(), std::nullopt);
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_UNICODETEXT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(X11ClipboardTest, TheProgramsCtrlVPastesItsTextIntoTheFocusedClient) {
  auto synthesizer = os::X11InputSynthesizer::Connect(testsupport::X11TestDisplay());
  ASSERT_NE(synthesizer, nullptr);
  testsupport::Installed<os::IInputSynthesizer> typing(os::InstallInputSynthesizer, synthesizer.get());
  client->Focus();
  ASSERT_TRUE(os::SetClipboardText(L"pasted 文字"));
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent('V', 0, 0);
  os::KeybdEvent('V', 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  EXPECT_TRUE(client->WaitForText(L"pasted 文字", 2s)) << testing::PrintToString(client->Text());
}

}  // namespace
