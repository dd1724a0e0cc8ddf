// Building one speech frame (Base64 of the audio and the JSON object) for
// the two common block sizes: 800 bytes of the receiver's ADPCM and 2800
// bytes of PCM from a TeLink receiver. Prints frames/s (items_per_second)
// and audio bytes/s (bytes_per_second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "voice/speech_protocol.h"

namespace {

SpeechFrameSettings Settings(int deviceFamily) {
  SpeechFrameSettings settings;
  settings.apiKey = "0123456789abcdef0123456789abcdef";
  settings.deviceNo = "AA-BB-CC-DD-EE-FF";
  settings.serialNo = "SIMRCV250AB3151000000000000001";
  settings.typeMode = "type1";
  settings.asrPtt = "on";
  settings.recognitionEngine = "talvex";
  settings.deviceFamily = deviceFamily;
  settings.language = "ZH_CN";
  return settings;
}

std::string Audio(std::size_t bytes) {
  std::string audio(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) audio[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return audio;
}

void BuildFrame(benchmark::State& state, int deviceFamily, std::size_t bytes) {
  const SpeechFrameSettings settings = Settings(deviceFamily);
  const std::string audio = Audio(bytes);
  const std::string clientId = "0f8e6d4c-2b1a-4f3e-9d8c-7b6a5f4e3d2c";
  const SpeechFramePosition middle = SpeechFramePositionFor(1);
  for (auto _ : state) {
    std::string frame = BuildSpeechFrame(settings, clientId, middle, audio, false);
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_SpeechFrameAdpcm800(benchmark::State& state) { BuildFrame(state, 2, 800); }
void BM_SpeechFramePcm2800(benchmark::State& state) { BuildFrame(state, 10, 2800); }

BENCHMARK(BM_SpeechFrameAdpcm800);
BENCHMARK(BM_SpeechFramePcm2800);

}  // namespace

BENCHMARK_MAIN();
