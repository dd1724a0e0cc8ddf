#include "os/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/thread_annotations.h"

namespace os {
namespace {

class SystemClock final : public IClock {
 public:
  std::int64_t NowMs() override {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<Milliseconds>(sinceStart).count();
  }
  std::int64_t UnixSeconds() override {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
  }
  std::int64_t UnixMilliseconds() override {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<Milliseconds>(sinceEpoch).count();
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
IClock& TheSystemClock() {
  static SystemClock* clock = new SystemClock;
  return *clock;
}

Seam<IClock> g_clock{TheSystemClock};

struct ClockListeners {
  Mutex mutex;
  int nextToken GUARDED_BY(mutex) = 1;
  std::map<int, std::shared_ptr<const std::function<void()>>> byToken GUARDED_BY(mutex);
};

// Never destroyed, like the system clock.
ClockListeners& TheListeners() {
  static ClockListeners* listeners = new ClockListeners;
  return *listeners;
}

}  // namespace

int AddClockListener(std::function<void()> listener) {
  ClockListeners& listeners = TheListeners();
  MutexLock lock(listeners.mutex);
  const int token = listeners.nextToken++;
  listeners.byToken[token] = std::make_shared<const std::function<void()>>(std::move(listener));
  return token;
}

void RemoveClockListener(int token) {
  ClockListeners& listeners = TheListeners();
  MutexLock lock(listeners.mutex);
  listeners.byToken.erase(token);
}

// Calls the listeners outside their lock: a listener may take locks of its own.
void NotifyClockListeners() {
  std::vector<std::shared_ptr<const std::function<void()>>> toCall;
  {
    ClockListeners& listeners = TheListeners();
    MutexLock lock(listeners.mutex);
    for (const auto& entry : listeners.byToken) toCall.push_back(entry.second);
  }
  for (const auto& listener : toCall) (*listener)();
}

IClock& GetClock() { return g_clock.Get(); }

IClock* InstallClock(IClock* clock) {
  IClock* previous = g_clock.Install(clock);
  NotifyClockListeners();
  return previous;
}

}  // namespace os
