// The shell's "open" verb: hands a file, folder, program or web address to
// the desktop's handler for it.
//
// The real backend runs xdg-open as a process of its own with the target as
// its one argument (never through a shell command line, so no character of
// the target is interpreted) and does not wait for it. Tests install a
// recording backend instead, so nothing is ever opened from a test.
#pragma once

#include <string>
#include <string_view>

#include "os/seam.h"

namespace os {

class IShellBackend {
 public:
  virtual ~IShellBackend() = default;
  // True when the handler could be started (not whether it succeeded).
  virtual bool Open(const std::wstring& target) = 0;
};

// Opens the target with the backend in force. A target with a URI scheme
// ("https://...", "mailto:...") goes to the handler unchanged; anything else
// is a path, in which both "\" and "/" separate names. False for an empty
// target, one holding a NUL or starting with "-" (xdg-open would read it as
// an option), or when the handler cannot be started.
bool ShellOpen(std::wstring_view target);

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
