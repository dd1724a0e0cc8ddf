// Feeds arbitrary attribute texts of the USB device tree (idVendor,
// idProduct, serial and the folder name, as sysfs and udev give them) to the
// builder of the instance ids, and arbitrary report descriptors and HID
// paths to their readers, and checks what must hold: an id keeps the
// system's form with a serial that cannot break it, and the readers stay
// inside what they were given.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/hid_backend.h"
#include "device/hid_transport.h"
#include "fuzz_input.h"
#include "os/device_tree.h"

using fuzzing::Check;

namespace {

void CheckAttributeLine(std::string_view bytes) {
  const std::string line = os::AttributeLine(bytes);
  Check(line.size() <= bytes.size() && line.find('\n') == std::string::npos);
  Check(bytes.substr(0, line.size()) == line);
  Check(line.empty() || (line.back() != ' ' && line.back() != '\t' && line.back() != '\r'));
}

void CheckInstanceId(std::string_view vendor, std::string_view product, std::optional<std::string_view> serial,
                     std::string_view folder) {
  const std::optional<std::wstring> id = os::InstanceIdFromAttributes(vendor, product, serial, folder);
  if (!id) return;
  const std::wstring prefix = L"USB\\VID_" + std::wstring(vendor.begin(), vendor.end()) + L"&PID_" +
                              std::wstring(product.begin(), product.end()) + L"\\";
  Check(id->starts_with(prefix));
  const std::wstring rest = id->substr(prefix.size());
  // The rest is the serial when it cannot break the id's form, else the folder name, whole.
  const auto usable = [](std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (char c : text) {
      if (c <= ' ' || c > '~' || c == '\\') return false;
    }
    return true;
  };
  const std::string_view expected = serial && usable(*serial) ? *serial : folder;
  Check(rest == std::wstring(expected.begin(), expected.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  CheckAttributeLine(whole);

  fuzzing::Input input(data, size);
  const std::string vendor = os::AttributeLine(input.Piece());
  const std::string product = os::AttributeLine(input.Piece());
  const bool hasSerial = (input.Byte() & 1) != 0;
  const std::string serial = os::AttributeLine(input.Piece());
  const std::string_view folder = input.Piece();
  CheckInstanceId(vendor, product, hasSerial ? std::optional<std::string_view>(serial) : std::nullopt, folder);

  // The report descriptor the HID backend reads from sysfs.
  OutputReportLengthFromDescriptor(std::span<const std::uint8_t>(data, size));
  const std::string path(whole);
  ParseHidPathNumber(path, "&mi_");
  ParseHidPathNumber(path, "&col");
  return 0;
}
