// The program's start-up and shut-down, with real processes: a copy of the
// built program runs from a private folder with its own runtime, settings
// and autostart folders.
#include "app/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/single_instance.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits up to limit for done() to hold.
// How long a start may take to open its channel: a sanitizer build on a
// machine whose every core is busy takes seconds.
constexpr std::chrono::milliseconds kStartLimit = 20s;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The live processes whose executable is the given file.
std::vector<pid_t> ProcessesRunning(const fs::path& executable) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe == executable) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// A private installation of the program: its folder (executable and
// resources), a runtime folder for the single-instance lock and a
// configuration folder for the autostart entry.
class ProgramCopy {
 public:
  ProgramCopy() : program_(root_ / "program"), runtime_(root_ / "run"), config_(root_ / "config") {
    fs::create_directories(program_ / "resources");
    fs::create_directories(config_);
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::copy_file(TALVEX_EXECUTABLE, executable());
    fs::copy_file(TALVEX_SKIN_ZIP, program_ / "resources" / "IDR_ZIPRES.ZIPRES");
  }
  ~ProgramCopy() {
    for (pid_t pid : ProcessesRunning(executable())) kill(pid, SIGKILL);
  }

  fs::path executable() const { return program_ / "talvex"; }
  const fs::path& program() const { return program_; }
  const fs::path& runtime() const { return runtime_; }

  void SetChannel(const std::string& channel) {
    testsupport::WriteFileBytes(program_ / "custom.ini", "[channel]\r\nchannel=" + channel + "\r\n");
  }

  // The environment the program runs with: this copy's folders.
  std::vector<std::string> Environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "XDG_CONFIG_HOME=" + config_.string(),
            "HOME=" + root_.path().string(), "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  }
  void ApplyEnvironment() const {
    for (const std::string& entry : Environment()) putenv(strdup(entry.c_str()));
  }

  pid_t Start(const std::vector<std::string>& arguments = {}) const { return StartFile(executable(), arguments); }

  // Another executable of the build, run from this copy's folder; its error
  // output goes to errorOutput when given.
  pid_t StartFile(const fs::path& file, const std::vector<std::string>& arguments = {},
                  const fs::path& errorOutput = {}) const {
    std::vector<std::string> words{file.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = Environment();
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Crash reports and the trace file land in the program's own folder.
    posix_spawn_file_actions_addchdir_np(&actions, program_.c_str());
    if (!errorOutput.empty()) {
      posix_spawn_file_actions_addopen(&actions, 2, errorOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
  }

  bool IsListening(const std::string& channelFile) const { return fs::exists(runtime_ / (channelFile + ".sock")); }

 private:
  testsupport::TempFolder root_;
  fs::path program_;
  fs::path runtime_;
  fs::path config_;
};

// The exit status of a child, or -1 when it is still running after limit.
int WaitExit(pid_t pid, std::chrono::milliseconds limit = 10s) {
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, RunsUntilTerminatedAndEndsThroughItsShutDown) {
  ProgramCopy copy;
  const pid_t first = copy.Start();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitFor([&] { return copy.IsListening("talvex"); }, kStartLimit));
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first), 0);
}

// A FIFO blocks whoever opens it for reading, and start-up reads the skin
// before the loop that would handle SIGTERM runs: it must be taken for a
// missing skin.
TEST(Program, AFifoInPlaceOfTheSkinEndsStartUpAsAMissingSkinDoes) {
  ProgramCopy copy;
  const fs::path skin = copy.program() / "resources" / "IDR_ZIPRES.ZIPRES";
  fs::remove(skin);
  const int missing = WaitExit(copy.Start());
  ASSERT_NE(missing, -1);
  ASSERT_EQ(mkfifo(skin.c_str(), 0600), 0);
  EXPECT_EQ(WaitExit(copy.Start()), missing);
}

TEST(Program, ASecondStartNotifiesTheFirstAndEndsWithZero) {
  ProgramCopy copy;
  const pid_t first = copy.Start();
  ASSERT_TRUE(WaitFor([&] { return copy.IsListening("talvex"); }, kStartLimit));
  const pid_t second = copy.Start({"-auto"});
  EXPECT_EQ(WaitExit(second), 0);
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // the first runs on
  kill(first, SIGINT);
  EXPECT_EQ(WaitExit(first), 0);
}

TEST(Program, TheRunToolSaysAnotherCopyRunsAndEndsWithoutTouchingIt) {
  ProgramCopy copy;
  const fs::path tool = copy.program() / "talvex_with_simulated_mouse";
  fs::copy_file(TALVEX_RUN_TOOL, tool);
  const pid_t program = copy.Start();
  ASSERT_TRUE(WaitFor([&] { return copy.IsListening("talvex"); }, kStartLimit));
  const fs::path errors = copy.program() / "tool-errors.txt";
  const pid_t second = copy.StartFile(tool, {}, errors);
  EXPECT_EQ(WaitExit(second), 1);
  EXPECT_NE(testsupport::ReadFileBytes(errors).find("another copy of the program is running"), std::string::npos);
  // The tool left the running program's settings alone.
  EXPECT_FALSE(fs::exists(copy.program() / "custom.ini") &&
               testsupport::ReadFileBytes(copy.program() / "custom.ini").find("test_host") != std::string::npos);
  EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0);
  kill(program, SIGTERM);
  EXPECT_EQ(WaitExit(program), 0);
}

