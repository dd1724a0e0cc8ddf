#include "config/base64_md5.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(kBase64Alphabet.size() == 64);

constexpr char kPad = '=';

// The six-bit value of each alphabet character, -1 for any other byte.
constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  for (int& value : table) value = -1;
  for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
    table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
  }
  return table;
}
constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr const char* kLowerHexDigits = "0123456789abcdef";
constexpr const char* kUpperHexDigits = "0123456789ABCDEF";

// The MD5 digest of the bytes as 32 hexadecimal digits of the given set; the
// empty text when the crypto library refuses MD5.
std::string Md5Hex(std::string_view bytes, const char* hexDigits) {
  // The context is freed (and so cleared) when the call ends, whatever happens.
  const std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1 || digestLength != 16) {
    return {};
  }
  std::string out;
  out.reserve(32);
  for (unsigned i = 0; i < digestLength; ++i) {
    out.push_back(hexDigits[digest[i] >> 4]);
    out.push_back(hexDigits[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace

std::string Base64Encode(const void* data, int32_t length) {
  std::string out;
  if (data == nullptr || length <= 0) return out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t size = static_cast<std::size_t>(length);
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
    out.push_back(kBase64Alphabet[(group >> 6) & 0x3F]);
    out.push_back(kBase64Alphabet[group & 0x3F]);
  }
  const std::size_t rest = size - i;
  if (rest == 0) return out;
  const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
  out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
  out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
  out.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : kPad);
  out.push_back(kPad);
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is allowed only as the last one or two characters of the text.
    const std::size_t padding = !last ? 0 : text[i + 3] != kPad ? 0 : text[i + 2] != kPad ? 1 : 2;
    unsigned group = 0;
    for (std::size_t k = 0; k < 4 - padding; ++k) {
      const int value = kDecodeTable[static_cast<unsigned char>(text[i + k])];
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<unsigned>(value);
    }
    group <<= 6 * padding;
    // The bits below the last byte must be zero, so each text has one form.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

std::string MD5HexString(const char* text) {
  return Md5Hex(text != nullptr ? text : "", kLowerHexDigits);
}

std::string MD5HexUpper(const std::string& bytes) { return Md5Hex(bytes, kUpperHexDigits); }
