// Feeds arbitrary bytes to the shell-link reader, its dump and the command
// line of a link, and checks what must hold for every input: nothing reads
// past the data, and a link that reads writes a file that reads back the
// same way a second time.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "commands/lnk/lnk.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > lnk::MemoryBuffer::kMaxFileBytes) return 0;
  const auto length = static_cast<std::uint32_t>(size);
  lnk::FormatLinkInfo(data, length);
  const std::string input = (fuzzing::RunFolder() / "input.lnk").string();
  std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  lnk::GetLinkTarget(input);
  lnk::LinkData first;
  if (!lnk::ParseLink(data, length, first)) return 0;
  fuzzing::Check(lnk::IsLinkFile(input));
  const std::string output = (fuzzing::RunFolder() / "output.lnk").string();
  if (!lnk::WriteLinkFile(output, first)) return 0;
  lnk::LinkData second;
  fuzzing::Check(lnk::ReadLinkFile(output, second));
  fuzzing::Check(second.description == first.description && second.arguments == first.arguments &&
                 second.workingDirectory == first.workingDirectory && second.hotKey == first.hotKey);
  lnk::LinkData third;
  fuzzing::Check(lnk::WriteLinkFile(output, second) && lnk::ReadLinkFile(output, third));
  fuzzing::Check(third.targetPath == second.targetPath);
  return 0;
}
