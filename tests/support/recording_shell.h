// The shell's twin for tests: records every target and every program it is
// asked to start, and opens or starts nothing. A test can script a target
// (or a program path) to fail. It installs itself while it lives and puts
// back what was in force before.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/shell.h"
#include "support/installed.h"

namespace testsupport {

class RecordingShellBackend final : public os::IShellBackend {
 public:
  struct Started {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    bool operator==(const Started&) const = default;
  };

  RecordingShellBackend() = default;
  RecordingShellBackend(const RecordingShellBackend&) = delete;
  RecordingShellBackend& operator=(const RecordingShellBackend&) = delete;

  bool Open(const std::wstring& target) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(target);
    return failing_.count(target) == 0;
  }
  bool Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    std::lock_guard<std::mutex> lock(mutex_);
    launched_.push_back({program, arguments});
    return failingPrograms_.count(program) == 0;
  }
  // Opening the target (as the caller gives it) fails from now on; it is
  // still recorded.
  void FailOpening(const std::wstring& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(target);
  }
  void FailLaunching(const std::filesystem::path& program) {
    std::lock_guard<std::mutex> lock(mutex_);
    failingPrograms_.insert(program);
  }
  // The targets in the order they were opened, as the caller gave them.
  std::vector<std::wstring> Opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }
  std::vector<Started> Launched() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return launched_;
  }

 private:
  mutable std::mutex mutex_;  // guards the members below
  std::vector<std::wstring> opened_;
  std::vector<Started> launched_;
  std::set<std::wstring> failing_;
  std::set<std::filesystem::path> failingPrograms_;
  Installed<os::IShellBackend> installed_{os::InstallShellBackend, this};
};

}  // namespace testsupport
