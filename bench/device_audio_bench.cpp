// Device-audio decoding: samples per second (items_per_second) of the
// family-2 decoder on 50-byte reports and of the block decoder on each
// TeLink block size, over a tone encoded by the tests' IMA encoder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "device/device_audio.h"
#include "support/ima_adpcm_encoder.h"

namespace {

std::vector<std::int16_t> Tone(std::size_t count) {
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    out[i] = static_cast<std::int16_t>(8000.0 * std::sin(2 * std::numbers::pi * 440 * t));
  }
  return out;
}

// Headerless codes as family-2 reports carry them: 50 bytes, 100 samples each.
void BM_ImaAdpcmDecode(benchmark::State& state) {
  constexpr int kReportSamples = 100;
  constexpr int kReports = 160;  // one second at 16 kHz
  testsupport::ImaEncoderState encoder;
  const std::vector<std::uint8_t> codes =
      testsupport::EncodeImaCodes(encoder, Tone(kReportSamples * kReports));
  std::int16_t out[kReportSamples];
  ImaAdpcmState decoder;
  for (auto _ : state) {
    for (int report = 0; report < kReports; ++report) {
      ImaAdpcmDecode(decoder, codes.data() + report * kReportSamples / 2, kReportSamples, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReportSamples * kReports);
}
BENCHMARK(BM_ImaAdpcmDecode);

// TeLink blocks of the given size (32, 64, 100 or 128 bytes) with their header.
void BM_AdpcmDecodeBlock(benchmark::State& state) {
  const int blockBytes = static_cast<int>(state.range(0));
  const int samples = 2 * (blockBytes - 4);
  constexpr int kBlocks = 64;
  testsupport::ImaEncoderState encoder;
  const std::vector<std::int16_t> tone = Tone(static_cast<std::size_t>(samples) * kBlocks);
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(testsupport::EncodeImaBlock(
        encoder, std::vector<std::int16_t>(tone.begin() + i * samples, tone.begin() + (i + 1) * samples)));
  }
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
  for (auto _ : state) {
    for (const std::vector<std::uint8_t>& block : blocks) {
      AdpcmDecodeBlock(block.data(), out.data(), samples);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * samples * kBlocks);
  state.SetLabel(std::to_string(samples) + " samples per block");
}
BENCHMARK(BM_AdpcmDecodeBlock)->Arg(32)->Arg(64)->Arg(100)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
