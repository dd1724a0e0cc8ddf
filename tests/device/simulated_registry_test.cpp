// One registry of simulated devices behind both the presence scan and the
// HID transport: what is plugged into the bus is what the scan finds and
// the receiver reader opens, a device that vanishes or comes back does so
// for both, and the real device tree returns when the bus goes. Then the
// device-change notice on the real main window: the scan sees the plugged-in
// receiver and one receiver reader opens it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/main_window_fixture.h"
#include "config/app_config.h"
#include "device/bluetooth_reader.h"
#include "device/hid_transport.h"
#include "device/reader_threads.h"
#include "device/receiver_reader.h"
#include "os/device_tree.h"
#include "os/window_system.h"
#include "support/present_devices.h"
#include "support/reader_body.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"

namespace {

using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;
using testsupport::SimulatedKind;

constexpr std::chrono::seconds kPatience{30};

std::vector<std::wstring> ListedIds() {
  std::vector<std::wstring> ids;
  const std::optional<std::vector<os::PresentDevice>> devices = os::ListPresentDevices();
  if (!devices) return {L"<no list>"};
  for (const os::PresentDevice& device : *devices) ids.push_back(device.instanceId.value_or(L"<unreadable>"));
  return ids;
}

// Waits (really) until done holds; false after the time-out.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A device tree of one plain USB hub, standing in for the machine's own.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tree_ / "usb1");
    testsupport::WriteFileBytes(tree_ / "usb1" / "idVendor", "1d6b\n");
    testsupport::WriteFileBytes(tree_ / "usb1" / "idProduct", "0002\n");
    testsupport::SetDeviceTreeFolder(tree_.path());
  }
  void TearDown() override {
    testsupport::SetDeviceTreeFolder({});
    testsupport::SetPresentDevices(std::nullopt);
  }

  static SimulatedDevice& Plug(SimulatedHidBus& bus, SimulatedKind kind) {
    switch (kind) {
      case SimulatedKind::Family2Receiver: return bus.AddFamily2Receiver();
      case SimulatedKind::TeLinkReceiver: return bus.AddTeLinkReceiver();
      case SimulatedKind::Receiver8373: return bus.Add8373Receiver();
      case SimulatedKind::TeLinkBluetoothMouse: break;
    }
    return bus.AddTeLinkBluetoothMouse();
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder tree_;
  CAppConfig& config_ = *CAppConfig::Instance();
};

struct PlugCase {
  const char* name;
  std::vector<SimulatedKind> plugged;  // in this order
  std::vector<std::wstring> listed;
  const wchar_t* foundVid;  // nullptr: the scan finds nothing
  const wchar_t* foundPid;
};

void PrintTo(const PlugCase& c, std::ostream* out) { *out << c.name; }

class RegistryPlugTest : public RegistryTest, public ::testing::WithParamInterface<PlugCase> {};

TEST_P(RegistryPlugTest, TheScanSeesTheReceiversPluggedInAndNeverTheBluetoothMouse) {
  const PlugCase& c = GetParam();
  SimulatedHidBus bus;
  for (SimulatedKind kind : c.plugged) Plug(bus, kind);

  EXPECT_EQ(ListedIds(), c.listed);
  if (c.foundVid == nullptr) {
    EXPECT_FALSE(config_.DetectUsbDevice());
    EXPECT_EQ(config_.m_detectedVid.Get(), L"");
    return;
  }
  EXPECT_TRUE(config_.DetectUsbDevice());
  EXPECT_EQ(config_.m_detectedVid.Get(), c.foundVid);
  EXPECT_EQ(config_.m_detectedPid.Get(), c.foundPid);
  EXPECT_EQ(config_.GetVid(), c.foundVid);  // what the receiver reader opens
  EXPECT_EQ(config_.GetPid(), c.foundPid);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryPlugTest,
    ::testing::Values(
        PlugCase{"family2",
                 {SimulatedKind::Family2Receiver},
                 {L"USB\\VID_3151&PID_50AB\\SIMULATED1"},
                 L"3151",
                 L"50AB"},
        PlugCase{"receiver8373",
                 {SimulatedKind::Receiver8373},
                 {L"USB\\VID_248A&PID_8373\\SIMULATED1"},
                 L"248A",
                 L"8373"},
        PlugCase{"bluetoothAlone", {SimulatedKind::TeLinkBluetoothMouse}, {}, nullptr, nullptr},
        PlugCase{"bluetoothThenTeLink",
                 {SimulatedKind::TeLinkBluetoothMouse, SimulatedKind::TeLinkReceiver},
                 {L"USB\\VID_248A&PID_60AB\\SIMULATED2"},
                 L"248A",
                 L"60AB"},
        PlugCase{"firstPluggedWins",
                 {SimulatedKind::TeLinkReceiver, SimulatedKind::Family2Receiver},
                 {L"USB\\VID_248A&PID_60AB\\SIMULATED1", L"USB\\VID_3151&PID_50AB\\SIMULATED2"},
                 L"248A",
                 L"60AB"}),
    [](const ::testing::TestParamInfo<PlugCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, AVanishedReceiverIsGoneForTheScanAndTheTransportAndComesBackToBoth) {
  SimulatedHidBus bus;
  SimulatedDevice& receiver = bus.AddFamily2Receiver();
  ASSERT_TRUE(config_.DetectUsbDevice());

  receiver.Vanish();
  EXPECT_EQ(ListedIds(), std::vector<std::wstring>{});
  EXPECT_FALSE(config_.DetectUsbDevice());
  EXPECT_EQ(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0), nullptr);

  receiver.ComeBack();
  EXPECT_EQ(ListedIds(), std::vector<std::wstring>{L"USB\\VID_3151&PID_50AB\\SIMULATED1"});
  EXPECT_TRUE(config_.DetectUsbDevice());
  hid_device* opened = hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0);
  EXPECT_NE(opened, nullptr);
  hid_close(opened);
}

