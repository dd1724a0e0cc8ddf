#include "os/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace os {
namespace {

class SystemClock final : public Clock {
 public:
  std::int64_t NowMs() override {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<Milliseconds>(sinceStart).count();
  }
  std::int64_t UnixSeconds() override {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
  }
  void Sleep(Milliseconds duration) override {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
  }
  bool SleepUnlessSignalled(Milliseconds duration, int fd) override {
    if (fd < 0) {
      Sleep(duration);
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + duration;
    pollfd wait{fd, POLLIN, 0};
    for (;;) {
      const auto left = std::chrono::ceil<Milliseconds>(end - std::chrono::steady_clock::now());
      const int ready = ::poll(&wait, 1, static_cast<int>(std::max<Milliseconds::rep>(0, left.count())));
      if (ready > 0) return true;
      if (ready == 0 || errno != EINTR) return false;
    }
  }
};

// Never destroyed: threads still running at exit may ask for the time.
SystemClock& TheSystemClock() {
  static SystemClock* clock = new SystemClock;
  return *clock;
}

std::atomic<Clock*> g_installedClock{nullptr};

struct ClockListeners {
  std::mutex mutex;  // guards nextToken, byToken
  int nextToken = 1;
  std::map<int, std::shared_ptr<const std::function<void()>>> byToken;
};

// Never destroyed, like the system clock.
ClockListeners& TheListeners() {
  static ClockListeners* listeners = new ClockListeners;
  return *listeners;
}

// Calls the listeners outside their lock: a listener may take locks of its own.
void NotifyClockListeners() {
  std::vector<std::shared_ptr<const std::function<void()>>> toCall;
  {
    ClockListeners& listeners = TheListeners();
    std::lock_guard<std::mutex> lock(listeners.mutex);
    for (const auto& entry : listeners.byToken) toCall.push_back(entry.second);
  }
  for (const auto& listener : toCall) (*listener)();
}

}  // namespace

int AddClockListener(std::function<void()> listener) {
  ClockListeners& listeners = TheListeners();
  std::lock_guard<std::mutex> lock(listeners.mutex);
  const int token = listeners.nextToken++;
  listeners.byToken[token] = std::make_shared<const std::function<void()>>(std::move(listener));
  return token;
}

void RemoveClockListener(int token) {
  ClockListeners& listeners = TheListeners();
  std::lock_guard<std::mutex> lock(listeners.mutex);
  listeners.byToken.erase(token);
}

Clock& GetClock() {
  Clock* installed = g_installedClock.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : TheSystemClock();
}

void SetClock(Clock* clock) {
  g_installedClock.store(clock, std::memory_order_release);
  NotifyClockListeners();
}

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

void ManualClock::Sleep(Milliseconds duration) { Advance(duration); }

// Time never runs backwards: a negative step is ignored.
void ManualClock::Advance(Milliseconds duration) {
  if (duration.count() <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nowMs_ += duration.count();
  }
  NotifyClockListeners();
}

}  // namespace os
