#include "support/manual_clock.h"

namespace testsupport {

ManualClock::ManualClock(std::int64_t startMs, std::int64_t startUnixSeconds)
    : nowMs_(startMs), startMs_(startMs), unixBaseSeconds_(startUnixSeconds) {}

std::int64_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nowMs_;
}

std::int64_t ManualClock::UnixSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return unixBaseSeconds_ + (nowMs_ - startMs_) / 1000;
}

std::int64_t ManualClock::UnixMilliseconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return unixBaseSeconds_ * 1000 + (nowMs_ - startMs_);
}

void ManualClock::Sleep(os::Milliseconds duration) { Advance(duration); }

// Time never runs backwards: a negative step is ignored.
void ManualClock::Advance(os::Milliseconds duration) {
  if (duration.count() <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nowMs_ += duration.count();
  }
  os::NotifyClockListeners();
}

}  // namespace testsupport
