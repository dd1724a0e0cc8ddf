#include "os/drives.h"

#include <map>

#include "os/thread_annotations.h"

namespace os {
namespace {

Mutex g_drivesMutex;
std::map<char, std::filesystem::path> g_drives GUARDED_BY(g_drivesMutex);

char UpperLetter(char letter) { return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void MapDrive(char letter, const std::filesystem::path& folder) {
  MutexLock lock(g_drivesMutex);
  if (folder.empty()) {
    g_drives.erase(UpperLetter(letter));
  } else {
    g_drives[UpperLetter(letter)] = folder;
  }
}

void UnmapAllDrives() {
  MutexLock lock(g_drivesMutex);
  g_drives.clear();
}

std::optional<std::filesystem::path> DriveFolder(char letter) {
  MutexLock lock(g_drivesMutex);
  const auto found = g_drives.find(UpperLetter(letter));
  if (found == g_drives.end()) return std::nullopt;
  return found->second;
}

std::string ResolveMappedDrive(std::string pathWithSlashes) {
  if (pathWithSlashes.size() < 2 || !IsLetter(pathWithSlashes[0]) || pathWithSlashes[1] != ':') return pathWithSlashes;
  if (pathWithSlashes.size() > 2 && pathWithSlashes[2] != '/') return pathWithSlashes;  // "C:name" is drive-relative
  const std::optional<std::filesystem::path> folder = DriveFolder(pathWithSlashes[0]);
  if (!folder) return pathWithSlashes;
  std::string rest = pathWithSlashes.substr(2);
  std::string base = folder->string();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return rest.empty() ? base + "/" : base + rest;
}

}  // namespace os
