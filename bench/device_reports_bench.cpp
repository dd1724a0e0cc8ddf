// The device reports: the time to classify and decode one report of each
// kind, then the CPU a receiver reader thread uses while it polls an idle
// simulated receiver (10 seconds unless --idle_seconds=N says otherwise;
// --idle_receiver=family2|telink|8373 picks the receiver).
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "device/device_replies.h"
#include "device/receiver_reader.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"

namespace {

ReportBuffer Report(std::initializer_list<std::uint8_t> start) {
  ReportBuffer report{};
  std::copy(start.begin(), start.end(), report.begin());
  return report;
}

ReportBuffer Family2Info() {
  ReportBuffer report = Report({0x0D, 0x5A, 0x4D, 0x61});
  const char serial[] = "SIMRCV250AB3151000000000000001";
  std::memcpy(report.data() + 5, serial, 30);
  report[41] = 2;
  report[42] = 3;
  report[43] = 50;
  report[44] = 90;
  std::memcpy(report.data() + 46, "V1.05", 5);
  return report;
}

ReportBuffer TeLinkInfo() {
  ReportBuffer report =
      Report({0x0C, 0x4D, 21, 0x61, 'T', 'L', 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0C, 2, 4, 5, 77, 0x27, 1});
  return report;
}

void BM_Family2InfoReply(benchmark::State& state) {
  const ReportBuffer report = Family2Info();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyReceiverReport(report));
    benchmark::DoNotOptimize(DecodeFamily2InfoReply(report, false));
  }
}
BENCHMARK(BM_Family2InfoReply);

void BM_Family2LinkReply(benchmark::State& state) {
  const ReportBuffer report = Report({0x0D, 0x5A, 0x4D, 0x69, 0x01});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyReceiverReport(report));
    benchmark::DoNotOptimize(DecodeFamily2LinkReply(report));
  }
}
BENCHMARK(BM_Family2LinkReply);

void BM_Family2KeyCode(benchmark::State& state) {
  const ReportBuffer report = Report({0x0D, 0x5A, 0x4D, 0x33});
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyReceiverReport(report));
}
BENCHMARK(BM_Family2KeyCode);

void BM_Family2Audio(benchmark::State& state) {
  const ReportBuffer report = Report({0x0D, 0x5A, 0x3F, 0x02, 0, 0, 0x11, 0x22, 0x33});
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyReceiverReport(report));
}
BENCHMARK(BM_Family2Audio);

void BM_Family2UpgradeReply(benchmark::State& state) {
  const ReportBuffer report = Report({0x0D, 0x6A, 0x4D, 0x71, 0x00});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyReceiverReport(report));
    benchmark::DoNotOptimize(UpgradeReplyActionFor(report));
  }
}
BENCHMARK(BM_Family2UpgradeReply);

void BM_TeLinkInfoReply(benchmark::State& state) {
  const ReportBuffer report = TeLinkInfo();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyTeLinkReport(report, 128));
    const TeLinkInfoReply reply = DecodeTeLinkInfoReply(report);
    benchmark::DoNotOptimize(ResolveTeLinkMouseTypes(reply, L"TL123456789ABCDEF0", "50"));
  }
}
BENCHMARK(BM_TeLinkInfoReply);

void BM_TeLinkStateReply(benchmark::State& state) {
  const ReportBuffer report = Report({0x0C, 0x4D, 9, 0x69, 0, 64, 8, 1, 0, 0x4C});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyTeLinkReport(report, 128));
    benchmark::DoNotOptimize(TeLinkFrameWantsHeartbeat(report));
    benchmark::DoNotOptimize(DecodeTeLinkStateReply(report));
  }
}
BENCHMARK(BM_TeLinkStateReply);

void BM_TeLinkKeyEvent(benchmark::State& state) {
  const ReportBuffer report = Report({0x0C, 0x4D, 7, 0x11, 1, 3, 0, 0x4C});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyTeLinkReport(report, 128));
    benchmark::DoNotOptimize(IsTeLinkKeyEventFrame(report));
    benchmark::DoNotOptimize(IsTeLinkMouseNotLinkedFrame(report));
    benchmark::DoNotOptimize(IsSpeechChipFrame(report));
  }
}
BENCHMARK(BM_TeLinkKeyEvent);

void BM_TeLinkSpeechChip(benchmark::State& state) {
  ReportBuffer report = Report({0x0C, 'N', 3, 8});
  std::memcpy(report.data() + 4, "CHIP0001", 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyTeLinkReport(report, 128));
    const SpeechChipPiece piece = DecodeSpeechChipPiece(report);
    benchmark::DoNotOptimize(PlainText<kReportBufferSize>(piece.data));
  }
}
BENCHMARK(BM_TeLinkSpeechChip);

void BM_TeLinkAudio(benchmark::State& state) {
  const ReportBuffer report = Report({0x1B, 0x11, 0x22});
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyTeLinkReport(report, 128));
}
BENCHMARK(BM_TeLinkAudio);

void BM_Receiver8373Code(benchmark::State& state) {
  const ReportBuffer report = Report({0x0D, 0x00, 0x33});
  for (auto _ : state) benchmark::DoNotOptimize(Receiver8373WantsHeartbeat(report[2]));
}
BENCHMARK(BM_Receiver8373Code);

struct IdleOptions {
  int seconds = 10;
  std::string receiver = "family2";
};

// Takes the program's own flags out of the arguments Google Benchmark sees.
IdleOptions TakeIdleOptions(int& argc, char** argv) {
  IdleOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--idle_seconds=", 0) == 0)
      options.seconds = std::max(1, std::atoi(arg.c_str() + 15));
    else if (arg.rfind("--idle_receiver=", 0) == 0)
      options.receiver = arg.substr(16);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return options;
}

double ThreadCpuMs(std::thread& thread) {
  clockid_t clock;
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) return -1;
  timespec used{};
  clock_gettime(clock, &used);
  return used.tv_sec * 1000.0 + used.tv_nsec / 1e6;
}

// Polls an idle simulated receiver for the given time and prints the reader
// thread's CPU time.
void MeasureIdleReader(const IdleOptions& options) {
  testsupport::ScopedProgramFolders folders;  // custom.ini goes to a temporary folder
  testsupport::SimulatedHidBus bus;
  CAppConfig* config = CAppConfig::Instance();
  if (options.receiver == "telink") {
    bus.AddTeLinkReceiver();
    config->SetVid(L"248A");
    config->SetPid(L"60AB");
  } else if (options.receiver == "8373") {
    bus.Add8373Receiver();
    config->SetVid(L"248A");
    config->SetPid(L"8373");
  } else {
    bus.AddFamily2Receiver();
    config->SetVid(L"3151");
    config->SetPid(L"50AB");
  }
  std::thread reader([] { ReceiverReaderThread(nullptr); });
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  const double cpuMs = ThreadCpuMs(reader);
  RequestReceiverReaderStop();
  reader.join();
  config->m_hidReceiver.store(nullptr);
  std::printf("\nIdle receiver reader (%s): %.1f ms CPU in %d s (%.3f %% of one core)\n", options.receiver.c_str(),
              cpuMs, options.seconds, cpuMs / (options.seconds * 10.0));
}

}  // namespace

int main(int argc, char** argv) {
  const IdleOptions idle = TakeIdleOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  MeasureIdleReader(idle);
  return 0;
}
