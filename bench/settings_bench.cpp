// Filling all seven language combos of the settings window (kind 2) from
// model lists of 200 languages each, as a model's notices make it do.
#include <benchmark/benchmark.h>

#include <string>

#include "cloud/model_config.h"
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

}  // namespace

BENCHMARK_MAIN();
