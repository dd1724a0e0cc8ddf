// A clock for tests that moves only when told, installed through
// os::InstallClock.
#pragma once

#include <cstdint>
#include <mutex>

#include "os/clock.h"

namespace testsupport {

// A clock that moves only when told. Sleep advances it by the duration at
// once, so code that waits finishes immediately with the right time seen.
class ManualClock final : public os::IClock {
 public:
  explicit ManualClock(std::int64_t startMs = 0, std::int64_t startUnixSeconds = 1'700'000'000);
  std::int64_t NowMs() override;
  std::int64_t UnixSeconds() override;
  std::int64_t UnixMilliseconds() override;
  void Sleep(os::Milliseconds duration) override;
  void Advance(os::Milliseconds duration);

 private:
  std::mutex mutex_;  // guards nowMs_, unixBaseSeconds_
  std::int64_t nowMs_;
  std::int64_t startMs_;
  std::int64_t unixBaseSeconds_;
};

}  // namespace testsupport
