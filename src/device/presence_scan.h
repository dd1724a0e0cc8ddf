// What the USB presence scan (CAppConfig::DetectUsbDevice) asks of the
// subsystems above the device link when a receiver's scan group says so: the
// capture-device list (voice) and the server's common commands (commands).
// Start-up installs the program's implementation before the scan thread
// starts; until then both are skipped.
#pragma once

class IPresenceScanNeighbours {
 public:
  virtual ~IPresenceScanNeighbours() = default;
  virtual void RefreshCaptureDevices() = 0;
  // Blocks the scanning thread for the request.
  virtual void FetchCommonCommands() = 0;
};

IPresenceScanNeighbours& GetPresenceScanNeighbours();
IPresenceScanNeighbours* InstallPresenceScanNeighbours(IPresenceScanNeighbours* neighbours);
