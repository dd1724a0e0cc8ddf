#include "os/device_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/present_devices.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fixture tree in the shape of /sys/bus/usb/devices.
class DeviceTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::SetDeviceTreeFolder(tree_.path()); }
  void TearDown() override { testsupport::SetDeviceTreeFolder({}); }

  fs::path AddFolder(const std::string& name) {
    fs::create_directories(tree_ / name);
    return tree_ / name;
  }
  void AddAttribute(const std::string& folder, const std::string& file, const std::string& text) {
    testsupport::WriteFileBytes(AddFolder(folder) / file, text);
  }
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product) {
    AddAttribute(name, "idVendor", vendor + "\n");
    AddAttribute(name, "idProduct", product + "\n");
  }

  // The ids of the listed nodes; "<unreadable>" for a node without one.
  std::vector<std::wstring> ListedIds() {
    const std::optional<std::vector<os::PresentDevice>> devices = os::ListPresentDevices();
    EXPECT_TRUE(devices.has_value());
    std::vector<std::wstring> ids;
    if (!devices) return ids;
    for (const os::PresentDevice& device : *devices) {
      ids.push_back(device.instanceId.value_or(L"<unreadable>"));
    }
    return ids;
  }

  testsupport::TempFolder tree_;
};

TEST_F(DeviceTreeTest, ListsDeviceFoldersInNameOrderInTheSystemsIdForm) {
  AddDevice("usb1", "1d6b", "0002");
  AddDevice("1-9", "3151", "50ab");
  AddDevice("1-10", "248a", "60ab");
  AddAttribute("1-10", "serial", "A1B2C3\n");
  AddDevice("2-1.4", "10D6", "B010");  // kept as the file gives it

  EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{
                             L"USB\\VID_248a&PID_60ab\\A1B2C3",
                             L"USB\\VID_3151&PID_50ab\\1-9",
                             L"USB\\VID_10D6&PID_B010\\2-1.4",
                             L"USB\\VID_1d6b&PID_0002\\usb1",
                         }));
}

TEST_F(DeviceTreeTest, PassesOverEntriesThatAreNoDevice) {
  AddDevice("1-1", "3151", "50ab");
  AddAttribute("1-1:1.0", "bInterfaceClass", "03\n");  // an interface folder
  AddAttribute("1-2", "idVendor", "3151\n");           // no idProduct
  AddAttribute("1-3", "idProduct", "50ab\n");          // no idVendor
  testsupport::WriteFileBytes(tree_ / "1-4", "not a folder");

  EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{L"USB\\VID_3151&PID_50ab\\1-1"}));
}

TEST_F(DeviceTreeTest, FollowsTheLinksTheSystemTreeIsMadeOf) {
  testsupport::TempFolder devices;
  fs::create_directories(devices / "pci0000:00/usb1/1-1");
  testsupport::WriteFileBytes(devices / "pci0000:00/usb1/1-1/idVendor", "3151\n");
  testsupport::WriteFileBytes(devices / "pci0000:00/usb1/1-1/idProduct", "50ab\n");
  fs::create_directory_symlink(devices / "pci0000:00/usb1/1-1", tree_ / "1-1");

  EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{L"USB\\VID_3151&PID_50ab\\1-1"}));
}

TEST_F(DeviceTreeTest, ASerialThatWouldBreakTheIdGivesWayToTheBusPath) {
  const std::vector<std::pair<std::string, std::string>> serials = {
      {"1-1", ""}, {"1-2", "has space"}, {"1-3", "back\\slash"}, {"1-4", std::string(129, 'S')},
      {"1-5", "caf\xC3\xA9"},
  };
  std::vector<std::wstring> expected;
  for (const auto& [folder, serial] : serials) {
    AddDevice(folder, "3151", "50ab");
    AddAttribute(folder, "serial", serial + "\n");
    expected.push_back(L"USB\\VID_3151&PID_50ab\\" + std::wstring(folder.begin(), folder.end()));
  }
  EXPECT_EQ(ListedIds(), expected);
}

TEST_F(DeviceTreeTest, ANodeWhoseIdFilesCannotBeReadHasNoId) {
  AddDevice("1-1", "315", "50ab");    // too short
  AddDevice("1-2", "31g1", "50ab");   // not hexadecimal
  AddDevice("1-3", "3151", "50ab0");  // too long
  AddAttribute("1-4", "idProduct", "50ab\n");
  fs::create_directories(tree_ / "1-4" / "idVendor");  // present, but no file to read
  AddDevice("1-5", "3151", "50ab");

  EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{L"<unreadable>", L"<unreadable>", L"<unreadable>",
                                                    L"<unreadable>", L"USB\\VID_3151&PID_50ab\\1-5"}));
}

TEST_F(DeviceTreeTest, AnEmptyTreeIsAnEmptySetAndAMissingOneNoSet) {
  EXPECT_TRUE(ListedIds().empty());

  testsupport::SetDeviceTreeFolder(tree_ / "missing");
  EXPECT_FALSE(os::ListPresentDevices().has_value());
}

TEST_F(DeviceTreeTest, InjectedDevicesAreAnsweredVerbatimUntilCleared) {
  AddDevice("1-1", "3151", "50ab");
  const std::vector<os::PresentDevice> injected = {{L"USB\\VID"}, {std::nullopt}};
  testsupport::SetPresentDevices(injected);
  const std::optional<std::vector<os::PresentDevice>> devices = os::ListPresentDevices();
  ASSERT_TRUE(devices.has_value());
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].instanceId, std::optional<std::wstring>(L"USB\\VID"));
  EXPECT_FALSE((*devices)[1].instanceId.has_value());

  testsupport::SetPresentDevices(std::nullopt);
  EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{L"USB\\VID_3151&PID_50ab\\1-1"}));
}

}  // namespace
