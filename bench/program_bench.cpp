// The running program with a simulated receiver attached: what it costs
// while idle (CPU time per second over an idle window, resident and private
// memory at its end), how long a key press takes to act (from the key report
// the device writes to the action's effect at the device), and how long the
// program takes to end after SIGTERM arrives at a random moment.
//
// Each measurement runs the program in a process of its own (forked before
// any thread starts), through its own start-up (wWinMain, on a thread of its
// own that becomes the UI thread) in private program, configuration and
// runtime folders. The receiver is plugged in once the main window runs,
// with the device-change notice a plug-in gives, and start-up has settled
// when the mouse is identified and its default key configuration has loaded.
//
// The key pressed is the M key's short press (code 0x46), whose default
// action steps the mouse's DPI: its effect is the DPI command reaching the
// receiver, so nothing outside the device has to be watched.
//
//   talvex_program_bench [--idle_seconds=N] [--presses=N] [--shutdowns=N]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
// Presses come at varying points after the previous one: within the 6 ms
// pause the receiver's loop takes after each report (a press then waits for
// the pause's end), and beyond it, as a hand presses keys.
struct PressGaps {
  int minMs;
  int maxMs;
  const char* note;
};
constexpr PressGaps kPressGaps[] = {
    {0, 7, " (some inside the pause after the previous report)"},
    {10, 40, ""},
};
// SIGTERM comes at a random moment within this long after start-up settled.
constexpr int kMaxSignalDelayMs = 1500;
constexpr auto kShutdownTimeout = std::chrono::seconds(20);

