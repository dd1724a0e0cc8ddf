// Base64 (RFC 4648, standard alphabet) and MD5 digests (RFC 1321) as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Padded Base64 on one line; no bytes (or a null pointer or a length below
// one) give the empty text.
std::string Base64Encode(const void* data, int32_t length);

// Strict decoding: standard alphabet, padding required, no white space, and
// unused bits of the last character zero. nullopt for anything else.
std::optional<std::string> Base64Decode(std::string_view text);

// The MD5 digest of the bytes up to the first zero, as 32 lower-case
// hexadecimal digits (a null text digests nothing). The empty text when the
// digest is not available (a crypto library that refuses MD5).
std::string MD5HexString(const char* text);

// The MD5 digest of all the bytes, zeros included, as 32 upper-case
// hexadecimal digits; empty when the crypto library refuses MD5.
std::string MD5HexUpper(const std::string& bytes);
