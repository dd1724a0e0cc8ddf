// The time a translation request takes on the calling thread (no host is
// set, so the worker ends without a transfer and the call never waits on
// the network), building the POST body for a 4,000-character text, and
// building the recognition body for a 2 MB JPEG.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>
#include <string>
#include <thread>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "percentiles.h"
#include "support/temp_folder.h"
#include "translate/text_recognition.h"
#include "translate/translate_engine.h"
#include "translate/translation_requests.h"
#include "translate/translation_workers.h"

namespace {

class NullOwner : public ITranslateEngineCallBack {
 public:
  bool OnTranslateResult(std::string) override { return true; }
  int GetCallbackKind() override { return kCallbackKindScreenTranslation; }
};

void BM_RequestOnTheCallingThread(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  NullOwner owner;
  TranslateEngine engine;
  engine.SetCallback(&owner);
  const std::wstring text(200, L'字');
  for (auto _ : state) benchmark::DoNotOptimize(engine.TranslateOwnServerAsync(text));
  while (translation::RunningWorkers() != 0) std::this_thread::yield();
}
BENCHMARK(BM_RequestOnTheCallingThread)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return Percentile(v, 0.99); })
    ->Repetitions(20);

void BM_PostBodyFor4000Characters(benchmark::State& state) {
  std::wstring text;
  for (int i = 0; i < 4000; ++i) text += (i % 3 == 0) ? L'你' : (i % 3 == 1 ? L'a' : L' ');
  for (auto _ : state) {
    benchmark::DoNotOptimize(translation::OwnServerPostBody(text, "K", {"auto", "EN_US"}));
  }
}
BENCHMARK(BM_PostBodyFor4000Characters);

void BM_RecognitionBodyFor2MbJpeg(benchmark::State& state) {
  std::mt19937 random(1);
  std::string jpeg(2 * 1024 * 1024, '\0');
  for (char& byte : jpeg) byte = static_cast<char>(random());
  for (auto _ : state) {
    const std::string encoded = UrlEncode(Base64Encode(jpeg.data(), static_cast<int32_t>(jpeg.size())));
    benchmark::DoNotOptimize(TextRecognitionBody(encoded, "ZH_CN"));
  }
}
BENCHMARK(BM_RecognitionBodyFor2MbJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
