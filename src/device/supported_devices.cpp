#include "device/supported_devices.h"

const SupportedDevice* FindSupportedDevice(std::uint16_t vendorId, std::uint16_t productId) {
  for (const SupportedDevice& device : kSupportedDevices) {
    if (device.vendorId == vendorId && device.productId == productId) return &device;
  }
  return nullptr;
}

namespace {

// The id as the settings write it: four upper-case hexadecimal digits.
bool IsSettingsId(std::wstring_view text, std::uint16_t id) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  if (text.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (text[i] != kDigits[(id >> (12 - 4 * i)) & 0xF]) return false;
  }
  return true;
}

}  // namespace

const SupportedDevice* FindReceiverBySettings(std::wstring_view vid, std::wstring_view pid) {
  for (const SupportedDevice& device : kSupportedDevices) {
    if (device.receiverLoop && IsSettingsId(vid, device.vendorId) && IsSettingsId(pid, device.productId)) {
      return &device;
    }
  }
  return nullptr;
}

const ScanGroup* FindScanGroup(int number) {
  for (const ScanGroup& group : kScanGroups) {
    if (group.number == number) return &group;
  }
  return nullptr;
}