struct Options {
  int idleSeconds = 10;
  int presses = 500;
  int shutdowns = 20;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--idle_seconds=", 0) == 0) {
      options.idleSeconds = std::max(1, std::atoi(arg.c_str() + 15));
    } else if (arg.rfind("--presses=", 0) == 0) {
      options.presses = std::max(1, std::atoi(arg.c_str() + 10));
    } else if (arg.rfind("--shutdowns=", 0) == 0) {
      options.shutdowns = std::max(0, std::atoi(arg.c_str() + 12));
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

// A "Name:   N kB" line of a /proc/self file in KiB; -1 when it cannot be read.
long ProcKiB(const char* file, const std::string& name) {
  std::ifstream status(file);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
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

enum class Receiver { Family2, TeLink };

bool StartupSettled(Receiver kind) {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  const int family = kind == Receiver::Family2 ? FamilyReceiver : FamilyTeLinkReceiver;
  return config->m_deviceFamily.load() == family && model->HasKeys() && !model->GetLanguages().empty();
}

// Plugs the receiver in once the main window runs and waits until start-up
// has settled. Null (after saying why) when it did not.
testsupport::SimulatedDevice* PlugInAndSettle(testsupport::SimulatedHidBus& bus, Receiver kind,
                                              double* readyMs) {
  if (!testsupport::WaitUntil([] { return FindMainWindow() != nullptr; }, kStartTimeout)) {
    std::fprintf(stderr, "talvex_program_bench: the main window did not come up\n");
    return nullptr;
  }
  testsupport::SimulatedDevice& receiver =
      kind == Receiver::Family2 ? bus.AddFamily2Receiver() : bus.AddTeLinkReceiver();
  os::PostMessageW(FindMainWindow(), os::WM_DEVICECHANGE, 0, 0);
  const Clock::time_point plugged = Clock::now();
  if (!testsupport::WaitUntil([kind] { return StartupSettled(kind); }, kStartTimeout)) {
    std::fprintf(stderr, "talvex_program_bench: the receiver was not identified, or its keys did not load\n");
    return nullptr;
  }
  if (readyMs) *readyMs = std::chrono::duration<double, std::milli>(Clock::now() - plugged).count();
  return &receiver;
}

// Runs the program on a thread of its own while body drives it from this
// one, then shuts it down. The body's result, or the program's exit code
// when the body succeeded and the program did not.
int WithProgram(const std::function<int(testsupport::SimulatedHidBus&)>& body) {
  const testsupport::PrivateProgramFolders folders(TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR);
  testsupport::SimulatedHidBus bus;
  char programName[] = "talvex";
  char* programArgv[] = {programName, nullptr};
  int programExit = -1;
  std::thread ui([&] { programExit = wWinMain(1, programArgv); });
  const int result = body(bus);
  RequestShutdown();
  ui.join();
  if (programExit != 0) std::fprintf(stderr, "talvex_program_bench: the program ended with %d\n", programExit);
  return result != 0 ? result : programExit;
}

// Runs child in a forked process and returns its exit code.
int InChildProcess(const std::function<int()>& child) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = child();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  if (pid < 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int IdleAndPresses(const Options& options, Receiver kind) {
  return WithProgram([&](testsupport::SimulatedHidBus& bus) {
    double readyMs = 0;
    testsupport::SimulatedDevice* receiver = PlugInAndSettle(bus, kind, &readyMs);
    if (!receiver) return 1;
    std::this_thread::sleep_for(kSettlePause);

    const double cpuBefore = CpuSeconds();
    const Clock::time_point idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double cpuMsPerSecond = (CpuSeconds() - cpuBefore) * 1000.0 / wallSeconds;
    const long residentKiB = ProcKiB("/proc/self/status", "VmRSS:");
    const long privateKiB = ProcKiB("/proc/self/smaps_rollup", "Private_Clean:") +
                            ProcKiB("/proc/self/smaps_rollup", "Private_Dirty:");

    std::printf("talvex program, %s attached\n",
                kind == Receiver::Family2 ? "family-2 receiver 3151:50AB" : "TeLink receiver 248A:60AB");
    std::printf("  ready after plug-in:        %.0f ms\n", readyMs);
    std::printf("  idle CPU time:              %.2f ms per second (%.3f %% of one core) over %.1f s\n",
                cpuMsPerSecond, cpuMsPerSecond / 10.0, wallSeconds);
    std::printf("  memory after %d s idle:     %.1f MiB resident, %.1f MiB private\n", options.idleSeconds,
                residentKiB / 1024.0, privateKiB / 1024.0);
    std::fflush(stdout);
    if (kind != Receiver::Family2) return 0;

    for (const PressGaps& gaps : kPressGaps) {
      std::vector<double> latencies;
      std::minstd_rand random(8);
      for (int i = 0; i < options.presses; ++i) {
        const std::optional<double> ms = PressAndTimeMs(*receiver);
        if (!ms) {
          std::fprintf(stderr, "talvex_program_bench: press %d had no effect within %lld s\n", i + 1,
                       static_cast<long long>(kPressTimeout.count()));
          return 1;
        }
        latencies.push_back(*ms);
        const int gapMs = gaps.minMs + static_cast<int>(random() % (gaps.maxMs - gaps.minMs + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
      }
      std::printf("  key press to action (M key short press -> DPI command at the device), %d presses %d-%d ms apart%s:\n",
                  options.presses, gaps.minMs, gaps.maxMs, gaps.note);
      PrintPercentiles(latencies);
      std::fflush(stdout);
    }
    return 0;
  });
}

// One program with a family-2 receiver that ends on SIGTERM, as the real
// entry does, in the folders the parent made. Writes one byte to ready once
// start-up has settled. The process ends as soon as the program's entry has
// returned: what the bench itself would tidy up is not the program's.
[[noreturn]] void ProgramUntilSignal(int ready) {
  ShutDownOnEndingSignals();
  testsupport::SimulatedHidBus bus;
  std::thread driver([&] {
    if (PlugInAndSettle(bus, Receiver::Family2, nullptr)) {
      const char byte = 1;
      (void)!write(ready, &byte, 1);
    }
    close(ready);
  });
  char programName[] = "talvex";
  char* programArgv[] = {programName, nullptr};
  const int code = wWinMain(1, programArgv);
  driver.join();
  std::fflush(stderr);
  _exit(code);
}

// Milliseconds from SIGTERM to the end of the process; nullopt when the
// program did not settle or did not end.
std::optional<double> TimeOneShutdown(std::minstd_rand& random) {
  const testsupport::PrivateProgramFolders folders(TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    ProgramUntilSignal(pipeFds[1]);
  }
  close(pipeFds[1]);
  char byte = 0;
  const bool settled = pid > 0 && read(pipeFds[0], &byte, 1) == 1;
  close(pipeFds[0]);
  if (pid < 0) return std::nullopt;
  if (!settled) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % kMaxSignalDelayMs));
  const Clock::time_point signalled = Clock::now();
  kill(pid, SIGTERM);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (Clock::now() - signalled > kShutdownTimeout) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
}

int Shutdowns(const Options& options) {
  if (options.shutdowns == 0) return 0;
  std::vector<double> times;
  std::minstd_rand random(13);
  for (int i = 0; i < options.shutdowns; ++i) {
    const std::optional<double> ms = TimeOneShutdown(random);
    if (!ms) {
      std::fprintf(stderr, "talvex_program_bench: shut-down %d did not settle or did not end\n", i + 1);
      return 1;
    }
    times.push_back(*ms);
  }
  std::printf("talvex program, family-2 receiver: SIGTERM at a random moment to the end of the process, %d runs:\n",
              options.shutdowns);
  PrintPercentiles(times);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  int result = InChildProcess([&] { return IdleAndPresses(options, Receiver::Family2); });
  if (result == 0) result = InChildProcess([&] { return IdleAndPresses(options, Receiver::TeLink); });
  if (result == 0) result = Shutdowns(options);
  return result;
}
