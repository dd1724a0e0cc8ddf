// Read access to a zip archive of skin files, optionally encrypted with a
// password (traditional zip encryption), from a file or from memory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class SkinArchive {
 public:
  // Largest entry read, against archives that claim absurd sizes.
  static constexpr unsigned long kMaxEntrySize = 64ul * 1024 * 1024;

  // Null when the archive cannot be opened or its first entry does not read
  // back intact with the password (a wrong password shows as a damaged entry).
  static std::unique_ptr<SkinArchive> OpenFile(const std::filesystem::path& file, const char* password);
  static std::unique_ptr<SkinArchive> OpenMemory(std::string bytes, const char* password);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // The bytes of an entry by its path ("/" or "\" separators, any case);
  // nullopt when missing, damaged or too large.
  std::optional<std::string> Read(const std::string& name);

 private:
  struct Impl;
  explicit SkinArchive(std::unique_ptr<Impl> impl);
  static std::unique_ptr<SkinArchive> Finish(std::unique_ptr<Impl> impl);
  std::optional<std::string> ReadCurrent();

  std::unique_ptr<Impl> impl_;
};
