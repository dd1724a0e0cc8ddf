#include "support/foreign_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"

namespace {

void Tap(unsigned vk) {
  os::KeybdEvent(vk, 0, 0);
  os::KeybdEvent(vk, 0, os::KEYEVENTF_KEYUP);
}

void InjectChord(unsigned modifier, unsigned vk) {
  os::KeybdEvent(modifier, 0, 0);
  Tap(vk);
  os::KeybdEvent(modifier, 0, os::KEYEVENTF_KEYUP);
}

// Posts a character to the foreground application's focus window, the way
// the program types text.
void PostChar(wchar_t character) {
  os::GUIThreadInfo info;
  ASSERT_TRUE(os::GetGUIThreadInfo({}, info));
  ASSERT_TRUE(os::PostMessageW(info.hwndFocus, os::WM_CHAR, static_cast<os::Wparam>(character), 0));
}

class ForeignTextFieldTest : public testsupport::DesktopTest {};

// What the user sees after the program mixed injected keys, posted
// characters and a paste: one stream, in the order sent.
TEST_F(ForeignTextFieldTest, InjectedKeysPostedCharactersAndPasteArriveInOrder) {
  testsupport::ForeignTextField field;
  field.Activate();
  ASSERT_TRUE(os::SetClipboardText(L"世界"));

  PostChar(L'H');
  PostChar(L'i');
  Tap(os::VK_BACK);
  PostChar(L'!');
  InjectChord(os::VK_CONTROL, 'V');
  PostChar(L'\r');
  os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY);
  os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY | os::KEYEVENTF_KEYUP);
  Tap('O');
  os::KeybdEvent(os::VK_SHIFT, 0, 0);
  Tap('K');
  os::KeybdEvent(os::VK_SHIFT, 0, os::KEYEVENTF_KEYUP);
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"H!世界oK");
  EXPECT_EQ(field.Caret(), 6u);
}

TEST_F(ForeignTextFieldTest, HardwareKeyboardChordPastes) {
  testsupport::ForeignTextField field;
  field.Activate();
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  os::EmptyClipboard();
  os::SetClipboardData(os::CF_TEXT, os::EncodeCp936(L"第一行\r\n第二行") + '\0');  // narrow text only
  os::CloseClipboard();

  os::HardwareKeyChord({os::VK_CONTROL, 'V'});
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"第一行\n第二行");
}

// The chord has been applied when the call that released it returns, so the
// program can read the clipboard right away.
TEST_F(ForeignTextFieldTest, CtrlCCopiesTheSelectionBeforeTheInjectionReturns) {
  testsupport::ForeignTextField field;
  field.Activate();
  field.SetText(L"hello\nworld");
  field.Select(3, 9);
  InjectChord(os::VK_CONTROL, 'C');
  EXPECT_EQ(os::GetClipboardText(), L"lo\r\nwor");
  EXPECT_EQ(field.Text(), L"hello\nworld");
}

TEST_F(ForeignTextFieldTest, EditingKeys) {
  struct Case {
    const char* name;
    std::wstring start;
    std::pair<std::size_t, std::size_t> selection;
    std::vector<unsigned> keys;  // tapped in order; 'A' with Ctrl is written as 0x1A
    std::wstring text;
    std::size_t caret;
  };
  const Case cases[] = {
      {"backspace at start", L"abc", {0, 0}, {os::VK_BACK}, L"abc", 0},
      {"backspace deletes selection", L"abcdef", {1, 4}, {os::VK_BACK}, L"aef", 1},
      {"typing replaces selection", L"abcdef", {4, 1}, {'X'}, L"axef", 2},
      {"left then type", L"ac", {2, 2}, {os::VK_LEFT, 'B'}, L"abc", 2},
      {"right stops at end", L"ab", {1, 1}, {os::VK_RIGHT, os::VK_RIGHT, 'C'}, L"abc", 3},
      {"left collapses selection to its start", L"abcd", {1, 3}, {os::VK_LEFT, 'X'}, L"axbcd", 2},
      {"select all then type", L"old text", {2, 2}, {0x1A, 'N'}, L"n", 1},
      {"return, space and a digit", L"", {0, 0}, {os::VK_RETURN, os::VK_SPACE, '1'}, L"\n 1", 3},
  };
  for (const Case& c : cases) {
    testsupport::ForeignTextField field;
    field.Activate();
    field.SetText(c.start);
    field.Select(c.selection.first, c.selection.second);
    for (const unsigned key : c.keys) {
      if (key == 0x1A) {
        InjectChord(os::VK_CONTROL, 'A');
      } else {
        Tap(key);
      }
    }
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(field.Text(), c.text) << c.name;
    EXPECT_EQ(field.Caret(), c.caret) << c.name;
  }
}

