// The drive scan's rate over a generated tree of 100,000 files that match no
// pending command (target at least 100,000 files per second), and the time
// of one common.ini lookup that runs through three full 2,048-byte sections
// without a match.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "config/app_config.h"
#include "os/drives.h"
#include "os/shell.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

class RefusingShell final : public os::IShellBackend {
 public:
  bool Open(const std::wstring&) override { return false; }
  bool Launch(const fs::path&, const std::vector<std::string>&) override { return false; }
};

testsupport::ScopedProgramFolders& Folders() {
  static testsupport::ScopedProgramFolders folders;
  return folders;
}

void BM_ScanDrives(benchmark::State& state) {
  Folders();
  static testsupport::TempFolder drive;
  static testsupport::FakeMakerApi api;
  static const bool ready = [] {
    testsupport::ClearProxyEnvironment();
    if (!api.Start()) return false;
    CAppConfig::Instance()->SetApiTestHost(api.Host());
    api.Script("/api/commonCmd", testsupport::MakerApiReply::Json(
                                     R"({"data":[{"cmdWord":"w","cmdExecute":"nothing-like-it.exe","isSys":"2"}]})"));
    CCommandManager::Instance()->FetchCommonCommands();
    for (int folder = 0; folder < kFolders; ++folder) {
      const fs::path dir = drive / ("folder" + std::to_string(folder));
      fs::create_directories(dir);
      for (int file = 0; file < kFilesPerFolder; ++file) testsupport::WriteFileBytes(dir / ("file" + std::to_string(file) + ".txt"), "");
    }
    os::MapDrive('C', drive.path());
    return CCommandManager::Instance()->GetPendingCommands().size() == 1;
  }();
  if (!ready) {
    state.SkipWithError("the fake server or the pending command is missing");
    return;
  }
  for (auto _ : state) CCommandManager::Instance()->ScanDrives();
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(kFolders * kFilesPerFolder), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanDrives)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CommonIniLookup(benchmark::State& state) {
  static RefusingShell shell;
  static const bool ready = [] {
    std::string ini;
    for (const char* section : {"folder", "file", "website"}) {
      std::string lines;
      for (int line = 0;; ++line) {
        const std::string next = "phrase" + std::to_string(line) + "=C:\\Target\\" + std::to_string(line) + "\n";
        if (lines.size() + next.size() > 2040) break;
        lines += next;
      }
      ini += "[" + std::string(section) + "]\n" + lines;
    }
    testsupport::WriteFileBytes(Folders().program() / "common.ini", ini);
    return true;
  }();
  (void)ready;
  testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
  for (auto _ : state) benchmark::DoNotOptimize(CAppConfig::Instance()->ExecuteCommonIniCommand("", "no such phrase"));
}
BENCHMARK(BM_CommonIniLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
