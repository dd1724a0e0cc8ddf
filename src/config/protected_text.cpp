#include "config/protected_text.h"

#include <cstdint>

#include "config/base64_md5.h"
#include "os/data_protection.h"

std::optional<std::string> ProtectForStorage(std::string_view plain) {
  const std::optional<std::string> cipher = os::ProtectData(plain);
  if (!cipher) return std::nullopt;
  return Base64Encode(cipher->data(), static_cast<std::int32_t>(cipher->size()));
}

std::string UnprotectStored(std::string_view stored) {
  if (const std::optional<std::string> cipher = Base64Decode(stored)) {
    if (std::optional<std::string> plain = os::UnprotectData(*cipher)) return std::move(*plain);
  }
  return std::string(stored);
}
