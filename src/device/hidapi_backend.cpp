// Real devices: hidapi over hidraw lists them, and each open collection is
// its hidraw node, read, written and polled directly.
//
// hidapi's handle is opaque and hides its descriptor, so a read could only
// wait inside hidapi (in slices, under a lock that lets writers in). The
// node itself is what hidapi's hidraw backend reads and writes too; holding
// it here lets a read wait in poll on the node and a wake-up descriptor
// together, with no lock: the kernel serialises reads and writes on one
// node, and errors are the transport's, not hidapi's one text per device.
// The output report and the report descriptor (for the output report
// length that short writes are padded to) use the hidraw ioctls.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cerrno>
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

std::size_t ReadOutputReportLength(int fd) {
  int size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0) return 0;
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<__u32>(std::min<int>(size, HID_MAX_DESCRIPTOR_SIZE));
  if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return 0;
  return OutputReportLengthFromDescriptor(std::span<const std::uint8_t>(descriptor.value, descriptor.size));
}

class HidrawConnection final : public HidConnection {
 public:
  explicit HidrawConnection(int fd) : fd_(fd), outputReportLength_(ReadOutputReportLength(fd)) {}
  ~HidrawConnection() override { ::close(fd_); }
  HidrawConnection(const HidrawConnection&) = delete;
  HidrawConnection& operator=(const HidrawConnection&) = delete;

  int Read(std::uint8_t* data, std::size_t length, int timeoutMs, int wakeFd) override {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    const int ready = ::poll(waits, count, timeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    // An unplugged device's node reports an error or a hang-up.
    if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    if ((waits[0].revents & POLLIN) == 0) return 0;
    const ssize_t n = ::read(fd_, data, length);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<int>(n);
  }
  int Write(const std::uint8_t* data, std::size_t length) override {
    const ssize_t n = ::write(fd_, data, length);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  int SendOutputReport(const std::uint8_t* data, std::size_t length) override {
    // The ioctl takes a writable buffer.
    std::vector<std::uint8_t> report(data, data + length);
    const int result = ::ioctl(fd_, HIDIOCSOUTPUT(report.size()), report.data());
    return result < 0 ? -1 : static_cast<int>(length);
  }
  std::size_t OutputReportLength() const override { return outputReportLength_; }

 private:
  const int fd_;
  const std::size_t outputReportLength_;
};

// hidapi keeps process-wide state (its global error text) that enumeration
// replaces without a lock of its own; both reader threads enumerate, so the
// calls take turns.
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

  // As hidapi's hidraw backend opens a path: the node read-write, and only
  // a node that answers the report descriptor request.
  std::unique_ptr<HidConnection> OpenPath(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    int descriptorSize = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &descriptorSize) < 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<HidrawConnection>(fd);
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
