// The USB presence scan over fixture device trees. Each test runs in its own
// process, so the settings object starts fresh on its own custom.ini.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/api_app_key.h"
#include "device/presence_scan.h"
#include "device/supported_devices.h"
#include "os/device_tree.h"
#include "os/ini_file.h"
#include "os/system_info.h"
#include "support/installed.h"
#include "support/present_devices.h"
#include "support/temp_folder.h"

// A recording twin of the two neighbours the scan calls. Each call records
// what the settings held when it was made, so the order of the steps shows.
namespace {
std::vector<std::string> neighbourCalls;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class RecordingScanNeighbours final : public IPresenceScanNeighbours {
 public:
  void RefreshCaptureDevices() override {
    neighbourCalls.push_back("enumerate pid=" + Narrow(CAppConfig::Instance()->m_detectedPid.Get()) +
                             " mac=" + Narrow(CAppConfig::Instance()->m_macAddress.Get()));
  }
  void FetchCommonCommands() override {
    neighbourCalls.push_back("fetch_common_commands sn=" + Narrow(CAppConfig::Instance()->GetSn()));
  }
};
}  // namespace

namespace {

namespace fs = std::filesystem;

const os::MacAddress kMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const std::wstring kMacText = L"00-1A-2B-3C-4D-5E";
const std::string kPlaceholderKey(kPlaceholderApiAppKey);

class UsbDetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetAdapterMacAddressForTesting(kMac);
    testsupport::SetDeviceTreeFolder(tree_.path());
  }
  void TearDown() override {
    testsupport::SetDeviceTreeFolder({});
    testsupport::SetPresentDevices(std::nullopt);
    os::ResetAdapterMacAddressForTesting();
  }

  // A node as the system tree gives it: lower-case ids.
  void AddDevice(const std::string& folder, const std::string& vendor, const std::string& product) {
    fs::create_directories(tree_ / folder);
    testsupport::WriteFileBytes(tree_ / folder / "idVendor", vendor + "\n");
    testsupport::WriteFileBytes(tree_ / folder / "idProduct", product + "\n");
  }
  // Settings present before the settings object loads them.
  void StoreSetting(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(os::IniWriteString(CustomIni(), section, key, value));
  }
  std::string CustomIni() const { return (folders_.program() / "custom.ini").string(); }
  std::string StoredSetting(const std::string& key) const {
    return os::IniReadString(CustomIni(), "device", key, "<absent>", 256);
  }
  CAppConfig& Config() { return *CAppConfig::Instance(); }

  void ExpectNothingRecorded() {
    EXPECT_EQ(Config().m_detectedVid.Get(), L"");
    EXPECT_EQ(Config().m_detectedPid.Get(), L"");
    EXPECT_EQ(Config().m_macAddress.Get(), L"");
    EXPECT_EQ(Config().m_serverAppKey.Get(), "");
    EXPECT_FALSE(fs::exists(CustomIni()));
    EXPECT_TRUE(neighbourCalls.empty());
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder tree_;
  RecordingScanNeighbours neighbours_;
  testsupport::Installed<IPresenceScanNeighbours> installed_{InstallPresenceScanNeighbours, &neighbours_};
};

struct KnownReceiver {
  const char* vendor;  // as the system tree gives it
  const char* product;
  int group;
};

void PrintTo(const KnownReceiver& r, std::ostream* out) { *out << r.vendor << ":" << r.product; }

class KnownReceiverTest : public UsbDetectionTest, public ::testing::WithParamInterface<KnownReceiver> {};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST_P(KnownReceiverTest, IsFoundAndRecordedWithItsGroupsEffects) {
  const KnownReceiver& receiver = GetParam();
  AddDevice("1-1", "046d", "c52b");  // an unknown device before it
  AddDevice("1-2", receiver.vendor, receiver.product);

  ASSERT_TRUE(Config().DetectUsbDevice());

