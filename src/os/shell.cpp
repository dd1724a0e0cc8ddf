#include "os/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "os/codepage.h"
#include "os/paths.h"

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

IShellBackend& GetShellBackend() { return g_shellBackend.Get(); }

IShellBackend* InstallShellBackend(IShellBackend* backend) { return g_shellBackend.Install(backend); }

}  // namespace os
