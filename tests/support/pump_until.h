// Runs the calling thread's window queue until a condition holds: the wait of
// tests whose outcome arrives as messages to windows of their own thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "os/window_system.h"

namespace testsupport {

// Pumps this thread's queue, then asks done, every millisecond until done
// holds (true) or timeout has passed (false).
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    os::RunUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