  const std::string vid = Upper(receiver.vendor);
  const std::string pid = Upper(receiver.product);
  EXPECT_EQ(Narrow(Config().m_detectedVid.Get()), vid);
  EXPECT_EQ(Narrow(Config().m_detectedPid.Get()), pid);
  EXPECT_EQ(Narrow(Config().GetVid()), vid);
  EXPECT_EQ(Narrow(Config().GetPid()), pid);
  EXPECT_EQ(StoredSetting("vid"), vid);
  EXPECT_EQ(StoredSetting("pid"), pid);
  EXPECT_EQ(Config().m_macAddress.Get(), kMacText);

  const bool keyed = receiver.group >= 6 && receiver.group <= 9;
  EXPECT_EQ(Config().m_serverAppKey.Get(), keyed ? kPlaceholderKey : "");
  EXPECT_EQ(StoredSetting("sn"), receiver.group == 8 ? Narrow(kMacText) : "<absent>");

  std::vector<std::string> expectedCalls;
  if (receiver.group == 1) expectedCalls.push_back("enumerate pid=" + pid + " mac=" + Narrow(kMacText));
  if (receiver.group == 8) expectedCalls.push_back("fetch_common_commands sn=" + Narrow(kMacText));
  EXPECT_EQ(neighbourCalls, expectedCalls);
  EXPECT_EQ(Config().m_deviceFamily.load(), FamilyDisconnected);  // the scan leaves the family alone
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, KnownReceiverTest,
    ::testing::Values(KnownReceiver{"12d1", "3a06", 1}, KnownReceiver{"3151", "30ab", 1},
                      KnownReceiver{"3151", "50ab", 2}, KnownReceiver{"3151", "20ab", 2},
                      KnownReceiver{"3151", "10ab", 3}, KnownReceiver{"3151", "12ab", 4},
                      KnownReceiver{"248a", "60ab", 5}, KnownReceiver{"25a7", "1043", 6},
                      KnownReceiver{"25a7", "1047", 7}, KnownReceiver{"10d6", "b00b", 8},
                      KnownReceiver{"10d6", "b010", 8}, KnownReceiver{"248a", "8373", 9}));

struct IdCase {
  const wchar_t* id;
  bool found;
};

void PrintTo(const IdCase& c, std::ostream* out) { *out << Narrow(c.id); }

class InstanceIdTest : public UsbDetectionTest, public ::testing::WithParamInterface<IdCase> {};

