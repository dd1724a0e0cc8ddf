#include "device/supported_devices.h"

const SupportedDevice* FindSupportedDevice(std::uint16_t vendorId, std::uint16_t productId) {
  for (const SupportedDevice& device : kSupportedDevices) {
    if (device.vendorId == vendorId && device.productId == productId) return &device;
  }
  return nullptr;
}

const ScanGroup* FindScanGroup(int number) {
  for (const ScanGroup& group : kScanGroups) {
    if (group.number == number) return &group;
  }
  return nullptr;
}
