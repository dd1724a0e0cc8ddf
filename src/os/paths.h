// Folders of the operating-system stand-in and the path forms at its boundary.
//
// The feature code speaks of paths the way the program always has: narrow
// paths in the system code page (936) and wide paths, with either "\" or "/"
// as separator. Linux file names are UTF-8; these helpers convert between the
// forms so a folder whose name holds Chinese characters works through both.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Narrow (code page 936) or wide path text to a file-system path. Both
// separators are accepted; a path on a mapped drive ("C:\\...", os/drives.h)
// is resolved to the drive's folder. Narrow text that is not valid code page 936 is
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

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
std::filesystem::path UserDataFolder();

// The machine-wide application-data folder: the first absolute entry of
// $XDG_DATA_DIRS, else /usr/share.
std::filesystem::path MachineDataFolder();
// Every absolute entry of $XDG_DATA_DIRS in order (else /usr/local/share and
// /usr/share); the machine-data test folder alone while one is set.
std::vector<std::filesystem::path> MachineDataFolders();

// ---- Files the program keeps beside itself ----------------------------------
//
// The program reads and writes its files in its own folder. An installed
// copy's folder is not the user's to write: there the files the program
// writes live in the user's folders instead (settings and data files in
// UserConfigFolder()/"talvex", recordings in UserDataFolder()/"talvex"),
// and what the program ships stays in its folder as the fallback. Every path
// of such a file is built here; the choice is made once per process.

// Whether the program folder can be written (asked once, then kept).
bool ProgramFolderIsWritable();

enum class ProgramFileKind { kSettings, kRecording };

// Where the program file named relative to the program folder ("custom.ini",
// "Mouse/<name>", "pcms") is written: in the program folder when it can be
// written, else in the user's folder of its kind.
std::filesystem::path ProgramFileForWriting(const std::filesystem::path& relative,
                                            ProgramFileKind kind = ProgramFileKind::kSettings);

// Where it is read: the user's copy when there is one, else the shipped file.
std::filesystem::path ProgramFileForReading(const std::filesystem::path& relative);

// The shipped file that a user's copy of a settings file stands for: read in
// its place until the copy exists, and the copy's first content. Empty when
// file is no user's copy (the program folder is writable, or file lies
// elsewhere).
std::filesystem::path ShippedFileFor(const std::filesystem::path& file);

// Test seams: point a folder elsewhere; an empty path restores the default.
// Call before the folder is first used, and from one thread.
void SetProgramFolderForTesting(const std::filesystem::path& folder);
void SetUserConfigFolderForTesting(const std::filesystem::path& folder);
void SetUserDataFolderForTesting(const std::filesystem::path& folder);
void SetMachineDataFolderForTesting(const std::filesystem::path& folder);
// Fixes the answer of ProgramFolderIsWritable; nullopt asks the system again.
void SetProgramFolderWritableForTesting(std::optional<bool> writable);

}  // namespace os
