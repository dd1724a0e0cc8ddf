// The clock of the operating-system stand-in. Every wait and every time
// stamp of the program goes through it, so tests can replace it with a
// manual clock and run timed behaviour without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "os/seam.h"

namespace os {

using Milliseconds = std::chrono::milliseconds;

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary fixed start (a tick count).
  virtual std::int64_t NowMs() = 0;
  // Seconds since the Unix epoch, for wall-clock stamps.
  virtual std::int64_t UnixSeconds() = 0;
  // Milliseconds since the Unix epoch, for stamps finer than a second.
  virtual std::int64_t UnixMilliseconds() { return UnixSeconds() * 1000; }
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
IClock& GetClock();
// Installs a clock (not owned) and returns the one it replaces; nullptr puts
// the system clock back. The clock listeners hear of the change.
IClock* InstallClock(IClock* clock);

inline void Sleep(Milliseconds duration) { GetClock().Sleep(duration); }
inline bool SleepUnlessSignalled(Milliseconds duration, int fd) {
  return GetClock().SleepUnlessSignalled(duration, fd);
}

// Listeners told whenever the time in force jumps: a manual clock moved, or
// another clock was installed. They run on the thread that caused it, with no
// lock of the clock held, so a loop waiting for a deadline can look again.
// Returns a token for RemoveClockListener.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int token);
// Tells the listeners that the time of the clock in force jumped: for a
// clock that moves by itself rather than with real time (a manual clock).
void NotifyClockListeners();

}  // namespace os
