#include "support/temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "os/paths.h"

namespace testsupport {
namespace {

// A detached thread of the program (a usage report, say) may still be writing
// into the folder as a test ends; a few more tries keep the folder from being
// left behind on every run.
void RemoveTree(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (!error && !std::filesystem::exists(path, error)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct RemovedAtExit {
  std::filesystem::path path;
  ~RemovedAtExit() { RemoveTree(path); }
};

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

ScopedProgramFolders::ScopedProgramFolders()
    : program_(root_ / "program"),
      userConfig_(root_ / "config"),
      userData_(root_ / "share"),
      machineData_(root_ / "data") {
  std::filesystem::create_directories(program_);
  std::filesystem::create_directories(userConfig_);
  std::filesystem::create_directories(userData_);
  std::filesystem::create_directories(machineData_);
  os::SetProgramFolderForTesting(program_);
  os::SetUserConfigFolderForTesting(userConfig_);
  os::SetUserDataFolderForTesting(userData_);
  os::SetMachineDataFolderForTesting(machineData_);
}

ScopedProgramFolders::~ScopedProgramFolders() {
  os::SetProgramFolderForTesting({});
  os::SetUserConfigFolderForTesting({});
  os::SetUserDataFolderForTesting({});
  os::SetMachineDataFolderForTesting({});
}

ScopedProgramFolders& ProcessProgramFolders() {
  static ScopedProgramFolders* const folders = new ScopedProgramFolders;
  static const RemovedAtExit removal{folders->root()};
  return *folders;
}

int RunInChildProcess(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testsupport
