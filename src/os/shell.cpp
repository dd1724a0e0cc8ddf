#include "os/shell.h"

#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "os/codepage.h"
#include "os/command_line.h"
#include "os/desktop_entry.h"
#include "os/paths.h"
#include "os/process.h"

extern char** environ;

namespace os {
namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":". One
// letter is taken as a drive ("C:\..."), not a scheme.
bool HasUriScheme(std::wstring_view target) {
  const std::size_t colon = target.find(L':');
  if (colon == std::wstring_view::npos || colon < 2 || !IsAsciiLetter(target[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const wchar_t c = target[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return true;
}

// Waits for the handler in the background so it leaves no zombie behind.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

IShellBackend& TheXdgOpenBackend() {
  static XdgOpenBackend* const xdgOpen = new XdgOpenBackend;
  return *xdgOpen;
}

Seam<IShellBackend> g_shellBackend{TheXdgOpenBackend};

}  // namespace

std::string ShellOpenArgument(std::wstring_view target) {
  if (target.empty() || target.front() == L'-' || target.find(L'\0') != std::wstring_view::npos) return {};
  if (HasUriScheme(target)) return EncodeUtf8(target);
  return PathFromWide(target).string();
}

bool ShellOpen(std::wstring_view target) {
  if (ShellOpenArgument(target).empty()) return false;
  return GetShellBackend().Open(std::wstring(target));
}

bool XdgOpenBackend::Open(const std::wstring& target) {
  std::string argument = ShellOpenArgument(target);
  if (argument.empty()) return false;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  ReapInBackground(pid);
  return true;
}

bool IShellBackend::Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  return StartProcess(program, arguments);
}

namespace {

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int Answer(bool started) { return started ? kShellOpened : kShellNoAssociation; }

int LaunchDesktopEntry(const std::filesystem::path& file) {
  const std::optional<DesktopEntry> entry = ReadDesktopEntry(file);
  if (!entry) return kShellNoAssociation;
  const std::optional<std::vector<std::string>> command = SplitDesktopExec(entry->exec);
  if (!command) return kShellNoAssociation;
  const std::optional<std::filesystem::path> program = FindProgram(command->front());
  if (!program) return kShellNoAssociation;
  return Answer(GetShellBackend().Launch(*program, std::vector<std::string>(command->begin() + 1, command->end())));
}

}  // namespace

int ShellExecuteOpen(std::wstring_view target, std::wstring_view parameters) {
  const std::string argument = ShellOpenArgument(target);
  if (argument.empty()) return kShellFileNotFound;
  if (HasUriScheme(target)) return Answer(GetShellBackend().Open(std::wstring(target)));
  const std::filesystem::path path(argument);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return kShellFileNotFound;
  const bool regular = std::filesystem::is_regular_file(path, error);
  if (regular && EndsWith(argument, ".desktop")) return LaunchDesktopEntry(path);
  if (regular && !parameters.empty() && access(path.c_str(), X_OK) == 0) {
    std::vector<std::string> arguments;
    for (const std::wstring& piece : SplitWindowsCommandLine(parameters)) arguments.push_back(EncodeUtf8(piece));
    return Answer(GetShellBackend().Launch(path, arguments));
  }
  return Answer(GetShellBackend().Open(std::wstring(target)));
}

IShellBackend& GetShellBackend() { return g_shellBackend.Get(); }

IShellBackend* InstallShellBackend(IShellBackend* backend) { return g_shellBackend.Install(backend); }

}  // namespace os
