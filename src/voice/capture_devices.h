// The capture devices (microphones) of the PC, as the voice subsystem keeps
// them for the settings window's microphone list and for making the mouse's
// own microphone the system's default.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct CaptureDevice {
  std::wstring id;            // the capture layer's endpoint id
  std::wstring friendlyName;  // what the settings window shows
};

class CaptureDeviceList {
 public:
  CaptureDeviceList() = default;
  CaptureDeviceList(const CaptureDeviceList&) = delete;
  CaptureDeviceList& operator=(const CaptureDeviceList&) = delete;

  // Empties the list and fills it again with every active capture device,
  // then tells the settings window (not when the list is empty). Failures
  // leave the list short or empty and are not reported.
  void Enumerate();
  // Makes every listed device with exactly this friendly name (case
  // counts) the system's default, in list order; no effect when none has it.
  void SetDefaultByName(const std::wstring& friendlyName);
  // A copy of the list, in the system's order.
  std::vector<CaptureDevice> Devices() const;

 private:
  mutable std::mutex m_mutex;  // guards m_devices
  std::vector<CaptureDevice> m_devices;
};

// The process-wide list, created on first use; never null.
CaptureDeviceList* GetCaptureDeviceList();

// Makes the endpoint the default capture device for the console role;
// returns 0 or the capture layer's error code.
int SetDefaultEndpoint(const std::wstring& endpointId);
