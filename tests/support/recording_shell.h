// The shell's twin for tests: records every target and opens nothing. It
// installs itself while it lives and puts back what was in force before.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "os/shell.h"
#include "support/installed.h"

namespace testsupport {

class RecordingShellBackend final : public os::IShellBackend {
 public:
  RecordingShellBackend() = default;
  RecordingShellBackend(const RecordingShellBackend&) = delete;
  RecordingShellBackend& operator=(const RecordingShellBackend&) = delete;

  bool Open(const std::wstring& target) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(target);
    return true;
  }
  // The targets in the order they were opened, as the caller gave them.
  std::vector<std::wstring> Opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;  // guards opened_
  std::vector<std::wstring> opened_;
  Installed<os::IShellBackend> installed_{os::InstallShellBackend, this};
};

}  // namespace testsupport
