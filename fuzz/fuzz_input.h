// What the fuzz targets share: a check that aborts, so the fuzzer records
// the input, and a reader that splits one input into the pieces a target
// feeds to the code under test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzzing {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the input front to back; past its end every read is zero or empty.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The next length bytes (fewer at the end).
  std::string_view Bytes(std::size_t length) {
    const std::size_t take = std::min(length, size_ - std::min(at_, size_));
    const std::string_view piece(reinterpret_cast<const char*>(data_) + at_, take);
    at_ += take;
    return piece;
  }
  // The bytes up to the next 0x01 (which is skipped), or to the end.
  std::string_view Piece() {
    const std::string_view rest = Rest();
    const std::size_t cut = rest.find('\x01');
    if (cut == std::string_view::npos) {
      at_ = size_;
      return rest;
    }
    at_ += cut + 1;
    return rest.substr(0, cut);
  }
  // Everything not yet read; reading it moves nothing.
  std::string_view Rest() const {
    return at_ < size_ ? std::string_view(reinterpret_cast<const char*>(data_) + at_, size_ - at_)
                       : std::string_view();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A private folder for what a target's code writes (settings, keys), made
// on the first call and removed when the run ends; every input shares it.
// It is in memory where the system offers a memory file system: the
// settings store syncs every write to disk, which would otherwise cost more
// than the input itself.
inline const std::filesystem::path& RunFolder() {
  static const std::filesystem::path folder = [] {
    for (const std::filesystem::path& parent : {std::filesystem::path("/dev/shm"),
                                                std::filesystem::temp_directory_path()}) {
      std::string pattern = (parent / "talvex-fuzz-XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) return std::filesystem::path(pattern);
    }
    Check(false);
    return std::filesystem::path();
  }();
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(RunFolder(), ignored);
  }) == 0;
  (void)removedAtExit;
  return folder;
}

}  // namespace fuzzing
