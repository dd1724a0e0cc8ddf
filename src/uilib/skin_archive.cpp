#include "uilib/skin_archive.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "os/file_io.h"
#include "os/module_resource.h"
#include "uilib/zip_crypto.h"

namespace {

// An archive held in memory, read through minizip's I/O callbacks.
struct MemoryStream {
  std::string bytes;
  std::size_t pos = 0;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  const std::size_t available = s->pos < s->bytes.size() ? s->bytes.size() - s->pos : 0;
  const std::size_t take = std::min<std::size_t>(available, size);
  std::memcpy(buf, s->bytes.data() + s->pos, take);
  s->pos += take;
  return static_cast<uLong>(take);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = s->pos;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = s->bytes.size();
      break;
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    default:
      return -1;
  }
  const ZPOS64_T target = base + offset;
  if (target > s->bytes.size()) return -1;
  s->pos = static_cast<std::size_t>(target);
  return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

std::string NormalizeName(const std::string& name) {
  std::string out = name;
  std::replace(out.begin(), out.end(), '\\', '/');
  while (out.rfind("./", 0) == 0) out.erase(0, 2);
  while (!out.empty() && out.front() == '/') out.erase(0, 1);
  return out;
}

}  // namespace

struct SkinArchive::Impl {
  unzFile zip = nullptr;
  std::unique_ptr<MemoryStream> memory;
  std::string password;
  bool hasPassword = false;

  ~Impl() {
    if (zip != nullptr) unzClose(zip);
  }
};

SkinArchive::SkinArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SkinArchive::~SkinArchive() = default;

std::unique_ptr<SkinArchive> SkinArchive::Finish(std::unique_ptr<Impl> impl) {
  if (impl->zip == nullptr) return nullptr;
  std::unique_ptr<SkinArchive> archive(new SkinArchive(std::move(impl)));
  // The password is proved on the first entry: traditional encryption has no
  // reliable password check of its own, only the entry's checksum.
  const int first = unzGoToFirstFile(archive->impl_->zip);
  if (first == UNZ_END_OF_LIST_OF_FILE) return archive;
  if (first != UNZ_OK || !archive->ReadCurrent()) return nullptr;
  return archive;
}

std::unique_ptr<SkinArchive> SkinArchive::OpenFile(const std::filesystem::path& file, const char* password) {
  // Read whole and bounded, as the archive held as a module resource is: a
  // FIFO or a device node at the path must not hang the reader.
  std::optional<std::string> bytes = os::ReadRegularFile(file, os::kMaxModuleResourceBytes);
  if (!bytes) return nullptr;
  return OpenMemory(std::move(*bytes), password);
}

std::unique_ptr<SkinArchive> SkinArchive::OpenMemory(std::string bytes, const char* password) {
  auto impl = std::make_unique<Impl>();
  impl->hasPassword = password != nullptr && *password != '\0';
  if (impl->hasPassword) impl->password = password;
  impl->memory = std::make_unique<MemoryStream>();
  impl->memory->bytes = std::move(bytes);
  zlib_filefunc64_def funcs{};
  funcs.zopen64_file = MemOpen;
  funcs.zread_file = MemRead;
  funcs.zwrite_file = MemWrite;
  funcs.ztell64_file = MemTell;
  funcs.zseek64_file = MemSeek;
  funcs.zclose_file = MemClose;
  funcs.zerror_file = MemError;
  funcs.opaque = impl->memory.get();
  impl->zip = unzOpen2_64("memory", &funcs);
  return Finish(std::move(impl));
}

std::optional<std::string> SkinArchive::ReadCurrent() {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(impl_->zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  if (info.uncompressed_size > kMaxEntrySize || info.compressed_size > kMaxEntrySize) return std::nullopt;
  const bool encrypted = (info.flag & 1u) != 0;
  if (encrypted && !impl_->hasPassword) return std::nullopt;
  int method = 0;
  int level = 0;
  // Encrypted entries are read raw and decrypted here (see zip_crypto.h).
  if (unzOpenCurrentFile2(impl_->zip, &method, &level, encrypted ? 1 : 0) != UNZ_OK) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(encrypted ? info.compressed_size : info.uncompressed_size), '\0');
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const int got = unzReadCurrentFile(impl_->zip, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (got <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // Reading past the end lets minizip compare the checksum of a plain entry.
  char extra = 0;
  if (ok && unzReadCurrentFile(impl_->zip, &extra, 1) != 0) ok = false;
  if (unzCloseCurrentFile(impl_->zip) != UNZ_OK && !encrypted) ok = false;
  if (!ok) return std::nullopt;
  if (!encrypted) return bytes;
  // With a data descriptor the check byte is the high byte of the entry's time.
  const auto checkByte = static_cast<std::uint8_t>((info.flag & 8u) != 0 ? (info.dosDate >> 8) & 0xFF : info.crc >> 24);
  std::optional<std::string> plain = zipcrypto::Decrypt(bytes, impl_->password, checkByte);
  if (!plain) return std::nullopt;
  if (method == Z_DEFLATED) {
    plain = zipcrypto::Inflate(*plain, static_cast<std::size_t>(info.uncompressed_size));
  } else if (method != 0 || plain->size() != info.uncompressed_size) {
    return std::nullopt;
  }
  if (!plain) return std::nullopt;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(plain->data()), static_cast<uInt>(plain->size()));
  if (crc != info.crc) return std::nullopt;
  return plain;
}

std::optional<std::string> SkinArchive::Read(const std::string& name) {
  const std::string normalized = NormalizeName(name);
  if (normalized.empty()) return std::nullopt;
  constexpr int kCaseInsensitive = 2;
  if (unzLocateFile(impl_->zip, normalized.c_str(), kCaseInsensitive) != UNZ_OK) return std::nullopt;
  return ReadCurrent();
}
