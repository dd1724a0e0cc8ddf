// File listings: the stand-in for the system's find-first/find-next calls
// over a pattern "X:\folder\*" on a mapped drive (os/drives.h). A listing is
// read whole when it is opened, "." and ".." included, as the system lists
// a folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace os {

inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;

// What a listing tells of one entry. A symbolic link is described by what it
// leads to (a link to a folder is a folder), as a junction is listed.
struct FindData {
  std::uint32_t dwFileAttributes = 0;
  std::wstring cFileName;
  // The identity of the entry's target; two entries leading to the same
  // folder have the same pair.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

struct FindListing;
using FindHandle = FindListing*;

// Opens the listing of the pattern, a drive letter with ":\" (or ":/") and
// an optional folder path ending in "*"; fills data with the first entry.
// Null when the drive is not mapped, the folder cannot be listed or the
// pattern has another form (a relative path never lists the working folder).
FindHandle FindFirstFileW(const std::wstring& pattern, FindData& data);
// The next entry; false at the end.
bool FindNextFileW(FindHandle handle, FindData& data);
// Releases the listing; null is ignored.
bool FindClose(FindHandle handle);

}  // namespace os
