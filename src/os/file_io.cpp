#include "os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace os {
namespace {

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
  std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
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

}  // namespace os
