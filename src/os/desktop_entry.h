// Desktop entries (".desktop" files of the XDG menu): the few keys of the
// "[Desktop Entry]" group that starting an application needs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os {

struct DesktopEntry {
  std::string type;  // "Application", "Link", ...
  std::string name;  // the untranslated Name
  std::string exec;  // string escapes undone
  bool hidden = false;
  bool noDisplay = false;
  bool terminal = false;
};

// Entry files are small; a larger one is not read.
inline constexpr std::size_t kMaxDesktopEntryBytes = 64 * 1024;

// The keys of the "[Desktop Entry]" group of the text; nullopt without that
// group. Localised keys ("Name[de]") and other groups are passed over.
std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text);
// The entry of a file; nullopt when it is no regular file of bounded size or
// does not parse.
std::optional<DesktopEntry> ReadDesktopEntry(const std::filesystem::path& file);

// The program of an Exec line: a path with "/" as it stands when it is an
// executable file, else the first executable file of the name on $PATH.
std::optional<std::filesystem::path> FindProgram(std::string_view program);

}  // namespace os
