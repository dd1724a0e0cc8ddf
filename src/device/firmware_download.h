// The firmware check of a device that has become ready.
#pragma once

// Starts the mouse and then the receiver firmware download on threads of
// their own and returns at once.
void StartFirmwareDownload();

// The download behind StartFirmwareDownload: the server's by default; tests
// of the device timers install a counting twin.
class IFirmwareDownload {
 public:
  virtual ~IFirmwareDownload() = default;
  virtual void StartFirmwareDownload() = 0;
};

IFirmwareDownload& GetFirmwareDownload();
IFirmwareDownload* InstallFirmwareDownload(IFirmwareDownload* download);
