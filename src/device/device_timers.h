// The starters and stoppers of the main window's device poll timers, as the
// device readers and the reply handlers call them. Each finds the main window
// by its class and starts (or restarts) or stops one window timer; any thread
// may call them. The timers' procedures run on the main window's thread.
#pragma once

#include <cstdint>

#include "os/seam.h"
#include "os/window_system.h"

// Timer 1, the link monitor (5000 ms).
void StartDeviceTimer1(int periodMs);
void StopDeviceTimer1();
// Timer 110, the device-ready wait of the receivers (1000 ms).
void StartDeviceTimer110(int periodMs);
void StopDeviceTimer110();
// Timer 130, the information refresh (180000 ms); nothing stops it.
void StartDeviceTimer130(int periodMs);
// Timer 300, the device-ready wait of the TeLink families (1000 ms).
void StartDeviceTimer300(int periodMs);
void StopDeviceTimer300();
// Timer 500, the TeLink information poll (1000 ms).
void StartDeviceTimer500(int periodMs);
void StopDeviceTimer500();

// The timers' procedures (each acts only on ticks of its own id): the link
// check, the receivers' device-ready wait, the TeLink families' device-ready
// wait, the TeLink information poll and the information refresh.
void LinkMonitorTimerProc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);
void DeviceTimer110Proc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);
void DeviceTimer300Proc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);
void DeviceTimer500Proc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);
void MouseInfoRefreshTimerProc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);

// The chat page's reload on the TeLink families' device-ready path, which
// the shell's window manager does; the shell installs it at start-up, and
// until then the reload does nothing.
class IChatPageReloader {
 public:
  virtual ~IChatPageReloader() = default;
  virtual void ReloadChatPage() = 0;
};

IChatPageReloader& GetChatPageReloader();
IChatPageReloader* InstallChatPageReloader(IChatPageReloader* reloader);

// The timers behind the functions above: the main window's by default; tests
// install a recording twin.
class IDeviceTimers {
 public:
  virtual ~IDeviceTimers() = default;
  virtual void StartDeviceTimer1(int periodMs) = 0;
  virtual void StopDeviceTimer1() = 0;
  virtual void StartDeviceTimer110(int periodMs) = 0;
  virtual void StopDeviceTimer110() = 0;
  virtual void StartDeviceTimer130(int periodMs) = 0;
  virtual void StartDeviceTimer300(int periodMs) = 0;
  virtual void StopDeviceTimer300() = 0;
  virtual void StartDeviceTimer500(int periodMs) = 0;
  virtual void StopDeviceTimer500() = 0;
};

IDeviceTimers& GetDeviceTimers();
IDeviceTimers* InstallDeviceTimers(IDeviceTimers* timers);
