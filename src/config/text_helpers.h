// Conversions between wide text, code page 936 text, UTF-8 and escaped ASCII,
// number-to-text helpers and splitting helpers. They hold no state and are
// safe to call from any thread; none touches the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "uilib/dui_string.h"

// Code page 936 text up to its first zero byte to wide text; the empty text
// when any byte sequence is not valid code page 936.
std::wstring AnsiToWide(const std::string& text);
inline std::wstring MultiByteToWideStr(const std::string& text) { return AnsiToWide(text); }

// Wide text up to its first zero character to code page 936; a character it
// cannot represent becomes one '?'.
std::string WideToAnsi(const std::wstring& text);
inline std::string WideToMultiByteStr(const std::wstring& text) { return WideToAnsi(text); }

// Zero-terminated UTF-8 to wide text; invalid bytes become U+FFFD. A null
// pointer gives the empty text.
std::wstring Utf8ToWide(const char* text);
std::wstring Utf8StringToWide(std::string text);

// Zero-terminated wide text to a new zero-terminated UTF-8 buffer that the
// caller releases with free(). Never null (a null text gives "").
char* WideToUtf8(const wchar_t* text);
inline char* WideToUtf8Alloc(const wchar_t* text) { return WideToUtf8(text); }
std::string WideStringToUtf8(const std::wstring& text);

// Decodes "\uXXXX" escapes (and keeps "\users" paths) into code page 936.
std::string UnescapeUnicode(std::string text);
// Writes each UTF-16 code unit from U+0100 up as "\uXXXX" (lower-case hex)
// and every other one as its single low byte; ends at a U+0000.
std::string EscapeUnicode(std::wstring text);

// Keeps letters, digits and "-_.~", turns a space into '+' and every other
// byte into "%XX".
std::string UrlEncode(const std::string& text);
// UTF-8 with only the bytes from 0x80 up percent-encoded.
std::string UrlEncodeUtf8(std::wstring text);

// The upper-case hexadecimal digit of a value 0 to 15 (higher bits ignored).
char HexDigit(unsigned value);

// printf-style formatting into a string of any length. The Windows length
// modifier I64 is accepted ("%I64d"). Not marked as a printf format: the
// compiler's checker would reject that modifier.
std::string FormatString(const char* format, ...);

std::string IntToString(int32_t value);
std::string LongToString(int32_t value);
std::string Int64ToString(int64_t value);
// Upper-case hexadecimal with no leading zeros, except one leading zero for
// values 0 to 15 ("00", "0A", "FF", "100").
std::string IntToHexString(int value);

// Cuts at every occurrence of the separator, keeping empty pieces. An empty
// separator gives the text as the one piece.
std::vector<CDuiString> SplitDuiString(CDuiString text, CDuiString separator);
// The non-empty tokens between runs of the delimiter characters.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);

// The standard substring, except that a start past the end gives the empty
// text instead of throwing.
std::wstring SubStringW(const std::wstring& text, std::size_t start, std::size_t count);

namespace CommonUtil {

// A narrow ctype facet classifying by a table it owns (table_size entries,
// one per unsigned byte value); the base facet releases the table.
class ctype_with_filter : public std::ctype<char> {
 public:
  explicit ctype_with_filter(std::unique_ptr<mask[]> table, std::size_t refs = 0);
  ~ctype_with_filter() override;
};

// Imbues the stream with the global locale plus a ctype_with_filter that
// classifies the given characters as graphic (part of a word, not white
// space); returns the stream's previous locale for the caller to restore.
std::locale SplitByDelimiters(std::istream& stream, std::string characters);

}  // namespace CommonUtil
