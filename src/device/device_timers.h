// The starters and stoppers of the main window's device poll timers, as the
// device readers and the reply handlers call them. Each finds the main window
// by its class and starts (or restarts) or stops one window timer; any thread
// may call them. The timers' procedures run on the main window's thread.
#pragma once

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
