// Drive letters: the stand-in for the drives of a Windows path
// ("C:\Tools\a.exe"). A letter maps to a folder; none is mapped by default,
// so a drive path names nothing until a letter is mapped (tests map "C:" to
// a temporary folder). The path forms of os/paths.h resolve a mapped drive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace os {

// Maps the letter (either case) to the folder; an empty folder removes the
// mapping. Safe from any thread.
void MapDrive(char letter, const std::filesystem::path& folder);
void UnmapAllDrives();
// The folder of the letter; nullopt when it is not mapped.
std::optional<std::filesystem::path> DriveFolder(char letter);

// A path text with "/" as separator: when it starts with a mapped drive
// ("C:" alone or followed by "/"), the drive is replaced by its folder;
// anything else comes back unchanged.
std::string ResolveMappedDrive(std::string pathWithSlashes);

}  // namespace os
