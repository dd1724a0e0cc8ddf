#include "os/device_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <utility>

namespace os {

namespace {

class UdevDeviceEvents final : public DeviceEventSource {
 public:
  UdevDeviceEvents(udev* context, udev_monitor* monitor, int wakeFd)
      : m_udev(context), m_monitor(monitor), m_wakeFd(wakeFd) {}
  ~UdevDeviceEvents() override {
    udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
    close(m_wakeFd);
  }

  bool WaitForEvents(std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
    if (poll(fds, 2, ms) <= 0) return false;
    if ((fds[1].revents & POLLIN) != 0) return false;
    bool any = false;
    // The monitor's socket is non-blocking: drain everything that waits.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
      udev_device_unref(device);
      any = true;
    }
    return any;
  }

  void Interrupt() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
  }

 private:
  udev* m_udev;
  udev_monitor* m_monitor;
  int m_wakeFd;
};

}  // namespace

std::unique_ptr<DeviceEventSource> OpenUdevDeviceEvents() {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr) {
    udev_unref(context);
    return nullptr;
  }
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0 || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", nullptr) < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (wakeFd >= 0) close(wakeFd);
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevDeviceEvents>(context, monitor, wakeFd);
}

bool DeviceMonitor::Start(std::unique_ptr<DeviceEventSource> source, std::function<void()> onDeviceChange,
                          std::chrono::milliseconds quietTime) {
  if (m_thread.joinable() || source == nullptr) return false;
  m_source = std::move(source);
  m_stop = false;
  m_thread = std::thread(&DeviceMonitor::Run, this, std::move(onDeviceChange), quietTime);
  return true;
}

void DeviceMonitor::Stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  m_source->Interrupt();
  m_thread.join();
  m_source.reset();
}

void DeviceMonitor::Run(std::function<void()> onDeviceChange, std::chrono::milliseconds quietTime) {
  while (!m_stop) {
    if (!m_source->WaitForEvents(std::chrono::milliseconds(-1))) continue;
    // The burst lasts while events keep coming within the quiet time.
    while (!m_stop && m_source->WaitForEvents(quietTime)) {
    }
    if (m_stop) break;
    if (onDeviceChange) onDeviceChange();
  }
}

}  // namespace os
