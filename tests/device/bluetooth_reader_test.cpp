// The Bluetooth reader against the simulated TeLink mouse: probing, opening
// and taking the link over, the replies it decodes, what it hands on, the
// loss that hands the link back, the reconnect, and its stop.
#include "device/bluetooth_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/reader_doubles.h"
#include "device/reader_threads.h"
#include "device/receiver_reader.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"

namespace {

using readertest::CallsStartingWith;
using readertest::RecordedWindows;
using readertest::WaitForCall;
using testsupport::SimulatedDevice;
using testsupport::SimulatedDeviceState;
using testsupport::SimulatedHidBus;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using Message = RecordedWindows::Message;

Bytes Padded(Bytes bytes, std::size_t length = 64) {
  bytes.resize(length, 0);
  return bytes;
}

Message ToMain(unsigned message, std::int32_t code = 0) { return {false, message, code}; }

// For waits on the reader thread: long enough for a loaded machine, and
// spent only when something is wrong.
constexpr std::chrono::seconds kPatience{30};

// Stands in for the main window object the reader is started with.
char g_mainWindowObject;
CMainWnd* const kMainWnd = reinterpret_cast<CMainWnd*>(&g_mainWindowObject);

class BluetoothReaderTest : public ::testing::Test {
 protected:
  // First in, last out: the readers and handlers of each test reach these.
  readertest::RecordedReaderNeighbours neighbours_;

  void SetUp() override {
    readertest::ClearCalls();
    ClearBluetoothReaderStop();
    ClearReceiverReaderStop();
    ResetLink();
  }
  void TearDown() override {
    StopReader();
    ResetLink();
    os::InstallClock(nullptr);
  }

  void ResetLink() {
    config_->m_hidBluetooth.store(nullptr);
    config_->m_hidReceiver.store(nullptr);
    config_->m_deviceFamily = FamilyDisconnected;
    config_->m_deviceConnected = false;
    config_->m_mouseLinked = false;
  }

  void StartReader() {
    ended_ = false;
    thread_ = std::thread([this] {
      result_ = BluetoothReaderThread(kMainWnd);
      ended_ = true;
    });
  }

  void StopReader() {
    if (!thread_.joinable()) return;
    RequestBluetoothReaderStop();
    thread_.join();
    ClearBluetoothReaderStop();
  }

  // Started with the mouse in range: opened, identified, its engine chosen
  // and the link monitor started. The information reply starts the monitor
  // after it has posted the engine message, so both are waited for.
  void StartWithMouseReady(unsigned engineMessage = UM_USE_WS_ENGINE) {
    StartReader();
    ASSERT_TRUE(Arrives(ToMain(UM_DEVICE_STATE, DeviceReady)));
    ASSERT_TRUE(Arrives(ToMain(engineMessage)));
    ASSERT_TRUE(WaitForCall("StartDeviceTimer1 5000", kPatience));
  }

  int Count(const Message& wanted) {
    int count = 0;
    for (const Message& m : windows_.Messages()) count += m == wanted ? 1 : 0;
    return count;
  }

  // Pumps until the message has reached the window.
  bool Arrives(const Message& wanted) {
    return windows_.PumpUntil([&] { return Count(wanted) > 0; }, kPatience);
  }

  std::string CustomIni() const { return testsupport::ReadFileBytes(folders_.program() / "custom.ini"); }

  // Outlives the reader, which TearDown stops.
  testsupport::ManualClock clock_;
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  SimulatedHidBus bus_;
  RecordedWindows windows_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
  std::atomic<unsigned> result_{1};
};

// ---- probing and opening -------------------------------------------------------------

TEST_F(BluetoothReaderTest, ProbesEvery500MsSilentlyUntilTheMouseAppears) {
  os::InstallClock(&clock_);
  StartReader();
  ASSERT_TRUE(windows_.PumpUntil([&] { return clock_.NowMs() >= 5000; }));
  EXPECT_TRUE(readertest::Calls().empty());
  EXPECT_TRUE(windows_.Messages().empty());
  EXPECT_FALSE(config_->m_hidBluetooth.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);

  bus_.AddTeLinkBluetoothMouse();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));
  const std::vector<readertest::RecordedCall> calls = readertest::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].text, "StopDeviceTimer500");
  EXPECT_EQ(calls[0].atMs % 500, 0);  // only the probe pauses moved the clock
}

