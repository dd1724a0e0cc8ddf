// Per-user data protection: the stand-in for the platform facility that
// encrypts a value so only the same user can read it back.
//
// AES-256-GCM with a random per-user key kept in "talvex/data.key" (mode
// 0600, folder 0700) under the user's configuration folder. The key is
// created on first use; two processes creating it at once agree on one key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// Encrypts the bytes; the result is binary (nonce, cipher text, tag).
// nullopt when the key cannot be read or created.
std::optional<std::string> ProtectData(std::string_view plain);

// Decrypts what ProtectData produced; nullopt when the data is not protected
// data of this user (wrong length, wrong key, altered bytes).
std::optional<std::string> UnprotectData(std::string_view protectedBytes);

}  // namespace os
