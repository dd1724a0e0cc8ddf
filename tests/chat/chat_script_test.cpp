// The chat page's scripts: run in Duktape against the fake page, whatever
// the text holds, the page's function receives exactly that text.
#include "chat/chat_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "os/codepage.h"
#include "support/fake_chat_page.h"

namespace {

using chat::BuildChatScript;
using chat::ChatScript;
using testsupport::PageCall;

using testsupport::Utf16Units;

PageCall InUnits(PageCall call) {
  for (std::wstring& argument : call.arguments) {
    const std::u16string units = Utf16Units(argument);
    argument.assign(units.begin(), units.end());
  }
  return call;
}

// The script as the render process gets it: UTF-8 through the message.
PageCall RunInPage(ChatScript kind, const std::string& mouseType, const std::wstring& text) {
  testsupport::DuktapePage page;
  const std::string script = os::EncodeUtf8(BuildChatScript(kind, mouseType, text));
  EXPECT_TRUE(page.Run(script)) << script;
  const auto calls = page.Calls();
  return calls.size() == 1 ? InUnits(calls[0]) : PageCall{"(" + std::to_string(calls.size()) + " calls)", {}};
}

TEST(ChatScriptTest, TheMouseTypePicksTheFunctions) {
  struct Case {
    ChatScript kind;
    const char* mouseType;
    PageCall call;
  };
  const Case cases[] = {
      {ChatScript::Send, "209", {"externalFunc", {L"send", L"hi"}}},
      {ChatScript::Input, "209", {"externalFunc", {L"input", L"hi"}}},
      {ChatScript::Send, "50", {"handlInputValue", {L"hi", L"2"}}},
      {ChatScript::Input, "50", {"handlInputValue", {L"hi", L"1"}}},
      {ChatScript::Input, "2090", {"handlInputValue", {L"hi", L"1"}}},
      {ChatScript::Clear, "209", {"clearBox", {}}},
      {ChatScript::Clear, "50", {"clearBox", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mouseType);
    EXPECT_EQ(RunInPage(c.kind, c.mouseType, L"hi"), c.call);
  }
  EXPECT_EQ(BuildChatScript(ChatScript::Send, "50", L"a'b"), L"handlInputValue('a\\'b', 2);");
  EXPECT_EQ(BuildChatScript(ChatScript::Input, "209", L"x"), L"externalFunc('input','x');");
}

TEST(ChatScriptTest, TextThatCouldEndOrChangeTheLiteralArrivesUnchanged) {
  const std::wstring texts[] = {
      L"it's",
      L"back\\slash \\' \\\\",
      L"line\rbreak\nand\r\nmore",
      L"');alert(1);('",
      std::wstring(L"nul\0inside", 10),
      L"tab\tbell\a\x1b\x7f\x85",
      L"sep\u2028ara\u2029tors",
      L"汉字 and emoji \U0001F600",
      std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDFFF)},
      std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
      L"",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(os::EncodeUtf8(text));
    EXPECT_EQ(RunInPage(ChatScript::Send, "50", text), InUnits(PageCall{"handlInputValue", {text, L"2"}}));
    EXPECT_EQ(RunInPage(ChatScript::Input, "209", text), InUnits(PageCall{"externalFunc", {L"input", text}}));
  }
}

// Random text of every kind of character: ASCII with the characters that
// matter to a literal made likely, controls, the BMP, surrogates on their
// own and characters past U+FFFF.
std::wstring RandomText(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> kind(0, 5);
  const wchar_t special[] = {L'\\', L'\'', L'"', L'\r', L'\n', L'\0', 0x2028, 0x2029, L'\t', L'`', L'$', L'{'};
  std::wstring text;
  for (int i = length(random); i > 0; --i) {
    switch (kind(random)) {
      case 0: text += special[std::uniform_int_distribution<int>(0, std::size(special) - 1)(random)]; break;
      case 1: text += static_cast<wchar_t>(std::uniform_int_distribution<int>(0x20, 0x7E)(random)); break;
      case 2: text += static_cast<wchar_t>(std::uniform_int_distribution<int>(0x00, 0x9F)(random)); break;
      case 3: text += static_cast<wchar_t>(std::uniform_int_distribution<int>(0xA0, 0xFFFD)(random)); break;
      case 4: text += static_cast<wchar_t>(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(random)); break;
      default: text += static_cast<wchar_t>(std::uniform_int_distribution<int>(0x10000, 0x10FFFF)(random)); break;
    }
  }
  return text;
}

TEST(ChatScriptTest, RandomTextReachesThePageFunctionExactly) {
  std::mt19937 random(20261227);
  for (int i = 0; i < 2000; ++i) {
    const std::wstring text = RandomText(random);
    const PageCall call = RunInPage(i % 2 == 0 ? ChatScript::Send : ChatScript::Input, i % 3 == 0 ? "209" : "50", text);
    ASSERT_EQ(call.arguments.size(), 2u) << call.function;
    const std::wstring& received = call.function == "externalFunc" ? call.arguments[1] : call.arguments[0];
    ASSERT_EQ(Utf16Units(received), Utf16Units(text)) << "case " << i;
  }
}

}  // namespace
