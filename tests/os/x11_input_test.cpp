// XTest input synthesis against a real X server (Xvfb): what the focused
// X11 client's field receives, the keymap left as found, and the program's
// own hooks on the way.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os/codepage.h"
#include "os/input.h"
#include "os/x11_input_synthesis.h"
#include "support/x11_test_client.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

std::vector<KeySym> Keymap(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(display, &min, &max);
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &per);
  std::vector<KeySym> map(syms, syms + static_cast<std::size_t>(max - min + 1) * per);
  XFree(syms);
  XCloseDisplay(display);
  return map;
}

class X11InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    client = std::make_unique<testsupport::X11TestClient>(testsupport::X11TestDisplay());
    client->Focus();
    synthesizer = os::X11InputSynthesizer::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(synthesizer, nullptr);
  }
  void TearDown() override { os::testing::ResetInput(); }

  void Type(const std::wstring& text) {
    for (const char16_t unit : os::ToUtf16(text)) synthesizer->TypeCharacter(nullptr, unit);
  }

  std::unique_ptr<testsupport::X11TestClient> client;
  std::unique_ptr<os::X11InputSynthesizer> synthesizer;
};

TEST_F(X11InputTest, CharactersReachTheFocusedClientWhetherOrNotTheKeymapHasThem) {
  struct Case {
    const char* name;
    std::wstring typed;
    std::wstring field;
  };
  const Case cases[] = {
      {"in the keymap, Shift for capitals and signs", L"Hello, World! 42", L"Hello, World! 42"},
      {"Latin-1 the US keymap lacks", L"naïve café", L"naïve café"},
      {"Chinese, more characters than spare keycodes", L"今天天气很好，我们去公园散步吧。这是一段很长的中文文字",
       L"今天天气很好，我们去公园散步吧。这是一段很长的中文文字"},
      {"outside the basic plane, sent as a surrogate pair", L"a\U0001F600b", L"a\U0001F600b"},
      {"a line break", L"one\rtwo", L"one\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client = std::make_unique<testsupport::X11TestClient>(testsupport::X11TestDisplay());
    client->Focus();
    Type(c.typed);
    EXPECT_TRUE(client->WaitForText(c.field, 2s)) << "field: " << testing::PrintToString(client->Text());
  }
}

TEST_F(X11InputTest, BackspaceRunsAndKeysActInOrderWithTypedCharacters) {
  Type(L"abcdé");
  for (int i = 0; i < 2; ++i) {
    synthesizer->KeyEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY, 0);
    synthesizer->KeyEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY | os::KEYEVENTF_KEYUP, 0);
  }
  Type(L"X");
  synthesizer->KeyEvent(os::VK_BACK, 0, 0, 0);
  synthesizer->KeyEvent(os::VK_BACK, 0, os::KEYEVENTF_KEYUP, 0);
  synthesizer->KeyEvent('Q', 0, 0, 0);
  synthesizer->KeyEvent('Q', 0, os::KEYEVENTF_KEYUP, 0);
  EXPECT_TRUE(client->WaitForText(L"abcq", 2s)) << testing::PrintToString(client->Text());
}

TEST_F(X11InputTest, TheKeymapIsLeftAsFound) {
  const std::vector<KeySym> before = Keymap(testsupport::X11TestDisplay());
  struct Case {
    const char* name;
    std::function<void()> finish;
  };
  const Case cases[] = {
      {"after typing goes quiet", [&] {
         synthesizer->SetRestoreDelay(20ms);
         std::this_thread::sleep_for(300ms);
       }},
      {"after a run cut short, with a bound key still held down", [&] { synthesizer.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!synthesizer) synthesizer = os::X11InputSynthesizer::Connect(testsupport::X11TestDisplay());
    Type(L"ñ语€ß");
    synthesizer->KeyEvent(0xB7, 0, 0, 0);  // a launch key, bound when the keymap lacks it, left down
    EXPECT_NE(Keymap(testsupport::X11TestDisplay()), before) << "nothing was bound: the case tests nothing";
    c.finish();
    EXPECT_EQ(Keymap(testsupport::X11TestDisplay()), before);
  }
}

TEST_F(X11InputTest, InjectedKeysPassTheProgramsHooksButTypedCharactersDoNot) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;  // (vk, flags)
  const os::HookHandle hook = os::SetLowLevelKeyboardHook([&](int, os::Wparam, os::Lparam lParam) -> os::Lresult {
    const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
    seen.emplace_back(record.vkCode, record.flags);
    return record.vkCode == 'S' ? 1 : 0;  // swallows S
  });
  ASSERT_NE(hook, nullptr);
  for (const unsigned vk : {'S', 'T'}) {
    synthesizer->KeyEvent(vk, 0, 0, 0);
    synthesizer->KeyEvent(vk, 0, os::KEYEVENTF_KEYUP, 0);
  }
  Type(L"u");
  EXPECT_TRUE(client->WaitForText(L"tu", 2s)) << testing::PrintToString(client->Text());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, static_cast<std::uint32_t>('S'));
  EXPECT_EQ(seen[3].first, static_cast<std::uint32_t>('T'));
  for (const auto& [vk, flags] : seen) EXPECT_NE(flags & os::LLKHF_INJECTED, 0u) << vk;
  os::UnhookWindowsHookEx(hook);
}

}  // namespace
