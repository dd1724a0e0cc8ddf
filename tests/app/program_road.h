// What the road tests of the whole program share: the process's one
// simulated bus, the program's entry run on the main thread while a scenario
// drives it, and a family-2 receiver plugged in and made ready.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/program.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"

namespace road {

using namespace std::chrono_literals;

inline constexpr auto kWait = 10s;
// The command the device-ready handling sends first (the program is in front).
inline constexpr std::uint8_t kForegroundCommand = 0x67;

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
  return testsupport::WaitUntil(done, limit, 5ms);
}

// Whether the device was sent the command, in either frame style, since it
// appeared or its writes were last cleared.
inline bool WasSent(const testsupport::SimulatedDevice& device, std::uint8_t command) {
  for (const std::vector<std::uint8_t>& frame : device.Frames()) {
    if (frame.size() > 4 && frame[0] == 0x0D && frame[1] == 0xA5 && frame[4] == command) return true;
    if (frame.size() > 3 && frame[0] == 0x0C && frame[1] == 'M' && frame[3] == command) return true;
  }
  return false;
}

// The one bus of the process. It is never freed: the Bluetooth reader may
// still be between two probes when a test ends.
inline testsupport::SimulatedHidBus& Bus() {
  static testsupport::SimulatedHidBus* const bus = new testsupport::SimulatedHidBus();
  return *bus;
}

// Runs the program's entry on this thread, the process's main thread as in
// the program, while scenario runs on another once the main and settings
// windows are up; then ends (what was left open first ends in cleanup).
inline void RunProgram(const std::function<void()>& scenario, const std::function<void()>& cleanup) {
  std::thread driver([&] {
    if (WaitUntil([] { return FindMainWindow() != nullptr && FindSettingsWindow() != nullptr; })) {
      scenario();
    } else {
      ADD_FAILURE() << "the main window did not come up";
    }
    cleanup();
    RequestShutdown();
  });
  char name[] = "talvex";
  char* argv[] = {name, nullptr};
  const int exitCode = wWinMain(1, argv);
  driver.join();
  EXPECT_EQ(exitCode, 0);
}

// A family-2 receiver of mouse type 50 appears; returns once it is
// identified, its key configuration has loaded and the device-ready handling
// has run, with its writes cleared.
inline testsupport::SimulatedDevice& PlugInFamily2Receiver() {
  testsupport::SimulatedDevice& device = Bus().AddFamily2Receiver();
  device.Vanish();
  device.Configure([](testsupport::SimulatedDeviceState& s) { s.mouseType = 50; });
  device.ComeBack();
  const auto receiverOpen = [] { return CAppConfig::Instance()->m_hidReceiver.IsOpen(); };
  EXPECT_TRUE(WaitUntil([&] { return receiverOpen() || !IsReceiverReaderRunning(); }));
  if (!receiverOpen()) os::PostMessageW(FindMainWindow(), os::WM_DEVICECHANGE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return CModelConfig::Instance()->HasKeys() && WasSent(device, kForegroundCommand); },
                        30s));
  EXPECT_TRUE(os::WaitForThreadToHandlePosts(os::GetWindowThread(FindMainWindow()), kWait));
  device.ClearWrites();
  return device;
}

}  // namespace road