TEST(Program, TwoChannelsRunSideBySide) {
  ProgramCopy editionA;
  ProgramCopy editionB;
  editionA.SetChannel("edition-a");
  editionB.SetChannel("edition-b");
  const pid_t a = editionA.Start();
  const pid_t b = editionB.Start();
  EXPECT_TRUE(WaitFor([&] { return editionA.IsListening("edition-a"); }, kStartLimit));
  EXPECT_TRUE(WaitFor([&] { return editionB.IsListening("edition-b"); }, kStartLimit));
  EXPECT_EQ(waitpid(a, nullptr, WNOHANG), 0);
  EXPECT_EQ(waitpid(b, nullptr, WNOHANG), 0);
  kill(a, SIGTERM);
  kill(b, SIGTERM);
  EXPECT_EQ(WaitExit(a), 0);
  EXPECT_EQ(WaitExit(b), 0);
}

TEST(Program, ARendererSubProcessEndsBeforeTheSingleInstanceCheck) {
  ProgramCopy copy;
  const pid_t renderer = copy.Start({"--type=renderer"});
  EXPECT_EQ(WaitExit(renderer), 0);
  EXPECT_FALSE(fs::exists(copy.runtime() / "talvex.lock"));
  EXPECT_FALSE(fs::exists(copy.program() / "custom.ini"));  // no first-run defaults
}

// Runs the entry in a forked child with a step recorder; returns the steps.
// atMessageLoop runs in the child when the loop is about to start.
std::vector<std::string> RunEntryInChild(ProgramCopy& copy, const std::function<void()>& atMessageLoop) {
  const fs::path stepsFile = copy.program() / "steps.txt";
  const int status = testsupport::RunInChildProcess([&] {
    copy.ApplyEnvironment();
    os::SetProgramFolderForTesting(copy.program());
    startup_testing::SetRelaunchExecutable(copy.executable().string());
    std::vector<std::string> steps;
    startup_testing::SetStepRecorder([&](std::string_view step) {
      steps.emplace_back(step);
      if (step == "message loop") atMessageLoop();
    });
    char name[] = "talvex";
    char* argv[] = {name, nullptr};
    const int code = wWinMain(1, argv);
    std::ofstream out(stepsFile);
    for (const std::string& step : steps) out << step << "\n";
    out << "exit " << code << "\n";
  });
  EXPECT_EQ(status, 0);
  std::vector<std::string> steps;
  std::ifstream in(stepsFile);
  for (std::string line; std::getline(in, line);) steps.push_back(line);
  return steps;
}

const std::vector<std::string> kStartUp = {
    "settings",   "network library", "crash filter", "library folder", "process dispatch",
    "init application", "skin", "dpi awareness", "usb scan", "browser dpi",
    "browser engine", "main window", "message loop"};
const std::vector<std::string> kShutDown = {"delete main window", "ui library", "browser shutdown",
                                            "word capture", "translation workers", "network cleanup"};

TEST(Program, StartsAndShutsDownInOrder) {
  ProgramCopy copy;
  const std::vector<std::string> steps = RunEntryInChild(copy, [] { RequestShutdown(); });
  std::vector<std::string> expected = kStartUp;
  expected.insert(expected.end(), kShutDown.begin(), kShutDown.end());
  expected.push_back("exit 0");
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(ProcessesRunning(copy.executable()).empty());  // no relaunch without the flag
}

TEST(Program, ARestartRequestStartsExactlyOneNewProcessThatStaysUp) {
  ProgramCopy copy;
  const std::vector<std::string> steps = RunEntryInChild(copy, [] {
    os::PostMessageW(FindMainWindow(), UM_RESTART_APP, 0, 0);
  });
  std::vector<std::string> expected = kStartUp;
  expected.insert(expected.end(), kShutDown.begin(), kShutDown.end());
  expected.push_back("relaunch");
  expected.push_back("exit 0");
  EXPECT_EQ(steps, expected);

  // The new process took the lock the old one released, and keeps it.
  ASSERT_TRUE(WaitFor([&] { return copy.IsListening("talvex"); }, kStartLimit));
  std::this_thread::sleep_for(1s);
  const std::vector<pid_t> running = ProcessesRunning(copy.executable());
  ASSERT_EQ(running.size(), 1u);
  kill(running.front(), SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return ProcessesRunning(copy.executable()).empty(); }));
}

}  // namespace
