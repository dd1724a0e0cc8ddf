#include "config/custom_command.h"

#include <json/value.h>

#include <cstdint>
#include <optional>

#include "config/text_helpers.h"
#include "os/codepage.h"

namespace {

// Whether code page 936 has the character: its conversion is anything but
// the '?' that stands in for characters it lacks.
bool Cp936Holds(wchar_t c) {
  if (c == L'?') return true;
  return os::EncodeCp936(std::wstring_view(&c, 1)) != "?";
}

bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

void AppendEscape(std::wstring& out, char16_t unit) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  out += L"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The code unit of an exact "\u" and four hex digits at pos.
std::optional<std::uint32_t> EscapeAt(const std::wstring& text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != L'\\' || text[pos + 1] != L'u') return std::nullopt;
  std::uint32_t unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  return unit;
}

}  // namespace

std::string CommandTextToAnsi(const std::wstring& text) {
  std::wstring held;
  held.reserve(text.size());
  for (const wchar_t c : text) {
    if (c == L'\0') break;
    if (Cp936Holds(c)) {
      held += c;
    } else {
      for (const char16_t unit : os::ToUtf16(std::wstring_view(&c, 1))) AppendEscape(held, unit);
    }
  }
  return WideToAnsi(held);
}

std::wstring CommandTextFromAnsi(const std::string& text) {
  const std::wstring wide = AnsiToWide(text);
  if (wide.find(L"\\u") == std::wstring::npos) return wide;
  std::wstring out;
  out.reserve(wide.size());
  std::size_t pos = 0;
  while (pos < wide.size()) {
    const std::optional<std::uint32_t> unit = EscapeAt(wide, pos);
    if (unit) {
      std::uint32_t code = *unit;
      std::size_t length = 6;
      bool decodable = !IsSurrogate(code);
      if (code >= 0xD800 && code <= 0xDBFF) {
        const std::optional<std::uint32_t> low = EscapeAt(wide, pos + 6);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          length = 12;
          decodable = true;
        }
      }
      const wchar_t c = static_cast<wchar_t>(code);
      if (decodable && !Cp936Holds(c)) {
        out += c;
        pos += length;
        continue;
      }
    }
    out += wide[pos++];
  }
  return out;
}

Json::Value CustomCommand::ToJson() const {
  Json::Value element(Json::objectValue);
  element["customName"] = CommandTextToAnsi(customName);
  element["customCmd"] = CommandTextToAnsi(customCmd);
  element["cmdType"] = CommandTextToAnsi(cmdType);
  element["isShow"] = CommandTextToAnsi(isShow);
  element["isSys"] = CommandTextToAnsi(isSys);
  element["executePar"] = CommandTextToAnsi(executePar);
  return element;
}
