// The vocabulary of the device layer: which device is linked and how it is
// spoken to, the devices the program knows, and the groups by which the USB
// presence scan recognises them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/device_report.h"

// Which device is linked, and so which frame style the senders use.
// CAppConfig::m_deviceFamily holds it; only the reader threads change it.
enum DeviceFamily : std::int32_t {
  FamilyReceiver = 2,          // a family-2 receiver has answered
  FamilyDisconnected = 5,      // nothing linked: the senders send nothing
  FamilyTeLinkReceiver = 10,   // the TeLink receiver is open
  FamilyTeLinkBluetooth = 11,  // the TeLink mouse is open over Bluetooth
};

// The two families that speak the TeLink frames.
constexpr bool IsTeLinkFamily(int family) { return family == FamilyTeLinkReceiver || family == FamilyTeLinkBluetooth; }

enum class DeviceOpener {
  kNone,            // known to the scan only
  kReceiverReader,  // chosen by [device] vid and pid
  kBluetoothReader,
};

// How the receiver reader reads a receiver it opens.
struct ReceiverLoop {
  ReceiverKind kind;        // the read loop
  std::size_t readLength;   // bytes asked of each read
  std::uint8_t presetId;    // byte 0 of the buffer before each read
  int pauseMs;              // after each pass, except as the loop says
};

struct SupportedDevice {
  std::uint16_t vendorId;
  std::uint16_t productId;
  DeviceOpener openedBy;
  // The HID collection it is opened on; release, interface and collection
  // are always "any".
  std::uint16_t usagePage;
  std::uint16_t usage;
  // The family while it is in use; nullopt when opening it leaves the family
  // as it is (the 8373 receiver) or it is never opened.
  std::optional<DeviceFamily> family;
  // The scan group that finds it; 0 when the scan never does (not a USB
  // device).
  int scanGroup;
  // Set exactly for the devices the receiver reader opens.
  std::optional<ReceiverLoop> receiverLoop = std::nullopt;
};

inline constexpr std::array<SupportedDevice, 13> kSupportedDevices = {{
    {0x3151, 0x50AB, DeviceOpener::kReceiverReader, 0xFF05, 0, FamilyReceiver, 2,
     ReceiverLoop{ReceiverKind::Family2, 64, 0x0D, 6}},
    {0x12D1, 0x3A06, DeviceOpener::kReceiverReader, 0xFF05, 0, FamilyReceiver, 1,
     ReceiverLoop{ReceiverKind::Family2, 64, 0x0D, 6}},
    {0x3151, 0x20AB, DeviceOpener::kReceiverReader, 0xFF05, 0, FamilyReceiver, 2,
     ReceiverLoop{ReceiverKind::Family2, 64, 0x0D, 6}},
    {0x248A, 0x60AB, DeviceOpener::kReceiverReader, 0xFF91, 0, FamilyTeLinkReceiver, 5,
     ReceiverLoop{ReceiverKind::TeLink, 128, 0x0C, 20}},
    {0x248A, 0x61AB, DeviceOpener::kBluetoothReader, 0xFF91, 0, FamilyTeLinkBluetooth, 0},
    {0x248A, 0x8373, DeviceOpener::kReceiverReader, 0x0001, 0x003A, std::nullopt, 9,
     ReceiverLoop{ReceiverKind::Receiver8373, 64, 0x0D, 6}},
    {0x3151, 0x30AB, DeviceOpener::kNone, 0, 0, std::nullopt, 1},
    {0x3151, 0x10AB, DeviceOpener::kNone, 0, 0, std::nullopt, 3},
    {0x3151, 0x12AB, DeviceOpener::kNone, 0, 0, std::nullopt, 4},
    {0x25A7, 0x1043, DeviceOpener::kNone, 0, 0, std::nullopt, 6},
    {0x25A7, 0x1047, DeviceOpener::kNone, 0, 0, std::nullopt, 7},
    {0x10D6, 0xB00B, DeviceOpener::kNone, 0, 0, std::nullopt, 8},
    {0x10D6, 0xB010, DeviceOpener::kNone, 0, 0, std::nullopt, 8},
}};

// What the presence scan does, beyond recording the ids and the MAC address,
// when a device of the group is found.
struct ScanGroup {
  int number;
  bool setsAppKey;               // before the ids
  bool skippedOverBluetooth;     // passed over while the Bluetooth mouse is the device
  bool refreshesCaptureDevices;  // after the ids: the receiver brings a microphone
  bool fillsEmptySerial;         // after the ids: [device] sn from the MAC when empty
  bool fetchesCommonCommands;    // last, on the calling thread
};

inline constexpr std::array<ScanGroup, 9> kScanGroups = {{
    {1, false, false, true, false, false},
    {2, false, false, false, false, false},
    {3, false, false, false, false, false},
    {4, false, false, false, false, false},
    {5, false, true, false, false, false},
    {6, true, false, false, false, false},
    {7, true, false, false, false, false},
    {8, true, false, false, true, true},
    {9, true, false, false, false, false},
}};

static_assert(64 <= kReportBufferSize && 128 <= kReportBufferSize, "a receiver read fits the read buffer");

// The one device the Bluetooth reader opens.
constexpr const SupportedDevice& BluetoothMouseDevice() {
  for (const SupportedDevice& device : kSupportedDevices) {
    if (device.openedBy == DeviceOpener::kBluetoothReader) return device;
  }
  throw "no Bluetooth mouse in the table";  // a compile-time error where it is used
}

// The known device with these ids; null when there is none.
const SupportedDevice* FindSupportedDevice(std::uint16_t vendorId, std::uint16_t productId);
// The receiver the settings name: the device the receiver reader opens whose
// ids, as four upper-case hexadecimal digits each, equal [device] vid and pid
// exactly (case included); null when there is none.
const SupportedDevice* FindReceiverBySettings(std::wstring_view vid, std::wstring_view pid);
// The scan group of that number; null when there is none.
const ScanGroup* FindScanGroup(int number);
