// The USB presence scan: finds the first known receiver among the present
// devices and records its ids and the PC's MAC address, so the receiver
// reader knows which receiver to open.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/api_app_key.h"
#include "device/presence_scan.h"
#include "device/supported_devices.h"
#include "os/device_tree.h"
#include "os/seam.h"

namespace {

// "VID_xxxx": the marker, its separator and four digits.
constexpr std::size_t kIdFieldChars = 8;
constexpr std::size_t kIdDigits = 4;

struct UsbIds {
  std::wstring vendorText;   // four hexadecimal digits, upper case
  std::wstring productText;
  std::uint16_t vendorId;
  std::uint16_t productId;
};

std::wstring ToUpperAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

std::optional<std::uint16_t> ParseHexDigits(std::wstring_view digits) {
  std::uint16_t value = 0;
  for (const wchar_t c : digits) {
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    if (digit < 0) return std::nullopt;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

// The last four of the eight characters that start at the first marker; an
// id that ends sooner has no such field.
std::optional<std::wstring> IdFieldAfter(const std::wstring& id, std::wstring_view marker) {
  const std::size_t at = id.find(marker);
  if (at == std::wstring::npos || id.size() - at < kIdFieldChars) return std::nullopt;
  return id.substr(at + kIdFieldChars - kIdDigits, kIdDigits);
}

// The vendor and product ids of an upper-case instance id of a USB node;
// nullopt when it is no USB node or its fields are not hexadecimal.
std::optional<UsbIds> ParseUsbInstanceId(const std::wstring& upperId) {
  if (upperId.compare(0, 3, L"USB") != 0) return std::nullopt;
  const std::optional<std::wstring> vendorText = IdFieldAfter(upperId, L"VID");
  const std::optional<std::wstring> productText = IdFieldAfter(upperId, L"PID");
  if (!vendorText || !productText) return std::nullopt;
  const std::optional<std::uint16_t> vendorId = ParseHexDigits(*vendorText);
  const std::optional<std::uint16_t> productId = ParseHexDigits(*productText);
  if (!vendorId || !productId) return std::nullopt;
  return UsbIds{*vendorText, *productText, *vendorId, *productId};
}

// The scan group that claims the ids now; null when none does.
const ScanGroup* MatchScanGroup(const UsbIds& ids, int deviceFamily) {
  const SupportedDevice* device = FindSupportedDevice(ids.vendorId, ids.productId);
  if (device == nullptr || device->scanGroup == 0) return nullptr;
  const ScanGroup* group = FindScanGroup(device->scanGroup);
  if (group == nullptr) return nullptr;
  // The TeLink receiver is left alone while its mouse is linked over Bluetooth.
  if (group->skippedOverBluetooth && deviceFamily == FamilyTeLinkBluetooth) return nullptr;
  return group;
}

// Product id, then vendor id, into the members and the settings; then the
// MAC address. Returns the MAC text.
std::wstring RecordIds(CAppConfig& config, const UsbIds& ids) {
  config.m_detectedPid.Set(ids.productText);
  config.m_detectedVid.Set(ids.vendorText);
  config.SetPid(ids.productText);
  config.SetVid(ids.vendorText);
  std::wstring mac = GetMacAddress();
  config.m_macAddress.Set(mac);
  return mac;
}

void ApplyScanGroup(CAppConfig& config, const ScanGroup& group, const UsbIds& ids,
                    const std::string& customIniPathA) {
  if (group.setsAppKey) config.m_serverAppKey.Set(ReadApiAppKey(customIniPathA));
  const std::wstring mac = RecordIds(config, ids);
  if (group.refreshesCaptureDevices) GetPresenceScanNeighbours().RefreshCaptureDevices();
  if (group.fillsEmptySerial && config.GetSn().empty()) config.SetSn(mac);
  if (group.fetchesCommonCommands) GetPresenceScanNeighbours().FetchCommonCommands();
}

}  // namespace

bool CAppConfig::DetectUsbDevice() {
  const std::optional<std::vector<os::PresentDevice>> devices = os::ListPresentDevices();
  // A list the platform cannot give counts as "found", on purpose: a failed
  // listing must not make a linked receiver look unplugged.
  if (!devices) return true;
  for (const os::PresentDevice& device : *devices) {
    // One node without a readable id says nothing of the others, so it is
    // passed over rather than ending the scan.
    if (!device.instanceId) continue;
    const std::optional<UsbIds> ids = ParseUsbInstanceId(ToUpperAscii(*device.instanceId));
    if (!ids) continue;
    const ScanGroup* group = MatchScanGroup(*ids, m_deviceFamily.load());
    if (group == nullptr) continue;
    ApplyScanGroup(*this, *group, *ids, m_customIniPathA);
    return true;
  }
  return false;
}

namespace {

class NoPresenceScanNeighbours final : public IPresenceScanNeighbours {
 public:
  void RefreshCaptureDevices() override {}
  void FetchCommonCommands() override {}
};

IPresenceScanNeighbours& DefaultPresenceScanNeighbours() {
  static NoPresenceScanNeighbours none;
  return none;
}

os::Seam<IPresenceScanNeighbours> g_presenceScanNeighbours(DefaultPresenceScanNeighbours);

}  // namespace

IPresenceScanNeighbours& GetPresenceScanNeighbours() { return g_presenceScanNeighbours.Get(); }
IPresenceScanNeighbours* InstallPresenceScanNeighbours(IPresenceScanNeighbours* neighbours) {
  return g_presenceScanNeighbours.Install(neighbours);
}
