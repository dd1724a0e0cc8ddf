// Filling all seven language combos of the settings window (kind 2) from
// model lists of 200 languages each, as a model's notices make it do; and a
// forced rebuild of the mouse page's key rows for a product of 8 keys with 3
// press kinds of 40 commands each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "os/paths.h"
#include "support/temp_folder.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"

namespace {

std::string LanguageList(const char* prefix) {
  std::string json;
  for (int i = 0; i < 200; ++i) {
    if (!json.empty()) json += ",";
    const std::string code = std::string(prefix) + std::to_string(i);
    json += R"({"code":")" + code + R"(","name":"语言)" + code + R"(","nameEn":"Language )" + code + R"("})";
  }
  return "[" + json + "]";
}

void BM_FillAllLanguageCombos(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_SKIN_DIR).c_str());
  CModelConfig::Instance()->LoadDocument(R"({"data":{"languages":)" + LanguageList("R") +
                                             R"(,"transLanguages":)" + LanguageList("T") + "}}",
                                         "50");
  auto* settings = new CSetWnd();
  if (settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100) == nullptr) {
    state.SkipWithError("no settings window");
    return;
  }
  for (auto _ : state) settings->FillLanguageCombosByKind(2);
}
BENCHMARK(BM_FillAllLanguageCombos)->Unit(benchmark::kMillisecond);

// 8 keys, 3 press kinds each, 40 commands per press kind, the first assigned.
std::string KeyProduct() {
  std::string keys;
  for (int k = 0; k < 8; ++k) {
    if (!keys.empty()) keys += ",";
    std::string kinds;
    for (const char* kind : {"sk", "lk", "dk"}) {
      if (!kinds.empty()) kinds += ",";
      std::string commands;
      for (int c = 0; c < 40; ++c) {
        if (!commands.empty()) commands += ",";
        commands += R"({"cmd":"Action_)" + std::to_string(c) + R"(","name":"命令)" + std::to_string(c) +
                    R"(","attr0":"v)" + std::to_string(c) + R"(","first":)" + (c == 0 ? "1" : "0") + "}";
      }
      kinds += R"({"operation":")" + std::string(kind) + R"(","name":"按键","childs":[)" + commands + "]}";
    }
    keys += R"({"key":"key)" + std::to_string(k) + R"(","name":"键)" + std::to_string(k) + R"(","childs":[)" + kinds + "]}";
  }
  return R"({"status":0,"data":{"id":3,"name":"bench","keyInfos":[)" + keys + "]}}";
}

CSetWnd* KeyRowsWindow(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_SKIN_DIR).c_str());
  CAppConfig* config = CAppConfig::Instance();
  config->SetSn(L"BENCH01");
  config->SetVid(L"248A");
  config->SetPid(L"8266");
  config->SetMouseType("50");
  config->m_modelIndex = 0;
  std::filesystem::create_directories(folders.program() / "Mouse");
  CModelConfig::Instance()->LoadDocument(KeyProduct(), "50");
  auto* settings = new CSetWnd();
  if (settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100) == nullptr) {
    state.SkipWithError("no settings window");
    return nullptr;
  }
  // The first rebuild writes the server's choices; later ones find them.
  settings->RefreshDevicePanel(true);
  return settings;
}

// mouse.ini already holds the server's choices: nothing is written.
void BM_ForcedKeyRowsRebuild(benchmark::State& state) {
  CSetWnd* settings = KeyRowsWindow(state);
  if (settings == nullptr) return;
  CAppConfig::Instance()->m_keyResetRequested = false;
  for (auto _ : state) settings->RefreshDevicePanel(true);
}
BENCHMARK(BM_ForcedKeyRowsRebuild)->Unit(benchmark::kMillisecond);

// After a key reset every row rewrites its section: 24 locked, synced
// rewrites of mouse.ini per rebuild, timed apart.
void BM_ForcedKeyRowsRebuildWithIniWrites(benchmark::State& state) {
  CSetWnd* settings = KeyRowsWindow(state);
  if (settings == nullptr) return;
  CAppConfig::Instance()->m_keyResetRequested = true;
  for (auto _ : state) settings->RefreshDevicePanel(true);
  CAppConfig::Instance()->m_keyResetRequested = false;
  state.counters["ini_writes_per_rebuild"] = 8 * 3;
}
BENCHMARK(BM_ForcedKeyRowsRebuildWithIniWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
