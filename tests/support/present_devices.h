// The present-device list for tests, in place of the machine's tree: the
// system's walk over a folder of the test, or nodes answered verbatim (ids no
// real tree gives). The first call (made before any simulated bus) installs
// the test tree in the device-list seam; with both settings cleared it answers as the machine's tree does. It
// lives for the process, so a scan still running on another thread never
// reads freed memory. A simulated bus installed later stands in front of it
// while the bus lives.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "os/device_tree.h"

namespace testsupport {

// The folder walked in place of the machine's tree; empty: the machine's.
void SetDeviceTreeFolder(const std::filesystem::path& folder);
// Nodes answered verbatim before any walk; nullopt: walk again.
void SetPresentDevices(std::optional<std::vector<os::PresentDevice>> devices);

}  // namespace testsupport
