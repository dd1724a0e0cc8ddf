// Feeds arbitrary bytes to the skin archive reader (as an archive held in
// memory, with and without a password) and to the cipher and the raw
// deflate streams under it, and checks what must hold: nothing crashes, an
// entry is never larger than the reader's bound, what the cipher encrypts it
// decrypts back, a wrong check byte is refused, and an inflate gives exactly
// the size asked for or nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "uilib/skin_archive.h"
#include "uilib/zip_crypto.h"

using fuzzing::Check;

namespace {

// The seeds' password; the product's own never reaches a fuzz target.
constexpr const char* kPassword = "fuzz-password";

// Names a skin is read by, in the spellings callers use.
constexpr const char* kNames[] = {"res.xml", "RES.XML", "/res.xml", "./main.xml", "set\\logo.png", "lang/en.xml"};

void CheckEntry(const std::optional<std::string>& entry) {
  if (entry) Check(entry->size() <= SkinArchive::kMaxEntrySize);
}

void ReadArchive(std::string_view bytes, const char* password, std::string_view extraName) {
  const std::unique_ptr<SkinArchive> archive = SkinArchive::OpenMemory(std::string(bytes), password);
  if (!archive) return;
  for (const char* name : kNames) CheckEntry(archive->Read(name));
  CheckEntry(archive->Read(std::string(extraName)));
}

void CheckCipher(fuzzing::Input& input) {
  const std::string_view password = input.Piece();
  std::array<std::uint8_t, 10> random{};
  for (std::uint8_t& byte : random) byte = input.Byte();
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc = (crc << 8) | input.Byte();
  const std::string_view plain = input.Rest();

  const std::string sealed = zipcrypto::Encrypt(plain, password, crc, random);
  Check(sealed.size() == zipcrypto::kHeaderSize + plain.size());
  const auto checkByte = static_cast<std::uint8_t>(crc >> 24);
  const std::optional<std::string> opened = zipcrypto::Decrypt(sealed, password, checkByte);
  Check(opened && *opened == plain);
  Check(!zipcrypto::Decrypt(sealed, password, static_cast<std::uint8_t>(checkByte ^ 0x5A)));
  // Arbitrary bytes as cipher text: at most one plain byte per cipher byte.
  if (const auto any = zipcrypto::Decrypt(plain, password, checkByte)) {
    Check(any->size() + zipcrypto::kHeaderSize == plain.size());
  }
}

void CheckDeflate(std::string_view bytes, std::size_t size) {
  if (const std::optional<std::string> inflated = zipcrypto::Inflate(bytes, size)) {
    Check(inflated->size() == size);
  }
  const std::optional<std::string> deflated = zipcrypto::Deflate(bytes);
  Check(deflated.has_value());
  const std::optional<std::string> back = zipcrypto::Inflate(*deflated, bytes.size());
  Check(back && *back == bytes);
  if (!bytes.empty()) Check(!zipcrypto::Inflate(*deflated, bytes.size() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadArchive(bytes, kPassword, {});
  ReadArchive(bytes, nullptr, {});

  fuzzing::Input input(data, size);
  const std::string_view name = input.Piece();
  ReadArchive(input.Rest(), kPassword, name);

  fuzzing::Input cipher(data, size);
  CheckCipher(cipher);

  // Inflate sizes up to 64 KiB, from the first two bytes.
  const std::size_t inflateSize = size >= 2 ? (data[0] << 8 | data[1]) : 0;
  CheckDeflate(bytes.substr(size >= 2 ? 2 : size), inflateSize);
  return 0;
}
