// Log-on start of the program: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, falling back to ~/.config).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// The file name (without ".desktop") for a channel: the channel itself when
// it is a plain file name in UTF-8, else kFallbackChannelName. A name is
// plain when it is non-empty, not "." or "..", at most 200 bytes long, and
// holds no "/", "\" or control character. Later single-instance locks use the
// same rule.
inline constexpr std::string_view kFallbackChannelName = "talvex";
std::string SafeChannelFileName(std::string_view channelUtf8);

// The folder that holds the autostart entries.
std::filesystem::path AutostartFolder();

// Writes (replacing) the entry named after the channel, whose Exec line runs
// the executable, quoted, followed by the arguments. False when the folder
// or the file cannot be written. The file is replaced atomically.
bool SetAutostartEntry(std::string_view channelUtf8, const std::filesystem::path& executable,
                       std::string_view arguments);

// Removes the entry; a missing entry is no error. False only when an
// existing entry cannot be removed.
bool ClearAutostartEntry(std::string_view channelUtf8);

// The path of the running executable (from /proc/self/exe).
std::filesystem::path ExecutablePath();

}  // namespace os
