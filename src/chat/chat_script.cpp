#include "chat/chat_script.h"

#include <cstdint>

namespace chat {

namespace {

void AppendUnicodeEscape(std::wstring& out, unsigned unit) {
  constexpr wchar_t kHex[] = L"0123456789abcdef";
  out += L"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

bool NeedsUnicodeEscape(wchar_t c) {
  const auto value = static_cast<std::uint32_t>(c);
  return value < 0x20 || (value >= 0x7F && value <= 0x9F) || value == 0x2028 || value == 0x2029 ||
         (value >= 0xD800 && value <= 0xDFFF);
}

}  // namespace

std::wstring ScriptStringContent(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8 + 8);
  for (const wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\'': out += L"\\'"; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      default:
        if (static_cast<std::uint32_t>(c) > 0x10FFFF) {
          AppendUnicodeEscape(out, 0xFFFD);
        } else if (NeedsUnicodeEscape(c)) {
          AppendUnicodeEscape(out, static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::wstring BuildChatScript(ChatScript kind, const std::string& mouseType, const std::wstring& text) {
  if (kind == ChatScript::Clear) return L"clearBox();";
  const std::wstring literal = ScriptStringContent(text);
  if (mouseType == "209") {
    return (kind == ChatScript::Send ? L"externalFunc('send','" : L"externalFunc('input','") + literal + L"');";
  }
  return L"handlInputValue('" + literal + (kind == ChatScript::Send ? L"', 2);" : L"', 1);");
}

}  // namespace chat
