// The shell's "open" verb: hands a file, folder, program or web address to
// the desktop's handler for it.
//
// The real backend runs xdg-open as a process of its own with the target as
// its one argument (never through a shell command line, so no character of
// the target is interpreted) and does not wait for it. Tests install a
// recording backend instead, so nothing is ever opened from a test.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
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
class XdgOpenBackend final : public ShellBackend {
 public:
  bool Open(const std::wstring& target) override;
};

namespace testing {

// Installs a backend (not owned); nullptr restores xdg-open.
void SetShellBackend(ShellBackend* backend);

// Records every target and opens nothing; installs itself while it lives.
class RecordingShellBackend final : public ShellBackend {
 public:
  RecordingShellBackend();
  ~RecordingShellBackend() override;
  RecordingShellBackend(const RecordingShellBackend&) = delete;
  RecordingShellBackend& operator=(const RecordingShellBackend&) = delete;

  bool Open(const std::wstring& target) override;
  // The targets in the order they were opened, as the caller gave them.
  std::vector<std::wstring> Opened() const;

 private:
  mutable std::mutex mutex_;  // guards opened_
  std::vector<std::wstring> opened_;
};

}  // namespace testing
}  // namespace os
