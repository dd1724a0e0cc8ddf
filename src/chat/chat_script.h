// The scripts the chat window runs in the chat page.
#pragma once

#include <string>

namespace chat {

// The text as the content of a single-quoted script string literal that
// reads back as exactly the text: backslash, quote, CR and LF as their
// escapes, and every other character a literal or the way to the page could
// change (control characters, U+2028, U+2029, surrogates without their pair)
// as a \u escape. A value past U+10FFFF, which no text holds, becomes U+FFFD.
std::wstring ScriptStringContent(const std::wstring& text);

enum class ChatScript { Send, Input, Clear };
// The script for the mouse type: "209" calls the page's externalFunc, every
// other type handlInputValue; clearing is clearBox() for all.
std::wstring BuildChatScript(ChatScript kind, const std::string& mouseType, const std::wstring& text);

}  // namespace chat