TEST_F(BluetoothReaderTest, OpeningTheMouseTakesTheLinkOverAndIdentifiesIt) {
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  bus_.AddTeLinkReceiver();
  config_->m_hidReceiver.store(ShareHidDevice(hid_open_ext(0x248A, 0x60AB, -1, -1, -1, 0xFF91, 0)));
  ASSERT_TRUE(config_->m_hidReceiver.IsOpen());
  config_->SetVid(L"3151");
  config_->SetPid(L"50AB");

  StartWithMouseReady();

  EXPECT_EQ(CallsStartingWith("St"), (Strings{"StopDeviceTimer500", "StopDeviceTimer1", "StartDeviceTimer300 1000",
                                              "StartDeviceTimer1 5000"}));
  ASSERT_FALSE(mouse.Frames().empty());
  EXPECT_EQ(mouse.Frames()[0], Padded({0x0C, 0x4D, 0x04, 0x61, 0x4C}));
  EXPECT_EQ(mouse.OpenConnections(), 1);
  EXPECT_TRUE(config_->m_hidBluetooth.IsOpen());
  EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_EQ(config_->GetVid(), L"248A");
  EXPECT_EQ(config_->GetPid(), L"61AB");
  const std::string ini = CustomIni();
  EXPECT_NE(ini.find("vid=248A"), std::string::npos) << ini;
  EXPECT_NE(ini.find("pid=61AB"), std::string::npos) << ini;

  // The information reply, decoded as the TeLink receiver's.
  EXPECT_EQ(config_->GetSn(), L"BT0102030405060708");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"23");
  EXPECT_EQ(config_->GetMouseType(), "113");
  EXPECT_EQ(config_->GetBatteryLevel(), 90);
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex_local_mic");
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceReady),
                                                       ToMain(UM_DEVICE_STATE, DeviceInfoUpdated),
                                                       ToMain(UM_USE_WS_ENGINE)}));
}

TEST_F(BluetoothReaderTest, TakingTheLinkOverEndsTheTeLinkReceiverReader) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  config_->SetVid(L"248A");
  config_->SetPid(L"60AB");
  std::atomic<bool> receiverEnded{false};
  std::thread receiverReader([&] {
    ReceiverReaderThread(kMainWnd);
    receiverEnded = true;
  });
  ASSERT_TRUE(WaitForCall("StartDeviceTimer500 1000"));
  // Idle, and just into a new read: its bound is a second away, so only the
  // take-over's wake-up ends it soon.
  for (int i = 0, seen = -1; i < 50 && (seen != receiver.ReadCount() || receiver.PendingReports() != 0); ++i) {
    seen = receiver.ReadCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int reads = receiver.ReadCount();
  ASSERT_TRUE(windows_.PumpUntil([&] { return receiver.ReadCount() > reads; }, kPatience));

  bus_.AddTeLinkBluetoothMouse();
  const auto start = std::chrono::steady_clock::now();
  StartReader();
  const bool ended = windows_.PumpUntil([&] { return receiverEnded.load(); });
  const auto took = std::chrono::steady_clock::now() - start;
  if (!ended) RequestReceiverReaderStop();
  receiverReader.join();
  EXPECT_TRUE(ended);
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
}

// ---- the replies -----------------------------------------------------------------------

struct MouseTypeCase {
  const char* name;
  int mouseType;
  unsigned engineMessage;
  const char* engine;
  int heartbeats;  // for one 'M' 4 frame
};

void PrintTo(const MouseTypeCase& c, std::ostream* out) { *out << c.name; }

class BluetoothMouseTypeTest : public BluetoothReaderTest,
                               public ::testing::WithParamInterface<MouseTypeCase> {};

TEST_P(BluetoothMouseTypeTest, TypeChoosesTheEngineAndWhetherFramesGetAHeartbeat) {
  const MouseTypeCase& c = GetParam();
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  mouse.Configure([&](SimulatedDeviceState& s) { s.mouseType = c.mouseType; });
  StartWithMouseReady(c.engineMessage);
  EXPECT_EQ(config_->GetRecognitionEngine(), c.engine);
  EXPECT_EQ(mouse.HeartbeatCount(), 0);

  mouse.QueueReport({0x0C, 'M', 4, 0x10, 'L'});
  mouse.PressKey(0x33);
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode telink 0x33"));
  EXPECT_EQ(mouse.HeartbeatCount(), 2 * c.heartbeats);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, BluetoothMouseTypeTest,
    ::testing::Values(MouseTypeCase{"localMic113", 113, UM_USE_WS_ENGINE, "talvex_local_mic", 1},
                      MouseTypeCase{"localMic251", 251, UM_USE_WS_ENGINE, "talvex_local_mic", 1},
                      MouseTypeCase{"other", 5, UM_USE_XF_ENGINE, "talvex", 0}),
    [](const ::testing::TestParamInfo<MouseTypeCase>& info) { return std::string(info.param.name); });

TEST_F(BluetoothReaderTest, LinkReportKeepsFamily11AndTheReceiversNotLinkedFrameIsIgnored) {
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  StartWithMouseReady();
  windows_.Clear();
  mouse.ClearWrites();

  mouse.QueueReport({0x0C, 'M', 0, 0, 0});  // the receiver's mouse-not-linked frame
  mouse.ReportMouseLinked();                // 0x70, also answered with a heartbeat (type 113)
  ASSERT_TRUE(mouse.WaitForWrites(2));
  EXPECT_EQ(mouse.Frames().back(), Padded({0x0C, 0x4D, 0x04, 0x67, 0x4C}));  // the 'g' toggle
  EXPECT_TRUE(windows_.PumpUntil([&] { return config_->m_mouseLinked.load(); }));
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
  EXPECT_EQ(Count(ToMain(UM_DEVICE_STATE, MouseNotLinked)), 0);
}

