// The capture devices (microphones) of the PC, as the voice subsystem keeps
// them for the settings window's microphone list.
#pragma once

#include <string>

class CaptureDeviceList {
 public:
  CaptureDeviceList() = default;
  CaptureDeviceList(const CaptureDeviceList&) = delete;
  CaptureDeviceList& operator=(const CaptureDeviceList&) = delete;

  // Empties the list and fills it again with every active capture device,
  // then tells the settings window. Failures leave the list short or empty
  // and are not reported.
  void Enumerate();
  // Makes the capture device of that friendly name the system's default; no
  // effect when none has it.
  void SetDefaultByName(const std::wstring& friendlyName);
};

// The process-wide list, created on first use; never null.
CaptureDeviceList* GetCaptureDeviceList();
