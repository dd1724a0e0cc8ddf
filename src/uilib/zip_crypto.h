// Traditional zip encryption (the "ZipCrypto" of the zip format) and the raw
// deflate streams it wraps. The system's minizip is built without it, so the
// skin packer and the skin reader use these over minizip's raw entry access.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zipcrypto {

inline constexpr std::size_t kHeaderSize = 12;

// The cipher state: three keys driven by the password and then by each plain
// byte.
class Cipher {
 public:
  explicit Cipher(std::string_view password);
  std::uint8_t Encrypt(std::uint8_t plain);
  std::uint8_t Decrypt(std::uint8_t cipher);

 private:
  std::uint8_t StreamByte() const;
  void Update(std::uint8_t plain);

  std::uint32_t keys_[3];
};

// The 12-byte encryption header (ten random bytes then the check byte's two
// bytes, the high word of the entry's CRC) followed by the encrypted data.
std::string Encrypt(std::string_view data, std::string_view password, std::uint32_t crc,
                    const std::array<std::uint8_t, 10>& random);

// The plain data after the header; nullopt when the data is shorter than the
// header or the header's last byte is not checkByte (a wrong password, in
// all but one case in 256: the caller checks the CRC as well).
std::optional<std::string> Decrypt(std::string_view data, std::string_view password, std::uint8_t checkByte);

// Raw deflate (no zlib header), best compression.
std::optional<std::string> Deflate(std::string_view data);
// Inflates raw deflate data that must give exactly `size` bytes.
std::optional<std::string> Inflate(std::string_view data, std::size_t size);

}  // namespace zipcrypto