// Ids no system tree gives, fed in as they stand.
TEST_P(InstanceIdTest, OnlyAWholeUsbIdOfAKnownDeviceMatches) {
  testsupport::SetPresentDevices(std::vector<os::PresentDevice>{{GetParam().id}});

  if (GetParam().found) {
    EXPECT_TRUE(Config().DetectUsbDevice());
    EXPECT_EQ(Config().m_detectedVid.Get(), L"3151");
    EXPECT_EQ(Config().m_detectedPid.Get(), L"50AB");
  } else {
    EXPECT_FALSE(Config().DetectUsbDevice());
    ExpectNothingRecorded();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, InstanceIdTest,
    ::testing::Values(IdCase{L"USB\\VID_3151&PID_50AB\\5&1A2B3C&0&1", true},
                      IdCase{L"usb\\vid_3151&pid_50ab\\abc", true},
                      IdCase{L"USB\\VID_3151&PID_50AB", true},  // ends right after the product id
                      IdCase{L"USB\\VID_3151&PID_50AB&MI_00\\6&2&0&0000", true},
                      IdCase{L"USB\\VID", false}, IdCase{L"USB\\VID_31", false},
                      IdCase{L"USB\\VID_3151&PID", false}, IdCase{L"USB\\VID_3151&PID_50A", false},
                      IdCase{L"USB\\PID_50AB", false}, IdCase{L"HID\\VID_3151&PID_50AB\\7&1", false},
                      IdCase{L"USB\\ROOT_HUB30\\4&2&0", false}, IdCase{L"USB\\VID_+3151&PID_50AB", false},
                      IdCase{L"US", false}, IdCase{L"", false}));

TEST_F(UsbDetectionTest, TheFirstKnownDeviceInTreeOrderWins) {
  AddDevice("1-1", "046d", "c52b");
  AddDevice("1-2", "248a", "60ab");
  AddDevice("1-3", "3151", "50ab");

  EXPECT_TRUE(Config().DetectUsbDevice());
  EXPECT_EQ(Config().m_detectedVid.Get(), L"248A");
  EXPECT_EQ(Config().m_detectedPid.Get(), L"60AB");
}

TEST_F(UsbDetectionTest, AnUnknownOnlyTreeFindsNothingAndRecordsNothing) {
  AddDevice("1-1", "046d", "c52b");
  AddDevice("usb1", "1d6b", "0002");
  AddDevice("1-2", "248a", "61ab");  // the Bluetooth mouse is never a USB device

  EXPECT_FALSE(Config().DetectUsbDevice());
  ExpectNothingRecorded();
}

TEST_F(UsbDetectionTest, AScanThatFindsNothingKeepsTheEarlierResults) {
  AddDevice("1-1", "3151", "50ab");
  ASSERT_TRUE(Config().DetectUsbDevice());
  fs::remove_all(tree_ / "1-1");
  os::SetAdapterMacAddressForTesting(os::MacAddress{0x11, 0x22, 0x33, 0x44, 0x55, 0x66});

  EXPECT_FALSE(Config().DetectUsbDevice());
  EXPECT_EQ(Config().m_detectedVid.Get(), L"3151");
  EXPECT_EQ(Config().m_detectedPid.Get(), L"50AB");
  EXPECT_EQ(Config().m_macAddress.Get(), kMacText);
  EXPECT_EQ(StoredSetting("pid"), "50AB");
}

TEST_F(UsbDetectionTest, ADeviceListThePlatformCannotGiveCountsAsFound) {
  testsupport::SetDeviceTreeFolder(tree_ / "missing");

  EXPECT_TRUE(Config().DetectUsbDevice());
  ExpectNothingRecorded();
}

TEST_F(UsbDetectionTest, ANodeWithoutAReadableIdDoesNotHideTheDevicesAfterIt) {
  AddDevice("1-1", "31g1", "50ab");
  AddDevice("1-2", "3151", "50ab");

  EXPECT_TRUE(Config().DetectUsbDevice());
  EXPECT_EQ(Config().m_detectedPid.Get(), L"50AB");
}

TEST_F(UsbDetectionTest, TheTeLinkReceiverIsPassedOverWhileItsMouseIsLinkedOverBluetooth) {
  AddDevice("1-1", "248a", "60ab");
  Config().m_deviceFamily = FamilyTeLinkBluetooth;

  EXPECT_FALSE(Config().DetectUsbDevice());
  ExpectNothingRecorded();

  // Another receiver behind it is still found.
  AddDevice("1-2", "3151", "20ab");
  EXPECT_TRUE(Config().DetectUsbDevice());
  EXPECT_EQ(Config().m_detectedPid.Get(), L"20AB");
  EXPECT_EQ(Config().m_deviceFamily.load(), FamilyTeLinkBluetooth);
}

TEST_F(UsbDetectionTest, AStoredSerialIsKeptByTheSerialFillingGroup) {
  StoreSetting("device", "sn", "ZX0001");
  AddDevice("1-1", "10d6", "b010");

  EXPECT_TRUE(Config().DetectUsbDevice());
  EXPECT_EQ(Config().GetSn(), L"ZX0001");
  EXPECT_EQ(StoredSetting("sn"), "ZX0001");
  EXPECT_EQ(neighbourCalls, std::vector<std::string>{"fetch_common_commands sn=ZX0001"});
}

TEST_F(UsbDetectionTest, TheConfiguredAppKeyReplacesThePlaceholder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0123456789abcdefABCDEF0123456789", "0123456789abcdefABCDEF0123456789"},
      {"0123456789abcdef0123456789abcdef0", kPlaceholderKey},  // too long
      {"0123456789abcdef0123456789abcdeg", kPlaceholderKey},   // not hexadecimal
      {"", kPlaceholderKey},
  };
  AddDevice("1-1", "25a7", "1043");
  for (const auto& [stored, expected] : cases) {
    StoreSetting("server", "app_key", stored);
    Config().m_serverAppKey.Set("");
    EXPECT_TRUE(Config().DetectUsbDevice());
    EXPECT_EQ(Config().m_serverAppKey.Get(), expected) << stored;
  }
}

}  // namespace
