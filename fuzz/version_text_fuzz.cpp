// Feeds arbitrary version files and own versions to the self-update's
// version rule and checks what must always hold: the first line is at most
// 9 characters, ends at its first LF, and no version is newer than itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/update.h"
#include "fuzz_input.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\0');
  const std::string file = bytes.substr(0, cut);
  const std::string own = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);

  const std::string line = VersionFileFirstLine(file);
  Check(line.size() <= 9);
  const std::size_t lf = line.find('\n');
  Check(lf == std::string::npos || lf + 1 == line.size());

  const std::wstring remote(line.begin(), line.end());
  const std::wstring ownWide(own.begin(), own.end());
  Check(!IsNewerVersion(remote, remote));
  const int patch = PatchVersionOf(remote);
  Check(patch >= -9 && patch <= 99);
  (void)IsNewerVersion(remote, ownWide);
  (void)MainVersionOf(ownWide);
  return 0;
}
