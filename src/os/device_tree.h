// The present-device list of the operating-system stand-in: the set of
// device nodes that are plugged in now, each with the device instance id the
// system gives it.
//
// On Linux the nodes are the present USB devices of /sys/bus/usb/devices:
// every entry folder holding idVendor and idProduct files is one node, in
// the sorted order of the folder names. Its instance id takes the system's
// form "USB\VID_xxxx&PID_yyyy\<rest>", where <rest> is the device's serial
// number when it has a usable one, else the folder name (the bus path). The
// ids keep the case the files give, which on Linux is lower case; callers
// normalise it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/seam.h"

namespace os {

struct PresentDevice {
  // nullopt when the node's id cannot be read (an id file that cannot be
  // read or does not hold four hexadecimal digits).
  std::optional<std::wstring> instanceId;
};

// The present device nodes; nullopt when the set cannot be obtained (the
// device folder cannot be read).
std::optional<std::vector<PresentDevice>> ListPresentDevices();

// Where the Linux walk starts.
inline constexpr const char* kUsbDeviceFolder = "/sys/bus/usb/devices";

// The texts of the walk, as pure functions: the first line of an attribute
// file's bytes (at most the bytes the walk reads) with trailing blanks cut,
// and a node's instance id from its attribute lines (nullopt serial: no
// serial file) and its folder name; nullopt when vendor or product is not
// four hexadecimal digits.
std::string AttributeLine(std::string_view bytes);
std::optional<std::wstring> InstanceIdFromAttributes(std::string_view vendor, std::string_view product,
                                                     std::optional<std::string_view> serial,
                                                     std::string_view folderName);

// Where ListPresentDevices gets its answer. The default is the system's tree
// (the walk above); a registry of simulated devices installs itself in its
// place, so a device that appears or goes in the registry is what the next
// scan sees. It may be asked on any thread.
class IPresentDeviceSource {
 public:
  virtual ~IPresentDeviceSource() = default;
  virtual std::optional<std::vector<PresentDevice>> ListPresentDevices() = 0;
};

// The walk over a folder in the shape of the system's tree.
class SysfsDeviceTree final : public IPresentDeviceSource {
 public:
  explicit SysfsDeviceTree(std::filesystem::path root = kUsbDeviceFolder) : root_(std::move(root)) {}
  std::optional<std::vector<PresentDevice>> ListPresentDevices() override;

 private:
  std::filesystem::path root_;
};

IPresentDeviceSource& GetPresentDeviceSource();
// Returns the source it replaces (nullptr: the system's tree); nullptr puts
// the system's tree back.
IPresentDeviceSource* InstallPresentDeviceSource(IPresentDeviceSource* source);

}  // namespace os
