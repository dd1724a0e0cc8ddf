// One PulseAudio client connection on a main loop of its own, driven only by
// the thread that made it; every wait for the server has a deadline. Shared
// by the capture and playback backends.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <string>

namespace os::pulse {

using SteadyClock = std::chrono::steady_clock;
// A server that does not answer within this is treated as absent.
constexpr auto kServerDeadline = std::chrono::seconds(3);
constexpr int kIterationMicroseconds = 20000;  // bounds each wait for the server

class PulseConnection {
 public:
  PulseConnection() : loop_(pa_mainloop_new()) {}
  ~PulseConnection() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  bool Connect(const std::string& server) {
    if (loop_ == nullptr) return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Talvex");
    if (context_ == nullptr) return false;
    if (pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) <
        0) {
      return false;
    }
    const auto deadline = SteadyClock::now() + kServerDeadline;
    RunUntil([this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
                             pa_context_get_state(context_) == PA_CONTEXT_READY; },
             deadline);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  // Drives the loop until done() or the deadline; false on the deadline.
  bool RunUntil(const std::function<bool()>& done, SteadyClock::time_point deadline) {
    while (!done()) {
      if (SteadyClock::now() >= deadline) return false;
      if (pa_mainloop_prepare(loop_, kIterationMicroseconds) < 0) return false;
      if (pa_mainloop_poll(loop_) < 0) return false;
      if (pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  // Waits for an operation; an operation past the deadline is cancelled.
  bool Finish(pa_operation* operation) {
    if (operation == nullptr) return false;
    const bool done = RunUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                               SteadyClock::now() + kServerDeadline);
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
  }

  pa_context* context() const { return context_; }

 private:
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace os::pulse