TEST_F(BluetoothReaderTest, SpeechChipIsReadAndTheTokenRequested) {
  bus_.AddTeLinkBluetoothMouse();
  StartWithMouseReady();
  config_->SendTeLinkCmd71();
  ASSERT_TRUE(WaitForCall("RequestSpeechTokenAsync ''"));
  EXPECT_EQ(config_->GetDeviceSn(), "CHIP0002");
  EXPECT_EQ(config_->GetAuthData(), "BT-AUTH-ONE;BT-AUTH-TWO");
}

// ---- handing on ------------------------------------------------------------------------

TEST_F(BluetoothReaderTest, KeyEventsAndAudioAreHandedOnAudioWithoutAPause) {
  os::InstallClock(&clock_);
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  mouse.StreamAudio(Bytes(200, 0x22));  // two reports
  mouse.SendKeyEvent(1, 3, 0);
  mouse.PressKey(0x35);
  StartReader();
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode telink 0x35"));
  StopReader();

  // The key-event frame is also taken by its byte 3.
  EXPECT_EQ(CallsStartingWith("Dispatch"), (Strings{"DispatchTeLinkKeyEvent 1 3 0", "DispatchReceiverCode telink 0x11",
                                                    "DispatchReceiverCode telink 0x35"}));
  std::vector<std::int64_t> at;
  for (const readertest::RecordedCall& call : readertest::Calls()) {
    const bool audio = call.text == "OnTeLinkAudioReport 11";
    if (audio) {
      EXPECT_EQ(call.window, kMainWnd);
    }
    if (audio || call.text.rfind("Dispatch", 0) == 0) at.push_back(call.atMs);
  }
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 0, 0, 0, 20}));
}

// ---- loss and reconnect ----------------------------------------------------------------

TEST_F(BluetoothReaderTest, LossHandsTheLinkBackAndTheMouseReconnectsByItself) {
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  StartWithMouseReady();
  windows_.Clear();
  readertest::ClearCalls();

  mouse.ReportMouseLost();  // out of range
  ASSERT_TRUE(Arrives(ToMain(UM_DEVICE_STATE, BluetoothLost)));
  EXPECT_FALSE(config_->m_hidBluetooth.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);
  EXPECT_FALSE(config_->m_deviceConnected);
  // Two more probes find nothing. Each probe lists the bus; the pass that
  // makes the first one has already dropped the lost handle.
  const int listings = bus_.ListingCount();
  ASSERT_TRUE(windows_.PumpUntil([&] { return bus_.ListingCount() >= listings + 2; }, kPatience));
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{ToMain(UM_DEVICE_STATE, BluetoothLost)}));
  EXPECT_TRUE(readertest::Calls().empty());
  EXPECT_EQ(mouse.OpenConnections(), 0);  // the dropped handle's last share closed it

  mouse.ComeBack();
  ASSERT_TRUE(Arrives(ToMain(UM_DEVICE_STATE, DeviceReady)));
  ASSERT_TRUE(Arrives(ToMain(UM_USE_WS_ENGINE)));
  EXPECT_EQ(Count(ToMain(UM_DEVICE_STATE, DeviceReady)), 1);
  EXPECT_EQ(Count(ToMain(UM_DEVICE_STATE, BluetoothLost)), 1);
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_EQ(mouse.OpenConnections(), 1);
}

// ---- stopping --------------------------------------------------------------------------

TEST_F(BluetoothReaderTest, AStopEndsTheThreadAndLeavesTheLinkAsItIs) {
  bus_.AddTeLinkBluetoothMouse();
  StartWithMouseReady();
  StopReader();
  EXPECT_TRUE(ended_);
  EXPECT_EQ(result_, 0u);
  EXPECT_TRUE(config_->m_hidBluetooth.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
}

// ---- stopping ---------------------------------------------------------------------------

TEST_F(BluetoothReaderTest, AStopEndsTheProbePauseAndTheWaitingReadAtOnce) {
  constexpr auto kAtOnce = std::chrono::milliseconds(250);  // the probe pause is 500 ms
  auto endsAfterStop = [this] {
    const auto start = std::chrono::steady_clock::now();
    RequestBluetoothReaderStop();
    thread_.join();
    ClearBluetoothReaderStop();
    return std::chrono::steady_clock::now() - start;
  };
  // Right after a probe that found no mouse.
  StartReader();
  const int listings = bus_.ListingCount();
  ASSERT_TRUE(windows_.PumpUntil([&] { return bus_.ListingCount() > listings; }, kPatience));
  EXPECT_LT(endsAfterStop(), kAtOnce);

  // Waiting in a read of the opened mouse.
  bus_.AddTeLinkBluetoothMouse();
  StartWithMouseReady();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(endsAfterStop(), kAtOnce);
}

}  // namespace
