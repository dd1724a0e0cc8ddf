// Feeds arbitrary bytes to the reader of the server's common-command reply:
// nothing crashes, and every item kept sits in the list its isSys names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/custom_commands_file.h"
#include "fuzz_input.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<ServerCommands> commands =
      ReadCommonCommandReply(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!commands) return 0;
  for (const CustomCommand& command : commands->common) Check(command.isSys == L"1");
  for (const CustomCommand& command : commands->pending) Check(!command.isSys.empty() && command.isSys != L"1");
  return 0;
}
