// Text code pages of the operating-system stand-in.
//
// Wide text is std::wstring holding Unicode scalar values (wchar_t is 32 bits
// here). Where a result depends on UTF-16 code units, convert with ToUtf16.
// The system code page is 936 (GBK) on every machine; conversions use their
// own iconv handles and never touch the process locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

inline constexpr unsigned kSystemCodePage = 936;

// Code page 936 bytes to wide text; nullopt when any byte sequence is invalid
// (an incomplete double-byte character at the end included).
std::optional<std::wstring> DecodeCp936(std::string_view bytes);

// Wide text to code page 936; each character it cannot represent (lone
// surrogates included) becomes one '?'.
std::string EncodeCp936(std::wstring_view text);

// UTF-8 bytes to wide text; each invalid byte becomes U+FFFD.
std::wstring DecodeUtf8(std::string_view bytes);

// Wide text to UTF-8; lone surrogates and values past U+10FFFF become U+FFFD.
// A high surrogate followed by a low surrogate is joined into one character.
std::string EncodeUtf8(std::wstring_view text);

// UTF-16 code units of wide text (surrogate pairs for characters past
// U+FFFF) and back (unpaired surrogates are kept as single units).
std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);

// True when the byte is a lead byte of a double-byte code page 936 character.
constexpr bool IsCp936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace os
