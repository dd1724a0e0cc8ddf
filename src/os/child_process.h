// A child program that shares descriptors with this one: started with
// chosen descriptors of ours at chosen numbers in the child and every other
// descriptor closed, never through a shell. The program that drives it owns
// it: it waits for it, or ends it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace os {

struct ChildProcessOptions {
  // (descriptor in the child, our descriptor); 0, 1 and 2 come from
  // /dev/null unless mapped here.
  std::vector<std::pair<int, int>> descriptors;
  // Variables set or replaced in the child's copy of our environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // ends a child still running and reaps it
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // False when the program could not be started.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const ChildProcessOptions& options);
  bool Running() const { return pid_ > 0; }
  // Waits up to the time for the child to end; true when it ended (and was
  // reaped).
  bool WaitFor(std::chrono::milliseconds time);
  // Ends the child at once (SIGKILL) and reaps it.
  void Kill();
  // The child ended by itself with exit code 0.
  bool ExitedCleanly() const { return exitedCleanly_; }

 private:
  pid_t pid_ = -1;
  bool exitedCleanly_ = false;
};

}  // namespace os
