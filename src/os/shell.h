// The shell's "open" verb: hands a file, folder, program or web address to
// the desktop's handler for it.
//
// The real backend runs xdg-open as a process of its own with the target as
// its one argument (never through a shell command line, so no character of
// the target is interpreted) and does not wait for it. Tests install a
// recording backend instead, so nothing is ever opened from a test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os/seam.h"

namespace os {

class IShellBackend {
 public:
  virtual ~IShellBackend() = default;
  // True when the handler could be started (not whether it succeeded).
  virtual bool Open(const std::wstring& target) = 0;
  // Starts a program directly with its arguments (no shell); true when it
  // started. The real one is os::StartProcess.
  virtual bool Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments);
};

// Opens the target with the backend in force. A target with a URI scheme
// ("https://...", "mailto:...") goes to the handler unchanged; anything else
// is a path, in which both "\" and "/" separate names. False for an empty
// target, one holding a NUL or starting with "-" (xdg-open would read it as
// an option), or when the handler cannot be started.
bool ShellOpen(std::wstring_view target);

// The shell's "open" verb with parameters, answered as the system's
// ShellExecute answers: greater than 32 when the target was handed on, 32 or
// less when it was not (kShellFileNotFound for an empty or refused target
// and for a path that does not exist, kShellNoAssociation when nothing could
// start), so a caller can try its next candidate.
//   - an address with a URI scheme goes to the handler; parameters are not
//     passed;
//   - a desktop entry (".desktop") starts its program: the Exec line split
//     by the entry rules, field codes dropped, the program found on PATH;
//   - with parameters, an executable file starts directly with them, split
//     by Windows' command-line rules;
//   - anything else goes to the handler without the parameters.
// Nothing ever runs through a shell command line.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;
int ShellExecuteOpen(std::wstring_view target, std::wstring_view parameters);

// The argument ShellOpen hands to the handler (UTF-8); empty for a target it
// refuses.
std::string ShellOpenArgument(std::wstring_view target);

// The backend that starts xdg-open (found on PATH) with the argument.
class XdgOpenBackend final : public IShellBackend {
 public:
  bool Open(const std::wstring& target) override;
};

// The backend in force: xdg-open unless another was installed. Installing
// returns the one it replaces; nullptr puts xdg-open back.
IShellBackend& GetShellBackend();
IShellBackend* InstallShellBackend(IShellBackend* backend);

}  // namespace os
