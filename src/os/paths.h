// Folders of the operating-system stand-in and the path forms at its boundary.
//
// The feature code speaks of paths the way the program always has: narrow
// paths in the system code page (936) and wide paths, with either "\" or "/"
// as separator. Linux file names are UTF-8; these helpers convert between the
// forms so a folder whose name holds Chinese characters works through both.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// Narrow (code page 936) or wide path text to a file-system path. Both
// separators are accepted. Narrow text that is not valid code page 936 is
// taken as raw bytes.
std::filesystem::path PathFromAnsi(std::string_view text);
std::filesystem::path PathFromWide(std::wstring_view text);

// A file-system path as narrow (code page 936) or wide text with "/".
std::string PathToAnsi(const std::filesystem::path& path);
std::wstring PathToWide(const std::filesystem::path& path);

// The folder of the running executable (from /proc/self/exe), without a
// trailing separator.
std::filesystem::path ProgramFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
std::filesystem::path UserConfigFolder();

// The machine-wide application-data folder: the first absolute entry of
// $XDG_DATA_DIRS, else /usr/share.
std::filesystem::path MachineDataFolder();

// Test seams: point a folder elsewhere; an empty path restores the default.
// Call before the folder is first used, and from one thread.
void SetProgramFolderForTesting(const std::filesystem::path& folder);
void SetUserConfigFolderForTesting(const std::filesystem::path& folder);
void SetMachineDataFolderForTesting(const std::filesystem::path& folder);

}  // namespace os
