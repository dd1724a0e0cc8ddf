#include "support/present_devices.h"

#include <mutex>
#include <utility>

namespace testsupport {
namespace {

class TestDeviceTree final : public os::IPresentDeviceSource {
 public:
  static TestDeviceTree& Installed() {
    static TestDeviceTree* const tree = [] {
      auto* created = new TestDeviceTree;  // never destroyed
      os::InstallPresentDeviceSource(created);
      return created;
    }();
    return *tree;
  }

  void SetFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = folder;
  }
  void SetDevices(std::optional<std::vector<os::PresentDevice>> devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
  }

  std::optional<std::vector<os::PresentDevice>> ListPresentDevices() override {
    std::filesystem::path folder;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (devices_) return devices_;
      folder = folder_.empty() ? std::filesystem::path(os::kUsbDeviceFolder) : folder_;
    }
    return os::SysfsDeviceTree(folder).ListPresentDevices();
  }

 private:
  std::mutex mutex_;  // guards folder_, devices_
  std::filesystem::path folder_;
  std::optional<std::vector<os::PresentDevice>> devices_;
};

}  // namespace

void SetDeviceTreeFolder(const std::filesystem::path& folder) { TestDeviceTree::Installed().SetFolder(folder); }

void SetPresentDevices(std::optional<std::vector<os::PresentDevice>> devices) {
  TestDeviceTree::Installed().SetDevices(std::move(devices));
}

}  // namespace testsupport
