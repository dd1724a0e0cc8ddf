#include "os/command_line.h"

namespace os {

std::vector<std::wstring> SplitWindowsCommandLine(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::wstring current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const wchar_t c = line[i];
    if (!quoted && (c == L' ' || c == L'\t')) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == L'\\') {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == L'\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == L'"') {
        current.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          current.push_back(L'"');
          ++i;
        }
      } else {
        current.append(slashes, L'\\');
      }
      continue;
    }
    if (c == L'"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
        current.push_back(L'"');
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current.push_back(c);
    ++i;
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

std::optional<std::vector<std::string>> SplitDesktopExec(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  // A field code in an argument of its own drops the argument.
  bool onlyFieldCode = false;
  auto finish = [&] {
    if (inArgument && !(onlyFieldCode && current.empty())) arguments.push_back(current);
    current.clear();
    inArgument = false;
    onlyFieldCode = false;
  };
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() &&
                 (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
        current.push_back(exec[++i]);
      } else {
        current.push_back(c);
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
      continue;
    }
    if (c == '"') {
      inArgument = true;
      quoted = true;
      continue;
    }
    if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') {
        current.push_back('%');
        inArgument = true;
      } else if (!inArgument) {
        inArgument = true;
        onlyFieldCode = true;
      }
      continue;
    }
    inArgument = true;
    current.push_back(c);
  }
  if (quoted) return std::nullopt;
  finish();
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  return arguments;
}

}  // namespace os
