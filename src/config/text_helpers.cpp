#include "config/text_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "os/codepage.h"

namespace {

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The four characters after "\u" read as hexadecimal; reading stops at the
// first character that is not a digit, and nothing read gives 0.
unsigned ReadEscapeBody(std::string_view body) {
  unsigned value = 0;
  for (char ch : body.substr(0, 4)) {
    const int digit = HexValue(ch);
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

bool StartsEscape(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == '\\' && (text[at + 1] == 'u' || text[at + 1] == 'U');
}

constexpr std::size_t kEscapeLength = 6;  // "\uXXXX"

// The low-surrogate code unit of a complete escape at `at`, or 0 when there
// is none there.
unsigned LowSurrogateEscapeAt(std::string_view text, std::size_t at) {
  if (!StartsEscape(text, at) || at + kEscapeLength > text.size()) return 0;
  const unsigned unit = ReadEscapeBody(text.substr(at + 2, 4));
  return IsLowSurrogate(unit) ? unit : 0;
}

// Replaces the Windows length modifier I64 with ll inside conversion
// specifications only, so literal text holding "I64" is left alone. (This
// platform's printf reads "I" as a flag, which would turn "%I64d" into a
// 64-wide field.)
std::string TranslateFormat(const char* format) {
  std::string out;
  const std::string_view in(format);
  std::size_t i = 0;
  while (i < in.size()) {
    out.push_back(in[i]);
    if (in[i++] != '%') continue;
    if (i < in.size() && in[i] == '%') {
      out.push_back(in[i++]);
      continue;
    }
    while (i < in.size() && std::strchr("-+ #0123456789.*", in[i]) != nullptr) out.push_back(in[i++]);
    if (in.substr(i, 3) == "I64") {
      out += "ll";
      i += 3;
    }
  }
  return out;
}

std::string VFormat(const char* format, va_list args) {
  if (format == nullptr) return {};
  const std::string translated = TranslateFormat(format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, translated.c_str(), measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), translated.c_str(), args);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) {
  const std::string_view bytes(text.c_str());  // up to the first zero byte
  return os::DecodeCp936(bytes).value_or(std::wstring());
}

std::string WideToAnsi(const std::wstring& text) { return os::EncodeCp936(std::wstring_view(text.c_str())); }

std::wstring Utf8ToWide(const char* text) {
  if (text == nullptr) return {};
  return os::DecodeUtf8(std::string_view(text, std::strlen(text)));
}

std::wstring Utf8StringToWide(std::string text) { return Utf8ToWide(text.c_str()); }

char* WideToUtf8(const wchar_t* text) {
  const std::string utf8 = text != nullptr ? os::EncodeUtf8(std::wstring_view(text)) : std::string();
  char* buffer = static_cast<char*>(std::calloc(utf8.size() + 1, 1));
  if (buffer != nullptr) std::memcpy(buffer, utf8.data(), utf8.size());
  return buffer;
}

std::string WideStringToUtf8(const std::wstring& text) {
  char* buffer = WideToUtf8(text.c_str());
  std::string out = buffer != nullptr ? std::string(buffer) : std::string();
  std::free(buffer);
  return out;
}

std::string UnescapeUnicode(std::string text) {
  const std::string_view in(text);
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    if (!StartsEscape(in, i)) {
      out.push_back(in[i++]);  // a backslash not starting an escape goes out alone
      continue;
    }
    // An escape cut off by the end of the text appends nothing and ends the
    // walk: reading its four characters would run past the text.
    if (i + kEscapeLength > in.size()) break;
    const std::string_view body = in.substr(i + 2, 4);
    i += kEscapeLength;
    if (body == "sers") {
      out += "\\Users";
      continue;
    }
    const unsigned unit = ReadEscapeBody(body);
    if (unit == 0) continue;
    std::u16string units(1, static_cast<char16_t>(unit));
    // A surrogate pair written as two escapes is one character; a lone
    // surrogate has no code page 936 form and becomes "?".
    const unsigned low = IsHighSurrogate(unit) ? LowSurrogateEscapeAt(in, i) : 0;
    if (low != 0) {
      units.push_back(static_cast<char16_t>(low));
      i += kEscapeLength;
    }
    out += os::EncodeCp936(os::FromUtf16(units));
  }
  return out;
}

std::string EscapeUnicode(std::wstring text) {
  const std::u16string units = os::ToUtf16(text);
  std::string out;
  out.reserve(units.size() * kEscapeLength + 1);
  for (char16_t unit : units) {
    if (unit == 0) break;
    if (unit > 0xFF) {
      char escape[kEscapeLength + 1];
      std::snprintf(escape, sizeof(escape), "\\u%02x%02x", unit >> 8, unit & 0xFF);
      out += escape;
    } else {
      out.push_back(static_cast<char>(unit));  // the low byte as it is, even from 0x80 up
    }
  }
  return out;
}

std::string UrlEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    const bool alnum =
        (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    if (alnum || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
      out.push_back(ch);
    } else if (byte == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(HexDigit(byte >> 4));
      out.push_back(HexDigit(byte & 0x0F));
    }
  }
  return out;
}

std::string UrlEncodeUtf8(std::wstring text) {
  const std::string utf8 = WideStringToUtf8(text);
  std::string out;
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    out.push_back(HexDigit(byte >> 4));
    out.push_back(HexDigit(byte & 0x0F));
  }
  return out;
}

char HexDigit(unsigned value) {
  value &= 0x0F;
  return static_cast<char>(value < 10 ? '0' + value : value + 55);
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = VFormat(format, args);
  va_end(args);
  return out;
}

std::string IntToString(int32_t value) { return FormatString("%d", static_cast<int>(value)); }

std::string LongToString(int32_t value) { return FormatString("%ld", static_cast<long>(value)); }

std::string Int64ToString(int64_t value) { return FormatString("%I64d", static_cast<long long>(value)); }

std::string IntToHexString(int value) {
  // A negative value is written as the digits of its unsigned 32-bit form.
  const std::string digits = FormatString("%X", static_cast<unsigned>(value));
  return value >= 0 && value < 16 ? "0" + digits : digits;
}

std::vector<CDuiString> SplitDuiString(CDuiString text, CDuiString separator) {
  std::vector<CDuiString> pieces;
  if (separator.IsEmpty()) {
    pieces.push_back(text);
    return pieces;
  }
  int at;
  while ((at = text.Find(separator.GetData())) >= 0) {
    pieces.push_back(text.Left(at));
    text = text.Mid(at + separator.GetLength());
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const std::size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
  }
  return tokens;
}

std::wstring SubStringW(const std::wstring& text, std::size_t start, std::size_t count) {
  if (start > text.size()) return {};
  return text.substr(start, count);
}

namespace CommonUtil {

ctype_with_filter::ctype_with_filter(std::unique_ptr<mask[]> table, std::size_t refs)
    : std::ctype<char>(table.release(), /*del=*/true, refs) {}

ctype_with_filter::~ctype_with_filter() = default;

std::locale SplitByDelimiters(std::istream& stream, std::string characters) {
  auto table = std::make_unique<std::ctype_base::mask[]>(std::ctype<char>::table_size);
  std::memcpy(table.get(), std::ctype<char>::classic_table(),
              std::ctype<char>::table_size * sizeof(std::ctype_base::mask));
  for (char ch : characters) table[static_cast<unsigned char>(ch)] = std::ctype_base::graph;
  return stream.imbue(std::locale(std::locale(), new ctype_with_filter(std::move(table))));
}

}  // namespace CommonUtil
