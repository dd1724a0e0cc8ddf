// Not yet built: the device poll timers. Until they come, starting or
// stopping one does nothing.
#include "device/device_timers.h"

void StartDeviceTimer1(int) {}
void StopDeviceTimer1() {}
void StartDeviceTimer110(int) {}
void StartDeviceTimer130(int) {}
void StartDeviceTimer300(int) {}
void StartDeviceTimer500(int) {}
void StopDeviceTimer500() {}
