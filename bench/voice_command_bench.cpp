// The voice-command executor's matching time for a 4,095-character phrase
// that matches none of 200 user commands, 500 applications and 200 common
// commands (so every test of every candidate runs, then the web search), and
// the Start-menu scan of 1,000 shortcut fixtures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "commands/installed_apps.h"
#include "commands/lnk/lnk.h"
#include "config/app_config.h"
#include "os/codepage.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

class FixedApps final : public IInstalledAppTable {
 public:
  std::vector<InstalledApp> GetInstalledAppList() override { return apps; }
  std::vector<InstalledApp> apps;
};

std::wstring Phrase() {
  const std::wstring piece = L"请帮我打开一下 Document 然后";
  std::wstring phrase;
  while (phrase.size() < 4095) phrase += piece;
  phrase.resize(4095);
  return phrase;
}

void BM_MatchALongPhrase(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  testsupport::ClearProxyEnvironment();
  testsupport::FakeMakerApi api;
  api.Start();
  CAppConfig::Instance()->SetApiTestHost(api.Host());
  std::string common = R"({"data":[)";
  for (int i = 0; i < 200; ++i) {
    common += (i ? "," : "") + std::string(R"({"cmdWord":"常用命令)") + std::to_string(i) +
              R"(","cmdExecute":"https://c.example/","isSys":"1"})";
  }
  api.Script("/api/commonCmd", testsupport::MakerApiReply::Json(common + "]}"));
  CCommandManager* manager = CCommandManager::Instance();
  manager->FetchCommonCommands();
  std::vector<CustomCommand> user;
  for (int i = 0; i < 200; ++i) {
    CustomCommand command;
    command.customCmd = (i % 4 == 0 ? L"open.file" : L"打开文件") + std::to_wstring(i);  // some are patterns
    command.customName = L"https://u.example/";
    command.cmdType = L"website";
    user.push_back(command);
  }
  manager->SetCustomCommands(user);
  FixedApps apps;
  for (int i = 0; i < 500; ++i) {
    InstalledApp app;
    SetInstalledAppField(app.name, os::ToUtf16(L"Application Name " + std::to_wstring(i)));
    SetInstalledAppField(app.path, u"C:\\Apps\\app.exe");
    apps.apps.push_back(app);
  }
  testsupport::Installed<IInstalledAppTable> appsGuard(InstallInstalledAppTable, &apps);
  testsupport::RecordingShellBackend shell;
  const std::string phrase = os::EncodeUtf8(Phrase());
  for (auto _ : state) benchmark::DoNotOptimize(manager->ExecuteVoiceCommand(phrase));
  state.counters["target_ms"] = 50;
}
BENCHMARK(BM_MatchALongPhrase)->Unit(benchmark::kMillisecond);

void BM_ScanThousandShortcuts(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  const std::filesystem::path menu =
      folders.machineData() / "Microsoft" / "Windows" / "Start Menu" / "Programs";
  for (int i = 0; i < 1000; ++i) {
    const std::filesystem::path folder = menu / ("Group " + std::to_string(i % 50));
    std::filesystem::create_directories(folder);
    lnk::LinkData record;
    record.targetPath = "C:\\Program Files\\Vendor " + std::to_string(i) + "\\app" + std::to_string(i) + ".exe";
    record.description = "Application " + std::to_string(i);
    lnk::WriteLinkFile((folder / ("App " + std::to_string(i) + ".lnk")).string(), record);
  }
  std::size_t found = 0;
  for (auto _ : state) found = ScanStartMenuShortcuts().size();
  state.counters["records"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanThousandShortcuts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
