// The clock of the operating-system stand-in. Every wait and every time
// stamp of the program goes through it, so tests can replace it with a
// manual clock and run timed behaviour without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace os {

using Milliseconds = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start (a tick count).
  virtual std::int64_t NowMs() = 0;
  // Seconds since the Unix epoch, for wall-clock stamps.
  virtual std::int64_t UnixSeconds() = 0;
  virtual void Sleep(Milliseconds duration) = 0;
  // Sleeps as Sleep does, but returns early, true, once the descriptor fd
  // (an event descriptor; -1 for none) is readable. A clock whose time is
  // not real time just sleeps its time and returns false.
  virtual bool SleepUnlessSignalled(Milliseconds duration, int fd) {
    (void)fd;
    Sleep(duration);
    return false;
  }
};

// The clock in force: the system clock unless a test installed another.
Clock& GetClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

inline void Sleep(Milliseconds duration) { GetClock().Sleep(duration); }
inline bool SleepUnlessSignalled(Milliseconds duration, int fd) {
  return GetClock().SleepUnlessSignalled(duration, fd);
}

// Listeners told whenever the time in force jumps: a ManualClock moved, or
// another clock was installed. They run on the thread that caused it, with no
// lock of the clock held, so a loop waiting for a deadline can look again.
// Returns a token for RemoveClockListener.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int token);

// A clock that moves only when told. Sleep advances it by the duration at
// once, so code that waits finishes immediately with the right time seen.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t startMs = 0, std::int64_t startUnixSeconds = 1'700'000'000);
  std::int64_t NowMs() override;
  std::int64_t UnixSeconds() override;
  void Sleep(Milliseconds duration) override;
  void Advance(Milliseconds duration);

 private:
  std::mutex mutex_;  // guards nowMs_, unixBaseSeconds_
  std::int64_t nowMs_;
  std::int64_t startMs_;
  std::int64_t unixBaseSeconds_;
};

}  // namespace os
