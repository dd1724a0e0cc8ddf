// What the HID transport needs of a HID stack: list the top-level
// collections of the present devices and open one by its path. Two
// implementations exist: hidapi over hidraw for real devices
// (hidapi_backend.cpp) and the simulated devices of the tests.
//
// This header deliberately avoids the hid_* names of the transport, so the
// hidapi backend can include hidapi's own header beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One top-level collection of a present device.
struct HidBackendRecord {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::optional<std::wstring> serialNumber;
  std::uint16_t releaseNumber = 0;
  std::optional<std::wstring> manufacturer;
  std::optional<std::wstring> product;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  // The stack's own interface number, -1 when unknown; the transport uses it
  // when the path carries none.
  int interfaceNumber = -1;
};

// An open collection. Reads come from one thread, writes from any; an
// implementation makes concurrent writes safe.
class HidConnection {
 public:
  virtual ~HidConnection() = default;
  // Copies one input report (at most length bytes) into data and returns its
  // size; 0 when none arrived within timeoutMs (-1 waits without limit, 0
  // does not wait) or wakeFd (-1: none) became readable first; -1 when the
  // device is gone. The wait blocks in the kernel: no lock is held and no
  // writer waits for it.
  virtual int Read(std::uint8_t* data, std::size_t length, int timeoutMs, int wakeFd) = 0;
  // Writes one output report as given (byte 0 the report id); the number of
  // bytes written or -1.
  virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
  // Sends an output report through the class driver's set-report request;
  // length on success, -1 when the device refuses it.
  virtual int SendOutputReport(const std::uint8_t* data, std::size_t length) = 0;
  // The length of the device's output reports, report id byte included; 0
  // when unknown (writes then go out as they are).
  virtual std::size_t OutputReportLength() const = 0;
};

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;
  // Collections of present devices with both ids equal to the arguments; 0
  // and 0 list every device.
  virtual std::vector<HidBackendRecord> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Null when the path names no present device or the open is refused.
  virtual std::unique_ptr<HidConnection> OpenPath(const std::string& path) = 0;
};

// The hidapi-over-hidraw backend of the process (hidapi_backend.cpp).
IHidBackend& HidapiBackend();

// The backend in force: hidapi unless a test installed another.
IHidBackend& GetHidBackend();
// Installs a backend (not owned) for the whole process and returns the one it
// replaces; nullptr restores hidapi. Handles opened before keep the backend
// that opened them.
IHidBackend* InstallHidBackend(IHidBackend* backend);

// The output report length a report descriptor declares: the longest output
// report in bytes plus the report id byte; 0 when it declares none or the
// descriptor is malformed.
std::size_t OutputReportLengthFromDescriptor(std::span<const std::uint8_t> descriptor);
