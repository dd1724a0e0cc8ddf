#include "os/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cwctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "os/drives.h"
#include "os/paths.h"

namespace os {

struct FindListing {
  std::vector<FindData> entries;
  std::size_t next = 0;
};

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder of a drive pattern, resolved on the drive's folder.
std::optional<std::filesystem::path> FolderOfPattern(const std::wstring& pattern) {
  if (pattern.size() < 4 || !std::iswalpha(pattern[0]) || pattern[1] != L':' || !IsSeparator(pattern[2]) ||
      pattern.back() != L'*' || !IsSeparator(pattern[pattern.size() - 2])) {
    return std::nullopt;
  }
  if (pattern[0] > 0x7F || !DriveFolder(static_cast<char>(pattern[0]))) return std::nullopt;
  return PathFromWide(std::wstring_view(pattern).substr(0, pattern.size() - 1));
}

FindData Describe(const std::filesystem::path& folder, const char* name) {
  FindData data;
  data.cFileName = PathToWide(std::filesystem::path(name));
  const std::string full = (folder / name).string();
  struct stat info {};
  if (::stat(full.c_str(), &info) != 0 && ::lstat(full.c_str(), &info) != 0) return data;
  if (S_ISDIR(info.st_mode)) data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  data.device = static_cast<std::uint64_t>(info.st_dev);
  data.inode = static_cast<std::uint64_t>(info.st_ino);
  return data;
}

}  // namespace

FindHandle FindFirstFileW(const std::wstring& pattern, FindData& data) {
  const std::optional<std::filesystem::path> folder = FolderOfPattern(pattern);
  if (!folder) return nullptr;
  DIR* dir = ::opendir(folder->c_str());
  if (dir == nullptr) return nullptr;
  auto listing = std::make_unique<FindListing>();
  while (const dirent* entry = ::readdir(dir)) listing->entries.push_back(Describe(*folder, entry->d_name));
  ::closedir(dir);
  if (listing->entries.empty()) return nullptr;
  data = listing->entries[0];
  listing->next = 1;
  return listing.release();
}

bool FindNextFileW(FindHandle handle, FindData& data) {
  if (handle == nullptr || handle->next >= handle->entries.size()) return false;
  data = handle->entries[handle->next++];
  return true;
}

bool FindClose(FindHandle handle) {
  delete handle;
  return handle != nullptr;
}

}  // namespace os
