#include "os/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "os/codepage.h"
#include "os/drives.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

namespace fs = std::filesystem;

struct FolderState {
  std::optional<fs::path> programFolderCache;  // set on the first ProgramFolder call
  std::optional<bool> writableCache;           // set on the first ProgramFolderIsWritable call
  std::optional<bool> writableOverride;
  fs::path programFolderOverride;
  fs::path userConfigOverride;
  fs::path userDataOverride;
  fs::path machineDataOverride;
};

Mutex g_foldersMutex;
// Never destroyed: a detached thread may still ask for a folder while the
// process exits and its statics go.
FolderState& g_folders GUARDED_BY(g_foldersMutex) = *new FolderState;

constexpr const char* kUserFolderName = "talvex";

std::string Utf8WithSlashes(std::wstring_view text) {
  std::string utf8 = EncodeUtf8(text);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');  // "\" never occurs inside a UTF-8 sequence
  return utf8;
}

// Raw code page 936 bytes: only a "\" that starts a character is a separator;
// one that is the trail byte of a double-byte character is kept.
std::string RawWithSlashes(std::string_view bytes) {
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (IsCp936LeadByte(byte) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& bytes) { return EncodeUtf8(DecodeUtf8(bytes)) == bytes; }

fs::path ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

fs::path ProgramFolderLocked() REQUIRES(g_foldersMutex) {
  if (!g_folders.programFolderOverride.empty()) return g_folders.programFolderOverride;
  if (!g_folders.programFolderCache) g_folders.programFolderCache = ExecutableFolder();
  return *g_folders.programFolderCache;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

fs::path PathFromAnsi(std::string_view text) {
  if (const std::optional<std::wstring> wide = DecodeCp936(text)) {
    return fs::path(ResolveMappedDrive(Utf8WithSlashes(*wide)));
  }
  return fs::path(ResolveMappedDrive(RawWithSlashes(text)));
}

fs::path PathFromWide(std::wstring_view text) { return fs::path(ResolveMappedDrive(Utf8WithSlashes(text))); }

std::string PathToAnsi(const fs::path& path) {
  const std::string bytes = path.generic_string();
  // A name that is not UTF-8 came in as raw bytes (see PathFromAnsi): give it back unchanged.
  if (!IsValidUtf8(bytes)) return bytes;
  return EncodeCp936(DecodeUtf8(bytes));
}

std::wstring PathToWide(const fs::path& path) { return DecodeUtf8(path.generic_string()); }

fs::path ProgramFolder() {
  os::MutexLock lock(g_foldersMutex);
  return ProgramFolderLocked();
}

fs::path UserConfigFolder() {
  {
    os::MutexLock lock(g_foldersMutex);
    if (!g_folders.userConfigOverride.empty()) return g_folders.userConfigOverride;
  }
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  const fs::path home = HomeFolder();
  return home.empty() ? fs::path() : home / ".config";
}

fs::path UserDataFolder() {
  {
    os::MutexLock lock(g_foldersMutex);
    if (!g_folders.userDataOverride.empty()) return g_folders.userDataOverride;
  }
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
  const fs::path home = HomeFolder();
  return home.empty() ? fs::path() : home / ".local" / "share";
}

std::vector<fs::path> MachineDataFolders() {
  {
    os::MutexLock lock(g_foldersMutex);
    if (!g_folders.machineDataOverride.empty()) return {g_folders.machineDataOverride};
  }
  std::vector<fs::path> folders;
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string_view entries = dataDirs != nullptr ? dataDirs : "";
  while (!entries.empty()) {
    const std::size_t colon = entries.find(':');
    const std::string_view entry = entries.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
    if (colon == std::string_view::npos) break;
    entries.remove_prefix(colon + 1);
  }
  if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
  return folders;
}

fs::path MachineDataFolder() {
  {
    os::MutexLock lock(g_foldersMutex);
    if (!g_folders.machineDataOverride.empty()) return g_folders.machineDataOverride;
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string_view entries = dataDirs != nullptr ? dataDirs : "";
  while (!entries.empty()) {
    const std::size_t colon = entries.find(':');
    const std::string_view entry = entries.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') return fs::path(entry);
    if (colon == std::string_view::npos) break;
    entries.remove_prefix(colon + 1);
  }
  return "/usr/share";
}

bool ProgramFolderIsWritable() {
  os::MutexLock lock(g_foldersMutex);
  if (g_folders.writableOverride) return *g_folders.writableOverride;
  if (!g_folders.writableCache) {
    const fs::path folder = ProgramFolderLocked();
    g_folders.writableCache = !folder.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
  }
  return *g_folders.writableCache;
}

fs::path ProgramFileForWriting(const fs::path& relative, ProgramFileKind kind) {
  if (!ProgramFolderIsWritable()) {
    const fs::path base = kind == ProgramFileKind::kRecording ? UserDataFolder() : UserConfigFolder();
    // Without a home there is no better place: writes fail as they would have.
    if (!base.empty()) return base / kUserFolderName / relative;
  }
  return ProgramFolder() / relative;
}

fs::path ProgramFileForReading(const fs::path& relative) {
  const fs::path shipped = ProgramFolder() / relative;
  const fs::path copy = ProgramFileForWriting(relative);
  std::error_code error;
  if (copy != shipped && fs::exists(fs::symlink_status(copy, error))) return copy;
  return shipped;
}

fs::path ShippedFileFor(const fs::path& file) {
  if (ProgramFolderIsWritable()) return {};
  const fs::path base = UserConfigFolder();
  if (base.empty()) return {};
  const fs::path relative = file.lexically_normal().lexically_relative((base / kUserFolderName).lexically_normal());
  if (relative.empty() || relative == "." || *relative.begin() == "..") return {};
  return ProgramFolder() / relative;
}

void SetProgramFolderForTesting(const fs::path& folder) {
  os::MutexLock lock(g_foldersMutex);
  g_folders.programFolderOverride = folder;
  g_folders.writableCache.reset();  // a new folder is asked afresh
}

void SetUserDataFolderForTesting(const fs::path& folder) {
  os::MutexLock lock(g_foldersMutex);
  g_folders.userDataOverride = folder;
}

void SetProgramFolderWritableForTesting(std::optional<bool> writable) {
  os::MutexLock lock(g_foldersMutex);
  g_folders.writableOverride = writable;
}

void SetUserConfigFolderForTesting(const fs::path& folder) {
  os::MutexLock lock(g_foldersMutex);
  g_folders.userConfigOverride = folder;
}

void SetMachineDataFolderForTesting(const fs::path& folder) {
  os::MutexLock lock(g_foldersMutex);
  g_folders.machineDataOverride = folder;
}

}  // namespace os
