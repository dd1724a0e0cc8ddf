// Feeds a phrase and the bytes of a common.ini to the common.ini executor:
// every section and line goes through the phrase matcher, and nothing
// crashes. The shell opens nothing (a backend that refuses everything) and
// the semantic-parse service is never reached (no timed GET is installed).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "config/app_config.h"
#include "fuzz_input.h"
#include "os/paths.h"
#include "os/shell.h"

namespace {

class RefusingShell final : public os::IShellBackend {
 public:
  bool Open(const std::wstring&) override { return false; }
  bool Launch(const std::filesystem::path&, const std::vector<std::string>&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RefusingShell shell;
  static const bool ready = [] {
    os::SetProgramFolderForTesting(fuzzing::RunFolder());
    os::InstallShellBackend(&shell);
    return true;
  }();
  (void)ready;
  fuzzing::Input input(data, size);
  const std::string phrase(input.Piece());
  const std::string ini(input.Rest());
  // A backtracking expression engine takes exponential time on nested
  // quantifiers; short phrases keep each input fast.
  if (phrase.size() > 12 || ini.size() > 4096) return 0;
  std::ofstream(fuzzing::RunFolder() / "common.ini", std::ios::binary | std::ios::trunc) << ini;
  CAppConfig::Instance()->ExecuteCommonIniCommand("", phrase);
  return 0;
}
