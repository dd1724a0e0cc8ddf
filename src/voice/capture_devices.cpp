#include "voice/capture_devices.h"

#include "messages/window_messages.h"
#include "os/audio_capture.h"
#include "os/window_system.h"

void CaptureDeviceList::Enumerate() {
  // Asked outside the lock: the audio server may take a moment to answer.
  const std::vector<os::CaptureEndpoint> endpoints = os::GetAudioCapture().ActiveEndpoints();
  bool empty = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.clear();
    for (const os::CaptureEndpoint& endpoint : endpoints) {
      if (endpoint.id.empty() || endpoint.friendlyName.empty()) continue;  // unreadable: left out
      m_devices.push_back({endpoint.id, endpoint.friendlyName});
    }
    empty = m_devices.empty();
  }
  if (empty) return;
  if (const os::WindowHandle settings = FindSettingsWindow()) {
    os::PostMessageW(settings, UM_SET_CAPTURE_DEVICES, 0, 0);
  }
}

void CaptureDeviceList::SetDefaultByName(const std::wstring& friendlyName) {
  std::vector<std::wstring> ids;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CaptureDevice& device : m_devices) {
      if (device.friendlyName == friendlyName) ids.push_back(device.id);
    }
  }
  for (const std::wstring& id : ids) SetDefaultEndpoint(id);
}

std::vector<CaptureDevice> CaptureDeviceList::Devices() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_devices;
}

CaptureDeviceList* GetCaptureDeviceList() {
  // Never freed: the settings window and the scan may use it until exit.
  static CaptureDeviceList* const list = new CaptureDeviceList();
  return list;
}

int SetDefaultEndpoint(const std::wstring& endpointId) {
  // The system's two policy interfaces (one for version 6.1, one for every
  // later version) are one operation of the capture layer here.
  return os::GetAudioCapture().SetDefaultEndpoint(endpointId);
}