TEST_F(ForeignTextFieldTest, SurrogatePairsPostedAsTwoCharactersMakeOneCharacter) {
  testsupport::ForeignTextField field;
  field.Activate();
  for (const char16_t unit : os::ToUtf16(L"a\U0001F600b")) PostChar(static_cast<wchar_t>(unit));
  PostChar(static_cast<wchar_t>(0xDC00));  // a lone low surrogate is dropped
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"a\U0001F600b");
}

TEST_F(ForeignTextFieldTest, CaretOfTheForegroundThreadFollowsTheText) {
  testsupport::ForeignTextField field;
  field.Activate();
  field.SetText(L"ab\ncde");
  os::GUIThreadInfo info;
  ASSERT_TRUE(os::GetGUIThreadInfo({}, info));
  EXPECT_EQ(info.hwndActive, field.Window());
  EXPECT_EQ(info.hwndFocus, field.Window());
  EXPECT_EQ(info.hwndCaret, field.Window());
  EXPECT_EQ(info.rcCaret, (os::Rect{24, 16, 26, 32}));

  ASSERT_TRUE(os::GetGUIThreadInfo(field.Thread(), info));
  EXPECT_EQ(info.hwndCaret, field.Window());
  ASSERT_TRUE(os::GetGUIThreadInfo(std::this_thread::get_id(), info));
  EXPECT_EQ(info.hwndCaret, nullptr);  // this thread has no caret
}

TEST_F(ForeignTextFieldTest, FieldOnTheCallersThreadAppliesWhatItPumps) {
  testsupport::ForeignTextField field(testsupport::ForeignTextField::Threading::CallerThread);
  field.Activate();
  ASSERT_TRUE(os::SetClipboardText(L"paste"));
  Tap('A');
  InjectChord(os::VK_CONTROL, 'V');
  PostChar(L'!');
  EXPECT_EQ(field.Text(), L"");  // nothing handled yet
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"apaste!");
}

TEST_F(ForeignTextFieldTest, KeysGoToTheApplicationInTheForeground) {
  testsupport::ForeignTextField first(testsupport::ForeignTextField::Threading::OwnThread, L"first");
  testsupport::ForeignTextField second(testsupport::ForeignTextField::Threading::OwnThread, L"second");
  first.Activate();
  Tap('A');
  second.Activate();
  Tap('B');
  ASSERT_TRUE(first.WaitIdle());
  ASSERT_TRUE(second.WaitIdle());
  EXPECT_EQ(first.Text(), L"a");
  EXPECT_EQ(second.Text(), L"b");
}

TEST_F(ForeignTextFieldTest, PasteDoesNothingWhileAnotherProgramHoldsTheClipboard) {
  testsupport::ForeignTextField field;
  field.Activate();
  ASSERT_TRUE(os::SetClipboardText(L"x"));
  os::GetInProcessClipboard().SetHeldByOtherProgram(true);
  InjectChord(os::VK_CONTROL, 'V');
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"");
}

// A watcher waits for the field's change notices instead of polling: one
// per change of the text, none for a caret move, none once it is removed.
TEST_F(ForeignTextFieldTest, TheChangeListenerHearsEachChangeOfTheTextOnly) {
  testsupport::ForeignTextField field;
  field.Activate();
  std::atomic<int> notices{0};
  std::atomic<bool> onFieldThread{true};
  field.SetChangeListener([&] {
    ++notices;
    if (std::this_thread::get_id() != field.Thread()) onFieldThread = false;
  });
  PostChar(L'a');
  PostChar(L'b');
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(notices, 2);
  Tap(os::VK_LEFT);
  Tap(os::VK_BACK);  // deletes the "a"
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(notices, 3);
  field.SetText(L"new");
  EXPECT_EQ(notices, 4);
  EXPECT_TRUE(onFieldThread);

  field.SetChangeListener({});
  PostChar(L'c');
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(notices, 4);
  EXPECT_EQ(field.Text(), L"newc");
}

}  // namespace
