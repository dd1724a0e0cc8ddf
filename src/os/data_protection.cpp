#include "os/data_protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "os/file_io.h"
#include "os/paths.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

using Key = std::array<unsigned char, kKeyBytes>;

Mutex keyCacheMutex;
// Keys already read or created, by key file path (tests move the folder).
std::map<std::string, Key> keyCache GUARDED_BY(keyCacheMutex);

std::filesystem::path KeyFolder() { return UserConfigFolder() / "talvex"; }

bool ReadAll(int fd, unsigned char* buffer, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A key file is usable when it is a regular file of exactly the key's size.
// missing (when given) tells whether the file is absent.
std::optional<Key> ReadKeyFile(const std::filesystem::path& path, bool* missing = nullptr) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (missing != nullptr) *missing = fd < 0 && errno == ENOENT;
  if (fd < 0) return std::nullopt;
  struct stat status;
  Key key;
  const bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                  status.st_size == static_cast<off_t>(kKeyBytes) && ReadAll(fd, key.data(), key.size());
  close(fd);
  if (!ok) {
    OPENSSL_cleanse(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

// Writes a new key whole into a temporary file and links it to the final
// name, which fails when another process got there first: an existing key
// file is never replaced, or what was protected with it could not be read.
std::optional<Key> CreateKeyFile(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;

  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  std::string temporary = (folder / ".data.key.XXXXXX").string();
  const int fd = mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return std::nullopt;
  const bool written = WriteAll(fd, std::string_view(reinterpret_cast<const char*>(key.data()), key.size())) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  const bool linked = written && closed && link(temporary.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  unlink(temporary.c_str());
  if (linked) return key;
  OPENSSL_cleanse(key.data(), key.size());
  if (written && closed && linkError == EEXIST) return ReadKeyFile(path);
  return std::nullopt;
}

// The user's key; created when missing and create is set.
std::optional<Key> UserKey(bool create) {
  const std::filesystem::path path = KeyFolder() / "data.key";
  os::MutexLock lock(keyCacheMutex);
  if (const auto cached = keyCache.find(path.string()); cached != keyCache.end()) return cached->second;
  bool missing = false;
  std::optional<Key> key = ReadKeyFile(path, &missing);
  if (!key && create && missing) key = CreateKeyFile(path);
  if (key) keyCache.emplace(path.string(), *key);
  return key;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }
const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Sizes are checked by the callers to fit an int.
bool Encrypt(const Key& key, const unsigned char* nonce, std::string_view plain, unsigned char* cipherText,
             unsigned char* tag) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  int length = 0;
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return false;
  const int plainBytes = static_cast<int>(plain.size());
  if (EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(plain), plainBytes) != 1) return false;
  if (EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1) return false;
  return EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
}

// False when the tag does not match: wrong key or altered bytes.
bool Decrypt(const Key& key, const unsigned char* nonce, std::string_view cipherText, std::string_view tag,
             unsigned char* plain) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  int length = 0;
  std::string expectedTag(tag);
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return false;
  const int cipherBytes = static_cast<int>(cipherText.size());
  if (EVP_DecryptUpdate(context.get(), plain, &length, Bytes(cipherText), cipherBytes) != 1) return false;
  const int tagBytes = static_cast<int>(expectedTag.size());
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, expectedTag.data()) != 1)
    return false;
  return EVP_DecryptFinal_ex(context.get(), plain + length, &length) == 1;
}

}  // namespace

std::optional<std::string> ProtectData(std::string_view plain) {
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - kNonceBytes - kTagBytes) return std::nullopt;
  std::optional<Key> key = UserKey(true);
  if (!key) return std::nullopt;
  std::string result(kNonceBytes + plain.size() + kTagBytes, '\0');
  unsigned char* nonce = Bytes(result);
  unsigned char* cipherText = nonce + kNonceBytes;
  const bool ok = RAND_bytes(nonce, static_cast<int>(kNonceBytes)) == 1 &&
                  Encrypt(*key, nonce, plain, cipherText, cipherText + plain.size());
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok) return std::nullopt;
  return result;
}

std::optional<std::string> UnprotectData(std::string_view protectedBytes) {
  const std::size_t size = protectedBytes.size();
  if (size < kNonceBytes + kTagBytes || size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // Decrypting needs the key that protected the value: never create one here.
  std::optional<Key> key = UserKey(false);
  if (!key) return std::nullopt;
  const std::string_view cipherText = protectedBytes.substr(kNonceBytes, size - kNonceBytes - kTagBytes);
  const std::string_view tag = protectedBytes.substr(size - kTagBytes);
  std::string plain(cipherText.size(), '\0');
  const bool ok = Decrypt(*key, Bytes(protectedBytes), cipherText, tag, Bytes(plain));
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace os
