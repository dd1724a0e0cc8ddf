#include "os/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "os/codepage.h"
#include "os/file_io.h"
#include "os/paths.h"

namespace os {
namespace {

// Longer names are refused: with ".desktop" and a temporary suffix they could
// pass the file system's limit of 255 bytes per name.
constexpr std::size_t kMaxChannelFileNameBytes = 200;

bool IsControlCharacter(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool IsValidUtf8(std::string_view text) { return EncodeUtf8(DecodeUtf8(text)) == text; }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxChannelFileNameBytes) return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || IsControlCharacter(static_cast<unsigned char>(c))) return false;
  }
  return IsValidUtf8(name);
}

// The Exec value: the quoting rule of desktop entries (a quoted argument
// escapes ", `, $ and \ with a backslash; "%" is doubled because it starts a
// field code), then the escape rule of string values, which readers undo
// first (a backslash becomes "\\"). Without the second step readers reject
// the line as holding an invalid escape sequence.
std::string EscapeStringValue(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string DoublePercentSigns(std::string_view text) {
  std::string doubled;
  for (const char c : text) {
    if (c == '%') doubled += '%';
    doubled += c;
  }
  return doubled;
}

std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Exec text, or nullopt when the path or the arguments cannot stand in a
// desktop entry (a line break would start a new key).
std::optional<std::string> BuildExecValue(const std::string& executable, std::string_view arguments) {
  if (!arguments.empty() && arguments.front() == ' ') arguments.remove_prefix(1);
  for (const std::string_view part : {std::string_view(executable), arguments}) {
    for (const char c : part) {
      if (IsControlCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (!IsValidUtf8(part)) return std::nullopt;
  }
  std::string exec = QuoteExecArgument(executable);
  if (!arguments.empty()) exec += " " + std::string(arguments);
  return EscapeStringValue(DoublePercentSigns(exec));
}

std::string BuildEntry(const std::string& execValue) {
  return "[Desktop Entry]\nType=Application\nName=Talvex\nExec=" + execValue +
         "\nX-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path EntryPath(std::string_view channelUtf8) {
  return AutostartFolder() / (SafeChannelFileName(channelUtf8) + ".desktop");
}

}  // namespace

std::string SafeChannelFileName(std::string_view channelUtf8) {
  return IsPlainFileName(channelUtf8) ? std::string(channelUtf8) : std::string(kFallbackChannelName);
}

std::filesystem::path AutostartFolder() { return UserConfigFolder() / "autostart"; }

bool SetAutostartEntry(std::string_view channelUtf8, const std::filesystem::path& executable,
                       std::string_view arguments) {
  const std::optional<std::string> exec = BuildExecValue(executable.string(), arguments);
  if (!exec) return false;
  std::error_code error;
  std::filesystem::create_directories(AutostartFolder(), error);
  if (error) return false;
  return ReplaceFileAtomically(EntryPath(channelUtf8), BuildEntry(*exec), 0644);
}

bool ClearAutostartEntry(std::string_view channelUtf8) {
  std::error_code error;
  std::filesystem::remove(EntryPath(channelUtf8), error);
  return !error || error == std::errc::no_such_file_or_directory;
}

std::filesystem::path ExecutablePath() {
  std::vector<char> buffer(256);
  while (buffer.size() <= 65536) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

}  // namespace os
