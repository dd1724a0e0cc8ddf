// The running program with a simulated family-2 receiver attached: what it
// costs while idle (CPU time per second over an idle window and resident
// memory at its end) and how long a key press takes to act (from the key
// report the device writes to the action's effect at the device).
//
// The program runs its own start-up (wWinMain, on a thread of its own that
// becomes the UI thread) in private program, configuration and runtime
// folders. The receiver is plugged in once the main window runs, with the
// device-change notice a plug-in gives, and start-up has settled when the
// mouse is identified and its default key configuration has loaded.
//
// The key pressed is the M key's short press (code 0x46), whose default
// action steps the mouse's DPI: its effect is the DPI command reaching the
// receiver, so nothing outside the device has to be watched.
//
//   talvex_program_bench [--idle_seconds=N] [--presses=N]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/supported_devices.h"
#include "os/window_system.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "percentiles.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kMKeyShortPress = 0x46;
constexpr std::uint8_t kDpiCommand = 0x68;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kPressTimeout = std::chrono::seconds(5);
// After the configuration has loaded: the last tick of the device-ready
// timer and the pause after the device-change notice pass.
constexpr auto kSettlePause = std::chrono::seconds(3);
// Presses come at varying points of the reader's 6 ms poll.
constexpr int kMaxGapMs = 7;

struct Options {
  int idleSeconds = 10;
  int presses = 500;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--idle_seconds=", 0) == 0) {
      options.idleSeconds = std::max(1, std::atoi(arg.c_str() + 15));
    } else if (arg.rfind("--presses=", 0) == 0) {
      options.presses = std::max(1, std::atoi(arg.c_str() + 10));
    } else {
      std::fprintf(stderr, "talvex_program_bench: unknown option %s\n", arg.c_str());
      std::exit(2);
    }
  }
  return options;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// VmRSS of /proc/self/status in KiB; -1 when it cannot be read.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

bool IsDpiCommand(const std::vector<std::uint8_t>& frame) {
  return frame.size() > 4 && frame[0] == 0x0D && frame[1] == 0xA5 && frame[4] == kDpiCommand;
}

// One press: from the key report the device sends to the DPI command it
// receives. nullopt when no command came.
std::optional<double> PressAndTimeMs(testsupport::SimulatedDevice& receiver) {
  receiver.ClearWrites();
  const Clock::time_point pressed = Clock::now();
  receiver.PressKey(kMKeyShortPress);
  // The heartbeat and any timer's request may come first.
  for (std::size_t writes = 1;; ++writes) {
    const Clock::duration left = pressed + kPressTimeout - Clock::now();
    if (left <= Clock::duration::zero()) return std::nullopt;
    if (!receiver.WaitForWrites(writes, std::chrono::duration_cast<std::chrono::milliseconds>(left)))
      return std::nullopt;
    const std::vector<std::vector<std::uint8_t>> frames = receiver.Frames();
    if (std::any_of(frames.begin(), frames.end(), IsDpiCommand)) {
      return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    }
  }
}

bool StartupSettled() {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  return config->m_deviceFamily.load() == FamilyReceiver && model->HasKeys() &&
         !model->GetLanguages().empty();
}

int Run(const Options& options, testsupport::SimulatedHidBus& bus) {
  if (!testsupport::WaitUntil([] { return FindMainWindow() != nullptr; }, kStartTimeout)) {
    std::fprintf(stderr, "talvex_program_bench: the main window did not come up\n");
    return 1;
  }
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  os::PostMessageW(FindMainWindow(), os::WM_DEVICECHANGE, 0, 0);
  const Clock::time_point plugged = Clock::now();
  if (!testsupport::WaitUntil(StartupSettled, kStartTimeout)) {
    std::fprintf(stderr, "talvex_program_bench: the receiver was not identified, or its keys did not load\n");
    return 1;
  }
  const double readyMs = std::chrono::duration<double, std::milli>(Clock::now() - plugged).count();
  std::this_thread::sleep_for(kSettlePause);

  const double cpuBefore = CpuSeconds();
  const Clock::time_point idleStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  const double wallSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double cpuMsPerSecond = (CpuSeconds() - cpuBefore) * 1000.0 / wallSeconds;
  const long residentKiB = ResidentKiB();

  std::vector<double> latencies;
  std::minstd_rand gaps(8);
  for (int i = 0; i < options.presses; ++i) {
    const std::optional<double> ms = PressAndTimeMs(receiver);
    if (!ms) {
      std::fprintf(stderr, "talvex_program_bench: press %d had no effect within %lld s\n", i + 1,
                   static_cast<long long>(kPressTimeout.count()));
      return 1;
    }
    latencies.push_back(*ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(gaps() % (kMaxGapMs + 1)));
  }

  std::printf("talvex program, family-2 receiver 3151:50AB attached\n");
  std::printf("  ready after plug-in:        %.0f ms\n", readyMs);
  std::printf("  idle CPU time:              %.2f ms per second (%.3f %% of one core) over %.1f s\n",
              cpuMsPerSecond, cpuMsPerSecond / 10.0, wallSeconds);
  std::printf("  resident memory after %d s idle: %.1f MiB\n", options.idleSeconds, residentKiB / 1024.0);
  std::printf("  key press to action (M key short press -> DPI command at the device), %d presses:\n",
              options.presses);
  PrintPercentiles(latencies);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const testsupport::PrivateProgramFolders folders(TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR);
  testsupport::SimulatedHidBus bus;

  char programName[] = "talvex";
  char* programArgv[] = {programName, nullptr};
  int programExit = -1;
  std::thread ui([&] { programExit = wWinMain(1, programArgv); });

  const int result = Run(options, bus);

  RequestShutdown();
  ui.join();
  if (programExit != 0) {
    std::fprintf(stderr, "talvex_program_bench: the program ended with %d\n", programExit);
  }
  return result != 0 ? result : programExit;
}
