// The signed request of the dictation service: its connection URL carries
// an HMAC-SHA256 signature over the host, the date and the request line,
// made with the API secret of the credential set in use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"

// The request line and path the signature covers.
inline constexpr std::string_view kXfRequestLine = "GET /v2/iat HTTP/1.1";
inline constexpr std::string_view kXfPath = "/v2/iat";

// HMAC (RFC 2104) with SHA-256: 32 raw bytes; empty when the crypto library
// refuses.
std::string XfHmacSha256(std::string_view message, std::string_view key);
// Standard Base64, padded with "=".
std::string XfBase64Encode(std::string_view bytes);
// Letters, digits, "&" and "=" stay; every other byte becomes %XX (upper case).
std::string XfUrlEncode(std::string_view text);
// The HTTP date (RFC 1123) of that moment in UTC, with English day and month
// names whatever the locale: "Mon, 06 Jan 2025 08:05:09 GMT".
std::string XfHttpDate(std::int64_t unixSeconds);

// The signature origin and the signed URL for that host (host[:port]),
// credential set and moment.
std::string XfSignatureOrigin(const std::string& host, const std::string& date);
std::string XfSignedUrl(const std::string& host, const DictationCredentials& set, std::int64_t unixSeconds);

// The set an engine uses: the drawn one, or the first for the Cantonese and
// Sichuanese recognition languages (they are configured on the first
// account only). drawn is an index into sets; sets is not empty.
std::size_t XfChooseCredentialIndex(std::size_t drawn, const std::string& language);
// True for the languages that always use the first set.
bool XfUsesFirstCredentials(const std::string& language);
