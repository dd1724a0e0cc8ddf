#include "os/download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "os/curl_transfer.h"

namespace os {
namespace {

constexpr long kMaxRedirects = 10;

// Owns the temporary file until it is renamed over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    std::string pattern = target.string() + ".part-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ >= 0) path_ = pattern;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  // Flushes, closes and renames over the target; the file is no longer ours.
  bool Commit(const std::filesystem::path& target) {
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// One download's file and its stall watch.
struct Transfer {
  TemporaryFile* file;
  std::chrono::steady_clock::duration stallLimit;
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
};

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  const std::size_t bytes = size * count;
  transfer->lastProgress = std::chrono::steady_clock::now();
  return transfer->file->Write(data, bytes) ? bytes : 0;
}

// Called at least once a second: ends a transfer that received nothing for
// the stall limit (libcurl's own speed limit averages over the whole
// window, so a fast start would hide a stall).
int WatchStall(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const Transfer*>(target);
  return std::chrono::steady_clock::now() - transfer->lastProgress > transfer->stallLimit ? 1 : 0;
}

}  // namespace

bool DownloadUrlToFile(const std::string& url, const std::filesystem::path& file, const DownloadLimits& limits) {
  if (!IsHttpUrl(url) || file.empty()) return false;
  CurlEasy handle = NewCurlEasy();
  if (!handle) return false;
  TemporaryFile temporary(file);
  if (!temporary.IsOpen()) return false;
  CURL* h = handle.get();
  bool ok = SetSafeTransferOptions(h, url);
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count())) == CURLE_OK;
  Transfer transfer{&temporary, limits.stall};
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &WatchStall) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  if (!ok || curl_easy_perform(h) != CURLE_OK) return false;
  return temporary.Commit(file);
}

}  // namespace os
