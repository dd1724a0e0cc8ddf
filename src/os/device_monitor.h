// Notices of devices arriving and leaving (USB and HID raw devices), the
// stand-in of the system's device-change broadcast.
//
// One plug-in gives a burst of kernel events (the USB device, its
// interfaces, each HID collection), so the monitor merges every burst into
// one notice: it calls back once the events have been quiet for the quiet
// time. The callback runs on the monitor's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace os {

// Where device events come from: udev in the program, a scripted source in
// tests.
class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  // Waits up to timeout (forever when negative) for events and consumes all
  // that are waiting; true when at least one came. Returns early, false, once
  // Interrupt was called.
  virtual bool WaitForEvents(std::chrono::milliseconds timeout) = 0;
  // Wakes WaitForEvents for good; callable from any thread.
  virtual void Interrupt() = 0;
};

// The udev monitor of the "usb" and "hidraw" subsystems; null when udev
// cannot be reached (no udev in the container, for one).
std::unique_ptr<DeviceEventSource> OpenUdevDeviceEvents();

class DeviceMonitor {
 public:
  DeviceMonitor() = default;
  ~DeviceMonitor() { Stop(); }
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // Starts watching source on a new thread; false when already running or
  // source is null.
  bool Start(std::unique_ptr<DeviceEventSource> source, std::function<void()> onDeviceChange,
             std::chrono::milliseconds quietTime = std::chrono::milliseconds(300));
  // Ends the thread; a burst not yet reported is dropped. Safe to repeat.
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }

 private:
  void Run(std::function<void()> onDeviceChange, std::chrono::milliseconds quietTime);

  std::unique_ptr<DeviceEventSource> m_source;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace os
