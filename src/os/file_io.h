// Low-level file writing shared by the stand-in's file services.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Owns a file descriptor and closes it.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes every byte, retrying interrupted and short writes.
bool WriteAll(int fd, std::string_view bytes);

// Replaces the file whole: the bytes go to a hidden temporary file beside it
// (".<name>.XXXXXX", so nothing that scans the folder for the file's ending
// picks it up), which is flushed, given the mode and renamed over the file;
// then the folder is flushed. The file is always either wholly old or wholly
// new. beforeRename, when given, runs between the flush and the rename.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                           const std::function<void()>& beforeRename = {});

// Removes the temporary files ReplaceFileAtomically left for file when its
// writer died before the rename. Only for callers that hold a lock every
// writer of the file takes: then no temporary of it is still in use.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// The whole file when it is a regular file of at most maxBytes; nullopt when
// it is missing, unreadable, larger, or anything else (a FIFO would block
// the reader for ever, a device node stream without end).
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace os
