// Not yet built: the capture-device list. Until it comes, the list stays
// empty and the system's default microphone is never changed.
#include "voice/capture_devices.h"

void CaptureDeviceList::Enumerate() {}
void CaptureDeviceList::SetDefaultByName(const std::wstring&) {}

CaptureDeviceList* GetCaptureDeviceList() {
  // Never freed: the settings window and the scan may use it until exit.
  static CaptureDeviceList* const list = new CaptureDeviceList();
  return list;
}
