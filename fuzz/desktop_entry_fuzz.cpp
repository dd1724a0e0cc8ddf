// Feeds arbitrary bytes to the desktop-entry reader and both command-line
// splitters: nothing crashes, and a split Exec line always names a program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "os/codepage.h"
#include "os/command_line.h"
#include "os/desktop_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string exec(bytes);
  if (const auto entry = os::ParseDesktopEntry(bytes)) exec = entry->exec;
  for (std::string_view line : {std::string_view(exec), bytes}) {
    if (const auto command = os::SplitDesktopExec(line)) fuzzing::Check(!command->empty() && !command->front().empty());
  }
  for (const std::wstring& argument : os::SplitWindowsCommandLine(os::DecodeUtf8(bytes))) {
    fuzzing::Check(argument.find(L'\0') == std::wstring::npos || bytes.find('\0') != std::string_view::npos);
  }
  return 0;
}