TEST_F(RegistryTest, TheBusStandsInForTheWholeTreeAndWhatWasThereReturnsWhenItGoes) {
  const std::vector<std::wstring> realTree = {L"USB\\VID_1d6b&PID_0002\\usb1"};
  const std::vector<std::wstring> verbatim = {L"USB\\VID_10D6&PID_B00B\\FIXED"};
  ASSERT_EQ(ListedIds(), realTree);
  testsupport::SetPresentDevices(std::vector<os::PresentDevice>{{verbatim[0]}});
  {
    SimulatedHidBus bus;
    EXPECT_EQ(ListedIds(), std::vector<std::wstring>{});
    bus.AddFamily2Receiver();
    EXPECT_EQ(ListedIds(), std::vector<std::wstring>{L"USB\\VID_3151&PID_50AB\\SIMULATED1"});
  }
  EXPECT_EQ(ListedIds(), verbatim);
  testsupport::SetPresentDevices(std::nullopt);
  EXPECT_EQ(ListedIds(), realTree);
}

// ---- the device-change notice on the real main window ---------------------------------

class DeviceChangeTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);  // the test posts the notices itself
    RequestBluetoothReaderStop();              // the window's Bluetooth reader ends at once
    ClearReceiverReaderStop();
  }
  void TearDown() override {
    RequestReceiverReaderStop();
    EXPECT_TRUE(Eventually([] { return !IsReceiverReaderRunning(); }));
    apptest::MainWindowTest::TearDown();
    config_.m_hidReceiver.store(nullptr);
    CMainWnd::SetDeviceMonitorEnabled(true);
  }

  // The window starts a reader at creation; with no receiver named in the
  // fresh settings it ends at once and is not counted.
  void Start() {
    hwnd_ = CreateMainWindow();
    ASSERT_NE(hwnd_, nullptr);
    ASSERT_TRUE(Eventually([] { return !IsReceiverReaderRunning(); }));
    starts_ = 0;
  }

  void NoticeDeviceChange(int notices = 1) {
    for (int i = 0; i < notices; ++i) os::PostMessageW(hwnd_, os::WM_DEVICECHANGE, 0, 0);
    os::RunUntilIdle();
  }

  // Open by the one reader that holds it, and by nothing else.
  bool OpenedByTheReader(const SimulatedDevice& receiver) {
    return Eventually([&] {
      os::RunUntilIdle();
      return receiver.OpenConnections() == 1 && config_.m_hidReceiver.IsOpen();
    });
  }

  SimulatedHidBus bus_;  // outlives the reader, which TearDown stops
  CAppConfig& config_ = *CAppConfig::Instance();
  HWND hwnd_ = nullptr;
  std::atomic<int> starts_{0};
  // The real reader, counted.
  testsupport::ReaderBodyTwin readerBody_{[this](void* window) {
    ++starts_;
    return ReceiverReaderThread(window);
  }};
};

TEST_F(DeviceChangeTest, APluggedInReceiverIsScannedAndOpenedByOneReaderAndAgainAfterItComesBack) {
  Start();
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  NoticeDeviceChange(3);  // one plug-in gives a burst
  EXPECT_TRUE(config_.m_deviceConnected);
  EXPECT_EQ(config_.GetVid(), L"3151");
  ASSERT_TRUE(OpenedByTheReader(receiver));
  EXPECT_EQ(starts_.load(), 1);

  // Unplugged: the reader loses it and ends; a notice now finds nothing.
  receiver.Vanish();
  ASSERT_TRUE(Eventually([&] { return !IsReceiverReaderRunning() && receiver.OpenConnections() == 0; }));
  NoticeDeviceChange();
  EXPECT_FALSE(config_.m_deviceConnected);
  EXPECT_EQ(starts_.load(), 1);

  receiver.ComeBack();
  NoticeDeviceChange();
  EXPECT_TRUE(config_.m_deviceConnected);
  ASSERT_TRUE(OpenedByTheReader(receiver));
  EXPECT_EQ(starts_.load(), 2);
}

// The readers hold the main window: its destruction ends them before the
// window is freed.
TEST_F(DeviceChangeTest, DestroyingTheMainWindowEndsItsReaders) {
  Start();
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  NoticeDeviceChange();
  ASSERT_TRUE(OpenedByTheReader(receiver));
  CloseMainWindow();
  EXPECT_FALSE(IsReceiverReaderRunning());
  EXPECT_FALSE(IsBluetoothReaderRunning());
}

}  // namespace
