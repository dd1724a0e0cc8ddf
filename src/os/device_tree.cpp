#include "os/device_tree.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <utility>

namespace os {
namespace {

namespace fs = std::filesystem;

// Attribute files are one short line; anything longer is not an id.
constexpr std::size_t kMaxAttributeBytes = 256;
// The system caps the serial part of an instance id.
constexpr std::size_t kMaxSerialChars = 128;

// The first line of a sysfs attribute file with trailing blanks cut;
// nullopt when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxAttributeBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return AttributeLine(text);
}

bool IsFourHexDigits(std::string_view text) {
  const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  return text.size() == 4 && std::all_of(text.begin(), text.end(), isHexDigit);
}

// A serial can stand in the id only when it cannot break the id's form.
bool IsUsableSerial(std::string_view serial) {
  if (serial.empty() || serial.size() > kMaxSerialChars) return false;
  return std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c <= '~' && c != '\\'; });
}

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

PresentDevice ReadNode(const fs::path& folder) {
  const std::optional<std::string> vendor = ReadAttribute(folder / "idVendor");
  const std::optional<std::string> product = ReadAttribute(folder / "idProduct");
  if (!vendor || !product) return {};
  const std::optional<std::string> serial = ReadAttribute(folder / "serial");
  return {InstanceIdFromAttributes(*vendor, *product, serial ? std::optional<std::string_view>(*serial) : std::nullopt,
                                   folder.filename().string())};
}

bool IsDeviceNode(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && fs::exists(folder / "idVendor", error) &&
         fs::exists(folder / "idProduct", error);
}

// The entry folders of the root, sorted by name; nullopt when the root
// cannot be listed.
std::optional<std::vector<fs::path>> ListEntryFolders(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator it(root, error);
  if (error) return std::nullopt;
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    entries.push_back(it->path());
  }
  if (error) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return entries;
}

IPresentDeviceSource& TheSystemDeviceTree() {
  static SysfsDeviceTree* const tree = new SysfsDeviceTree;  // never destroyed
  return *tree;
}

Seam<IPresentDeviceSource> g_deviceSource{TheSystemDeviceTree};

}  // namespace

std::string AttributeLine(std::string_view bytes) {
  std::string_view text = bytes.substr(0, kMaxAttributeBytes);
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd != std::string_view::npos) text = text.substr(0, lineEnd);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::wstring> InstanceIdFromAttributes(std::string_view vendor, std::string_view product,
                                                     std::optional<std::string_view> serial,
                                                     std::string_view folderName) {
  if (!IsFourHexDigits(vendor) || !IsFourHexDigits(product)) return std::nullopt;
  const std::string_view rest = serial && IsUsableSerial(*serial) ? *serial : folderName;
  return L"USB\\VID_" + Widen(vendor) + L"&PID_" + Widen(product) + L"\\" + Widen(rest);
}

std::optional<std::vector<PresentDevice>> SysfsDeviceTree::ListPresentDevices() {
  const std::optional<std::vector<fs::path>> entries = ListEntryFolders(root_);
  if (!entries) return std::nullopt;
  std::vector<PresentDevice> devices;
  for (const fs::path& entry : *entries) {
    if (IsDeviceNode(entry)) devices.push_back(ReadNode(entry));
  }
  return devices;
}

std::optional<std::vector<PresentDevice>> ListPresentDevices() {
  return GetPresentDeviceSource().ListPresentDevices();
}

IPresentDeviceSource& GetPresentDeviceSource() { return g_deviceSource.Get(); }

IPresentDeviceSource* InstallPresentDeviceSource(IPresentDeviceSource* source) {
  return g_deviceSource.Install(source);
}

}  // namespace os
