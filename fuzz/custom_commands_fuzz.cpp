// Feeds arbitrary bytes to the customCmds.json reader and checks what must
// hold for every input: nothing crashes, and what was read writes a file that
// reads back as the same records (a file has no ids), so a save never
// changes a command it did not touch.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/custom_commands_file.h"
#include "fuzz_input.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<std::vector<CustomCommand>> read = ReadCustomCommandsFile(bytes);
  if (!read) return 0;
  for (CustomCommand& command : *read) {
    Check(command.isShow == L"1");
    command.id = 0;
  }
  const std::optional<std::vector<CustomCommand>> again = ReadCustomCommandsFile(CustomCommandsFileBytes(*read));
  Check(again.has_value());
  Check(*again == *read);
  return 0;
}
