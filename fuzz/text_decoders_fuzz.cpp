// Feeds arbitrary bytes to the text helpers that decode outside input
// (server replies, INI values, device text) and checks what must always hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/text_helpers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsUpperHex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

// Only unreserved characters, '+' and complete %XX escapes.
void CheckUrlEncoded(const std::string& encoded) {
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char ch = encoded[i];
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        (ch != '\0' && std::strchr("-_.~+", ch) != nullptr)) {
      continue;
    }
    Check(ch == '%');
    Check(i + 2 < encoded.size() && IsUpperHex(encoded[i + 1]) && IsUpperHex(encoded[i + 2]));
    i += 2;
  }
}

// Bytes read as wide characters, each forced into the Unicode range.
std::wstring AsWideText(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t value;
    std::memcpy(&value, data + i, sizeof(value));
    text.push_back(static_cast<wchar_t>(value % 0x110000));
  }
  return text;
}

bool IsPlainAscii(const std::wstring& text) {
  for (wchar_t ch : text) {
    if (ch < 0x20 || ch >= 0x7F || ch == L'\\') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Every escape of six bytes gives at most two; everything else one for one.
  Check(UnescapeUnicode(bytes).size() <= bytes.size());
  Check(AnsiToWide(bytes).size() <= bytes.size());
  Check(Utf8ToWide(bytes.c_str()).size() <= bytes.size());
  CheckUrlEncoded(UrlEncode(bytes));

  const std::wstring wide = AsWideText(data, size);
  const std::string escaped = EscapeUnicode(wide);
  const std::string unescaped = UnescapeUnicode(escaped);
  // Printable ASCII without backslashes passes through both unchanged.
  if (IsPlainAscii(wide)) Check(unescaped == std::string(wide.begin(), wide.end()));
  CheckUrlEncoded(UrlEncode(WideStringToUtf8(wide)));
  return 0;
}
