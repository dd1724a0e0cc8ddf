#include "device/hid_transport.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "device/hid_backend.h"
#include "os/seam.h"
#include "os/thread_annotations.h"

struct hid_device_ {
  explicit hid_device_(std::unique_ptr<HidConnection> open) : connection(std::move(open)) {}

  void SetError(const wchar_t* text) {
    os::MutexLock lock(errorMutex);
    lastError = text;
  }

  std::unique_ptr<HidConnection> connection;
  std::atomic<bool> nonblocking{false};
  os::Mutex errorMutex;
  std::wstring lastError GUARDED_BY(errorMutex);
};

namespace {

os::Seam<IHidBackend> g_hidBackend{HidapiBackend};

char* CopyText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

wchar_t* CopyText(const std::optional<std::wstring>& text) {
  if (!text) return nullptr;
  wchar_t* copy = new wchar_t[text->size() + 1];
  std::wmemcpy(copy, text->c_str(), text->size() + 1);
  return copy;
}

hid_device_info* MakeInfo(const HidBackendRecord& record) {
  auto* info = new hid_device_info{};
  info->path = CopyText(record.path);
  info->vendor_id = record.vendorId;
  info->product_id = record.productId;
  info->serial_number = CopyText(record.serialNumber);
  info->release_number = record.releaseNumber;
  info->manufacturer_string = CopyText(record.manufacturer);
  info->product_string = CopyText(record.product);
  info->usage_page = record.usagePage;
  info->usage = record.usage;
  // Windows paths name the interface ("&mi_") and the collection ("&col");
  // hidraw paths name neither, so there the stack's interface number stands
  // and the collection stays unknown.
  const int pathInterface = ParseHidPathNumber(record.path, "&mi_");
  info->interface_number = pathInterface >= 0 ? pathInterface : record.interfaceNumber;
  info->collection_number = ParseHidPathNumber(record.path, "&col");
  info->next = nullptr;
  return info;
}

bool Matches(const hid_device_info& info, unsigned short vendorId, unsigned short productId, int release,
             int interfaceNumber, int collection, int usagePage, int usage) {
  auto accepts = [](int wanted, int actual) { return wanted == -1 || wanted == actual; };
  return info.vendor_id == vendorId && info.product_id == productId &&
         accepts(release, info.release_number) && accepts(interfaceNumber, info.interface_number) &&
         accepts(collection, info.collection_number) && accepts(usagePage, info.usage_page) &&
         accepts(usage, info.usage);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IHidBackend& GetHidBackend() { return g_hidBackend.Get(); }

IHidBackend* InstallHidBackend(IHidBackend* backend) { return g_hidBackend.Install(backend); }

int ParseHidPathNumber(const std::string& path, const char* marker) {
  const std::size_t at = path.find(marker);
  if (at == std::string::npos) return -1;
  int value = -1;
  for (std::size_t i = at + std::strlen(marker); i < path.size(); ++i) {
    const int digit = HexDigit(path[i]);
    if (digit < 0) break;
    if (value > (INT_MAX >> 4)) break;  // keep the digits that fit
    value = (value < 0 ? 0 : value * 16) + digit;
  }
  return value;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  hid_device_info* first = nullptr;
  hid_device_info** tail = &first;
  for (const HidBackendRecord& record : GetHidBackend().Enumerate(vendor_id, product_id)) {
    *tail = MakeInfo(record);
    tail = &(*tail)->next;
  }
  return first;
}

void hid_free_enumeration(hid_device_info* devices) {
  while (devices) {
    hid_device_info* next = devices->next;
    delete[] devices->path;
    delete[] devices->serial_number;
    delete[] devices->manufacturer_string;
    delete[] devices->product_string;
    delete devices;
    devices = next;
  }
}

hid_device* hid_open_path(const char* path) {
  if (!path) return nullptr;
  std::unique_ptr<HidConnection> connection = GetHidBackend().OpenPath(path);
  if (!connection) return nullptr;
  return new hid_device_(std::move(connection));
}

hid_device* hid_open_ext(unsigned short vendor_id, unsigned short product_id, int release_number,
                         int interface_number, int collection_number, int usage_page, int usage) {
  hid_device_info* devices = hid_enumerate(vendor_id, product_id);
  hid_device* opened = nullptr;
  for (hid_device_info* info = devices; info; info = info->next) {
    if (Matches(*info, vendor_id, product_id, release_number, interface_number, collection_number, usage_page,
                usage)) {
      opened = hid_open_path(info->path);
      break;
    }
  }
  hid_free_enumeration(devices);
  return opened;
}

int hid_set_nonblocking(hid_device* device, int nonblock) {
  if (!device) return -1;
  device->nonblocking.store(nonblock != 0);
  return 0;
}

int hid_read(hid_device* device, unsigned char* data, std::size_t length) {
  if (!device) return -1;
  return hid_read_timeout(device, data, length, device->nonblocking.load() ? 0 : -1);
}

int hid_read_timeout(hid_device* device, unsigned char* data, std::size_t length, int milliseconds) {
  return hid_read_wakeable(device, data, length, milliseconds, -1);
}

int hid_read_wakeable(hid_device* device, unsigned char* data, std::size_t length, int milliseconds, int wakeFd) {
  if (!device || !data) return -1;
  const int result = device->connection->Read(data, length, milliseconds, wakeFd);
  if (result < 0) device->SetError(L"Read failed");
  return result;
}

int hid_write(hid_device* device, const unsigned char* data, std::size_t length) {
  if (!device || !data || length == 0) return -1;
  const std::size_t reportLength = device->connection->OutputReportLength();
  int result;
  if (length < reportLength) {
    std::vector<unsigned char> padded(reportLength, 0);
    std::memcpy(padded.data(), data, length);
    result = device->connection->Write(padded.data(), padded.size());
  } else {
    result = device->connection->Write(data, length);
  }
  if (result < 0) device->SetError(L"Write failed");
  return result;
}

int hid_send_output_report(hid_device* device, const unsigned char* data, std::size_t length) {
  if (!device || !data || length == 0) return -1;
  if (device->connection->SendOutputReport(data, length) < 0) {
    device->SetError(L"HidD_SetOutputReport");
    return -1;
  }
  return static_cast<int>(length);
}

std::wstring hid_error(hid_device* device) {
  if (!device) return {};
  os::MutexLock lock(device->errorMutex);
  return device->lastError;
}

void hid_close(hid_device* device) { delete device; }

HidDevicePtr ShareHidDevice(hid_device* device) {
  if (!device) return nullptr;
  return HidDevicePtr(device, hid_close);
}

// Report descriptor items: a prefix byte (tag, type, data size) and 0 to 4
// data bytes; long items carry their size in the next byte.
std::size_t OutputReportLengthFromDescriptor(std::span<const std::uint8_t> descriptor) {
  struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
  };
  Globals globals;
  std::vector<Globals> stack;
  std::vector<std::uint64_t> bitsById(256, 0);
  std::size_t i = 0;
  while (i < descriptor.size()) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == 0xFE) {  // long item
      if (i + 2 >= descriptor.size()) return 0;
      i += 3 + descriptor[i + 1];
      continue;
    }
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > descriptor.size()) return 0;
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < size; ++b) value |= std::uint32_t{descriptor[i + 1 + b]} << (8 * b);
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;
    if (type == 1) {  // global
      if (tag == 7) globals.reportSize = value;
      if (tag == 9) globals.reportCount = value;
      if (tag == 8) {
        if (value == 0 || value > 255) return 0;
        globals.reportId = value;
      }
      if (tag == 10) stack.push_back(globals);
      if (tag == 11) {
        if (stack.empty()) return 0;
        globals = stack.back();
        stack.pop_back();
      }
    } else if (type == 0 && tag == 9) {  // Output
      bitsById[globals.reportId] += std::uint64_t{globals.reportSize} * globals.reportCount;
    }
    i += 1 + size;
  }
  std::uint64_t longest = 0;
  for (std::uint64_t bits : bitsById) longest = std::max(longest, bits);
  if (longest == 0) return 0;
  // The report id byte counts whether the device numbers its reports or not,
  // as the class driver counts it (a leading 0 then).
  return static_cast<std::size_t>((longest + 7) / 8 + 1);
}
