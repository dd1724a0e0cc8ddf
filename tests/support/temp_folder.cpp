#include "support/temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "os/paths.h"

namespace testsupport {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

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
