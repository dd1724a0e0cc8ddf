// Publisher signatures of downloaded programs: the stand-in for the system's
// trust check of an installer. A program is trusted when a detached Ed25519
// signature of its bytes verifies with the publisher's public key.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// True only when publicKey is a raw 32-byte Ed25519 key, signature a raw
// 64-byte signature, and the signature is valid for data under the key.
bool VerifyEd25519Signature(std::string_view data, std::string_view signature, std::string_view publicKey);

}  // namespace os
