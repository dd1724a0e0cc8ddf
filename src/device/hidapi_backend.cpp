// Real devices through hidapi over hidraw.
//
// hidapi's handle is opaque and has no set-output-report call, so the
// output report and the report descriptor (for the output report length
// that short writes are padded to) are requested from the device's hidraw
// node, which hidapi's path names, with the hidraw ioctls.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid_backend.h"

// hidapi's C names are the transport's own names, so its interface lives in
// a namespace of its own in this file.
namespace hidapi_c {
#include <hidapi.h>
}  // namespace hidapi_c

namespace {

std::optional<std::wstring> CopyWide(const wchar_t* text) {
  if (!text) return std::nullopt;
  return std::wstring(text);
}

// An fd on the hidraw node for one ioctl round; closed when it goes.
class HidrawNode {
 public:
  explicit HidrawNode(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~HidrawNode() {
    if (fd_ >= 0) ::close(fd_);
  }
  HidrawNode(const HidrawNode&) = delete;
  HidrawNode& operator=(const HidrawNode&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::size_t ReadOutputReportLength(const std::string& path) {
  HidrawNode node(path);
  if (node.fd() < 0) return 0;
  int size = 0;
  if (::ioctl(node.fd(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0) return 0;
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<__u32>(std::min<int>(size, HID_MAX_DESCRIPTOR_SIZE));
  if (::ioctl(node.fd(), HIDIOCGRDESC, &descriptor) < 0) return 0;
  return OutputReportLengthFromDescriptor(std::span<const std::uint8_t>(descriptor.value, descriptor.size));
}

class HidapiConnection final : public HidConnection {
 public:
  HidapiConnection(hidapi_c::hid_device* device, std::string path)
      : device_(device), path_(std::move(path)), outputReportLength_(ReadOutputReportLength(path_)) {}
  ~HidapiConnection() override { hidapi_c::hid_close(device_); }

  // hidapi keeps one error text per device and replaces it on every read and
  // write, so its calls on one device are serialised here; a waiting read
  // gives writers a turn at least every kReadSliceMs.
  int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    int remaining = timeoutMs;
    for (;;) {
      const int slice = remaining < 0 ? kReadSliceMs : std::min(remaining, kReadSliceMs);
      int result;
      {
        std::lock_guard<std::mutex> lock(callMutex_);
        result = hidapi_c::hid_read_timeout(device_, data, length, slice);
      }
      if (result != 0 || remaining == 0) return result;
      if (remaining > 0) remaining = std::max(0, remaining - slice);
      if (remaining == 0) return 0;
    }
  }
  int Write(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard<std::mutex> lock(callMutex_);
    return hidapi_c::hid_write(device_, data, length);
  }
  int SendOutputReport(const std::uint8_t* data, std::size_t length) override {
    HidrawNode node(path_);
    if (node.fd() < 0) return -1;
    // The ioctl takes a writable buffer.
    std::vector<std::uint8_t> report(data, data + length);
    const int result = ::ioctl(node.fd(), HIDIOCSOUTPUT(report.size()), report.data());
    return result < 0 ? -1 : static_cast<int>(length);
  }
  std::size_t OutputReportLength() const override { return outputReportLength_; }

 private:
  static constexpr int kReadSliceMs = 10;

  std::mutex callMutex_;  // guards the hidapi calls on device_
  hidapi_c::hid_device* device_;
  std::string path_;
  std::size_t outputReportLength_;
};

// hidapi keeps process-wide state (its global error text) that enumeration
// and opening replace without a lock of their own; both reader threads
// enumerate, so the calls take turns.
std::mutex g_hidapiGlobalMutex;  // guards hidapi's process-wide state

class HidapiHidBackend final : public IHidBackend {
 public:
  std::vector<HidBackendRecord> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::lock_guard<std::mutex> lock(g_hidapiGlobalMutex);
    std::vector<HidBackendRecord> records;
    hidapi_c::hid_device_info* devices = hidapi_c::hid_enumerate(vendorId, productId);
    for (hidapi_c::hid_device_info* info = devices; info; info = info->next) {
      HidBackendRecord record;
      record.path = info->path ? info->path : "";
      record.vendorId = info->vendor_id;
      record.productId = info->product_id;
      record.serialNumber = CopyWide(info->serial_number);
      record.releaseNumber = info->release_number;
      record.manufacturer = CopyWide(info->manufacturer_string);
      record.product = CopyWide(info->product_string);
      record.usagePage = info->usage_page;
      record.usage = info->usage;
      record.interfaceNumber = info->interface_number;
      records.push_back(std::move(record));
    }
    hidapi_c::hid_free_enumeration(devices);
    return records;
  }

  std::unique_ptr<HidConnection> OpenPath(const std::string& path) override {
    std::lock_guard<std::mutex> lock(g_hidapiGlobalMutex);
    hidapi_c::hid_device* device = hidapi_c::hid_open_path(path.c_str());
    if (!device) return nullptr;
    return std::make_unique<HidapiConnection>(device, path);
  }
};

}  // namespace

IHidBackend& HidapiBackend() {
  static HidapiHidBackend* const backend = [] {
    // Initialised once, before any thread opens a device.
    hidapi_c::hid_init();
    return new HidapiHidBackend();
  }();
  return *backend;
}
