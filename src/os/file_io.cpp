#include "os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

namespace os {
namespace {

// A temporary is ".<name>." followed by what mkostemp puts in place of the
// six X: letters and digits.
constexpr std::string_view kRandomPart = "XXXXXX";

std::string TemporaryPrefix(const std::filesystem::path& file) { return "." + file.filename().string() + "."; }

void SyncFolder(const std::filesystem::path& folder) {
  ScopedFd fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) fsync(fd.get());
}

}  // namespace

ScopedFd::~ScopedFd() {
  if (fd_ >= 0) close(fd_);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                           const std::function<void()>& beforeRename) {
  std::string temporary =
      (file.parent_path() / (TemporaryPrefix(file) + std::string(kRandomPart))).string();
  const int raw = mkostemp(temporary.data(), O_CLOEXEC);
  if (raw < 0) return false;
  bool ok = WriteAll(raw, bytes) && fchmod(raw, mode) == 0 && fsync(raw) == 0;
  ok = close(raw) == 0 && ok;
  if (ok) {
    if (beforeRename) beforeRename();
    ok = rename(temporary.c_str(), file.c_str()) == 0;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(file.parent_path());
  return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = TemporaryPrefix(file);
  const std::size_t nameLength = prefix.size() + kRandomPart.size();
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() != nameLength || name.compare(0, prefix.size(), prefix) != 0) continue;
    const bool generated = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    if (!generated) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  // Looked at before opening, so a device node is never opened; checked
  // again on the open descriptor, since the path may change in between.
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  ScopedFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace os
