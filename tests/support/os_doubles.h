// Small twins of the system layer that several tests share: a window that
// records the program's messages sent to its class, and a network state
// fixed at construction.
#pragma once

#include <vector>

#include "os/network_state.h"
#include "os/window_system.h"

namespace testsupport {

// A top-level window of the given class on the test thread that keeps the
// codes of the program's own messages (WM_USER and above) it receives.
class RecordingWindow {
 public:
  explicit RecordingWindow(const wchar_t* className) {
    os::WindowCreateParams params;
    params.className = className;
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam, os::Lparam) -> os::Lresult {
      if (message >= os::WM_USER) messages_.push_back(message);
      return 0;
    };
    window_ = os::CreateWindowW(params);
  }
  ~RecordingWindow() { os::DestroyWindow(window_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  // Everything posted so far, handled now.
  std::vector<unsigned> Messages() {
    os::RunUntilIdle();
    return messages_;
  }

 private:
  os::WindowHandle window_ = nullptr;
  std::vector<unsigned> messages_;
};

// Answers IsConnected with the value it was built with.
class ForcedNetworkState final : public os::INetworkState {
 public:
  explicit ForcedNetworkState(bool connected) : connected_(connected) {}
  bool IsConnected() override { return connected_; }

 private:
  bool connected_;
};

}  // namespace testsupport
