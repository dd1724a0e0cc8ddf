#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace os {

namespace {

// Descriptors the child's numbers could collide with are first copied above
// them, so one mapping never overwrites another's source.
constexpr int kFirstFreeDescriptor = 64;

std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) result.push_back(text);
  }
  for (const auto& [key, value] : overrides) result.push_back(key + "=" + value);
  return result;
}

}  // namespace

ChildProcess::~ChildProcess() { Kill(); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ChildProcessOptions& options) {
  Kill();
  std::vector<int> copies;
  auto closeCopies = [&copies] {
    for (int fd : copies) ::close(fd);
  };
  std::vector<std::pair<int, int>> mappings;
  for (const auto& [childFd, ourFd] : options.descriptors) {
    const int copy = ::fcntl(ourFd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    if (copy < 0) {
      closeCopies();
      return false;
    }
    copies.push_back(copy);
    mappings.emplace_back(childFd, copy);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int standard = 0; standard <= 2; ++standard) {
    bool mapped = false;
    for (const auto& mapping : mappings) mapped = mapped || mapping.first == standard;
    if (!mapped) posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", standard == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  int highest = 2;
  for (const auto& [childFd, copy] : mappings) {
    posix_spawn_file_actions_adddup2(&actions, copy, childFd);
    highest = std::max(highest, childFd);
  }
  // Below the highest mapped number, the numbers not mapped that are open
  // here are closed one by one; above it, all at once.
  for (int fd = 3; fd < highest; ++fd) {
    bool mapped = false;
    for (const auto& mapping : mappings) mapped = mapped || mapping.first == fd;
    if (!mapped && ::fcntl(fd, F_GETFD) != -1) posix_spawn_file_actions_addclose(&actions, fd);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);

  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argPointers;
  for (auto& argument : argv) argPointers.push_back(argument.data());
  argPointers.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  std::vector<char*> environmentPointers;
  for (auto& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);

  exitedCleanly_ = false;
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, argPointers.data(),
                                  environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  closeCopies();
  if (error != 0) return false;
  pid_ = pid;
  return true;
}

bool ChildProcess::WaitFor(std::chrono::milliseconds time) {
  if (pid_ <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + time;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) {
      exitedCleanly_ = ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      pid_ = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace os
