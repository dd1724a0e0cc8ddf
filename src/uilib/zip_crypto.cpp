#include "uilib/zip_crypto.h"

#include <zlib.h>

#include <limits>

namespace zipcrypto {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte) { return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace

Cipher::Cipher(std::string_view password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  for (const char ch : password) Update(static_cast<std::uint8_t>(ch));
}

std::uint8_t Cipher::StreamByte() const {
  const std::uint32_t temp = (keys_[2] | 2u) & 0xFFFFu;
  return static_cast<std::uint8_t>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
}

void Cipher::Update(std::uint8_t plain) {
  keys_[0] = CrcStep(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
  keys_[2] = CrcStep(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t Cipher::Encrypt(std::uint8_t plain) {
  const std::uint8_t out = plain ^ StreamByte();
  Update(plain);
  return out;
}

std::uint8_t Cipher::Decrypt(std::uint8_t cipher) {
  const std::uint8_t plain = cipher ^ StreamByte();
  Update(plain);
  return plain;
}

std::string Encrypt(std::string_view data, std::string_view password, std::uint32_t crc,
                    const std::array<std::uint8_t, 10>& random) {
  Cipher cipher(password);
  std::string out;
  out.reserve(kHeaderSize + data.size());
  for (const std::uint8_t byte : random) out.push_back(static_cast<char>(cipher.Encrypt(byte)));
  out.push_back(static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(crc >> 16))));
  out.push_back(static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(crc >> 24))));
  for (const char ch : data) out.push_back(static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(ch))));
  return out;
}

std::optional<std::string> Decrypt(std::string_view data, std::string_view password, std::uint8_t checkByte) {
  if (data.size() < kHeaderSize) return std::nullopt;
  Cipher cipher(password);
  std::uint8_t last = 0;
  for (std::size_t i = 0; i < kHeaderSize; ++i) last = cipher.Decrypt(static_cast<std::uint8_t>(data[i]));
  if (last != checkByte) return std::nullopt;
  std::string out;
  out.reserve(data.size() - kHeaderSize);
  for (std::size_t i = kHeaderSize; i < data.size(); ++i) {
    out.push_back(static_cast<char>(cipher.Decrypt(static_cast<std::uint8_t>(data[i]))));
  }
  return out;
}

std::optional<std::string> Deflate(std::string_view data) {
  if (data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<std::string> Inflate(std::string_view data, std::size_t size) {
  if (data.size() > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max()) {
    return std::nullopt;
  }
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out(size, '\0');
  // One spare byte shows whether the stream holds more than it should.
  char spare = 0;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = size > 0 ? reinterpret_cast<Bytef*>(out.data()) : reinterpret_cast<Bytef*>(&spare);
  stream.avail_out = size > 0 ? static_cast<uInt>(size) : 1;
  int result = inflate(&stream, Z_FINISH);
  if (result == Z_BUF_ERROR && stream.avail_out == 0 && size > 0) {
    stream.next_out = reinterpret_cast<Bytef*>(&spare);
    stream.avail_out = 1;
    result = inflate(&stream, Z_FINISH);
  }
  const bool ok = result == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace zipcrypto
