// The receiver reader against the simulated receivers: which receiver it
// opens, what it writes to the device, the settings and live state it sets,
// the timers it asks for, the messages it posts, its pauses, and how it ends.
#include "device/receiver_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/device_audio.h"
#include "device/device_replies.h"
#include "device/reader_doubles.h"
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

Bytes Padded(Bytes bytes, std::size_t length = 64) {
  bytes.resize(length, 0);
  return bytes;
}

// Stands in for the main window object the reader is started with.
char g_mainWindowObject;
CMainWnd* const kMainWnd = reinterpret_cast<CMainWnd*>(&g_mainWindowObject);

class ReaderTest : public ::testing::Test {
 protected:
  // First in, last out: the readers and handlers of each test reach these.
  readertest::RecordedReaderNeighbours neighbours_;

  void SetUp() override {
    readertest::ClearCalls();
    readertest::SetAudioRaisesActive(true);
    ClearReceiverReaderStop();
    ReceiverAudioActive = 0;
  }
  void TearDown() override {
    StopReader();
    config_->m_hidReceiver.store(nullptr);
    os::InstallClock(nullptr);
  }

  void UseReceiver(const wchar_t* vid, const wchar_t* pid) {
    config_->SetVid(vid);
    config_->SetPid(pid);
  }

  void StartReader() {
    ended_ = false;
    thread_ = std::thread([this] {
      ReceiverReaderThread(kMainWnd);
      ended_ = true;
    });
  }

  // The reader ended by itself (within a bounded wait).
  bool ReaderEnds() {
    const bool ended = windows_.PumpUntil([this] { return ended_.load(); });
    if (ended) thread_.join();
    return ended;
  }

  void StopReader() {
    if (!thread_.joinable()) return;
    RequestReceiverReaderStop();
    thread_.join();
    ClearReceiverReaderStop();
  }

  // The TeLink request at the open goes out before the family is 10, so it
  // sends nothing; the information poll (timer 500) asks again on its tick.
  void TickTeLinkInfoPoll() {
    ASSERT_TRUE(WaitForCall("StartDeviceTimer500 1000"));
    config_->QueryMouseInfoTeLink();
  }

  std::string CustomIni() const { return testsupport::ReadFileBytes(folders_.program() / "custom.ini"); }

  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  SimulatedHidBus bus_;
  RecordedWindows windows_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
};

using Message = RecordedWindows::Message;

Message ToMain(unsigned message, std::int32_t code = 0) { return {false, message, code}; }
Message ToSettings(unsigned message) { return {true, message, 0}; }

// ---- choosing and opening the receiver ---------------------------------------------

TEST_F(ReaderTest, OpensTheReceiverNamedByTheSettingsExactly) {
  SimulatedDevice& f2a = bus_.AddFamily2Receiver(0x3151, 0x50AB);
  SimulatedDevice& f2b = bus_.AddFamily2Receiver(0x12D1, 0x3A06);
  SimulatedDevice& f2c = bus_.AddFamily2Receiver(0x3151, 0x20AB);
  SimulatedDevice& teLink = bus_.AddTeLinkReceiver();
  SimulatedDevice& r8373 = bus_.Add8373Receiver();
  SimulatedDevice& mouse = bus_.AddTeLinkBluetoothMouse();
  const std::vector<SimulatedDevice*> all = {&f2a, &f2b, &f2c, &teLink, &r8373, &mouse};
  struct Case {
    const wchar_t* vid;
    const wchar_t* pid;
    SimulatedDevice* opened;  // null: the thread ends at once
  } cases[] = {
      {L"3151", L"50AB", &f2a},    {L"12D1", L"3A06", &f2b}, {L"3151", L"20AB", &f2c},
      {L"248A", L"60AB", &teLink}, {L"248A", L"8373", &r8373},
      {L"248a", L"60AB", nullptr},  // case counts
      {L"3151", L"50ab", nullptr}, {L"3151", L"30AB", nullptr}, {L"", L"", nullptr},
      {L"248A", L"61AB", nullptr},  // the Bluetooth mouse is not a receiver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vid, c.vid + wcslen(c.vid)) + ":" + std::string(c.pid, c.pid + wcslen(c.pid)));
    readertest::ClearCalls();
    config_->m_deviceFamily = FamilyDisconnected;
    UseReceiver(c.vid, c.pid);
    StartReader();
    if (c.opened) {
      EXPECT_TRUE(windows_.PumpUntil([&] { return c.opened->OpenConnections() == 1; }));
      StopReader();
      config_->m_hidReceiver.store(nullptr);
    } else {
      ASSERT_TRUE(ReaderEnds());
      EXPECT_TRUE(readertest::Calls().empty());
      EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
    }
    for (SimulatedDevice* device : all) {
      if (device != c.opened) {
        EXPECT_EQ(device->OpenConnections(), 0);
      }
      device->ClearWrites();
    }
  }
}

TEST_F(ReaderTest, ASecondStartWhileTheReceiverIsHeldReturnsAtOnce) {
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));
  const std::size_t calls = readertest::Calls().size();
  const std::size_t writes = receiver.Writes().size();

  EXPECT_EQ(ReceiverReaderThread(kMainWnd), 0u);

  EXPECT_EQ(receiver.OpenConnections(), 1);
  EXPECT_EQ(readertest::Calls().size(), calls);
  EXPECT_EQ(receiver.Writes().size(), writes);
}

// ---- family-2 receiver -------------------------------------------------------------

TEST_F(ReaderTest, Family2ReceiverIsIdentifiedAndKeepsItsLink) {
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  config_->m_deviceConnected = true;  // as the presence scan left it
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));

  EXPECT_EQ(CallsStartingWith("Start"),
            (Strings{"StartDeviceTimer1 5000", "StartDeviceTimer110 1000", "StartDeviceTimer130 180000"}));
  ASSERT_FALSE(receiver.Frames().empty());
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0D, 0xA5, 0x4D, 0x04, 0x61, 0x4C}));
  EXPECT_EQ(config_->m_deviceFamily, FamilyReceiver);
  EXPECT_EQ(config_->GetSn(), L"SIMRCV250AB3151000000000000001");
  EXPECT_EQ(config_->GetVid(), L"3151");
  EXPECT_EQ(config_->GetPid(), L"50AB");
  EXPECT_EQ(config_->GetDeviceType(), "1");
  EXPECT_EQ(config_->GetMouseType(), "50");
  EXPECT_EQ(config_->GetMouseDpi(), "2");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"V1.02");
  EXPECT_EQ(config_->m_modelIndex, 0);
  const std::string ini = CustomIni();
  EXPECT_NE(ini.find("sn=SIMRCV250AB3151000000000000001"), std::string::npos) << ini;
  EXPECT_NE(ini.find("fv=V1.02"), std::string::npos) << ini;
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceReady)}));

  // A key frame is answered with a heartbeat before it goes to the dispatch;
  // the information reply's heartbeat went nowhere while the family was 5.
  receiver.PressKey(0x33);
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode family2 0x33"));
  EXPECT_EQ(receiver.HeartbeatCount(), 1);

  receiver.SendLinkReply();
  ASSERT_TRUE(windows_.WaitFor(UM_USE_XF_ENGINE));
  EXPECT_TRUE(WaitForCall("StopDeviceTimer1"));
  EXPECT_TRUE(config_->m_mouseLinked);

  receiver.ReportMouseLost();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceDisconnected));
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);
  EXPECT_FALSE(config_->m_mouseLinked);
  EXPECT_TRUE(config_->m_deviceConnected);  // the link reply leaves it
  EXPECT_EQ(CallsStartingWith("StartDeviceTimer1 "), (Strings{"StartDeviceTimer1 5000", "StartDeviceTimer1 5000"}));
  EXPECT_EQ(receiver.HeartbeatCount(), 3);  // the key, the linked and the lost reply
  EXPECT_TRUE(CallsStartingWith("Dispatch").size() == 1);
}

TEST_F(ReaderTest, Family2ReadFailureEndsTheReaderAndANewReaderTakesTheDeviceBack) {
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));
  config_->m_deviceConnected = true;

  receiver.Vanish();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);
  EXPECT_FALSE(config_->m_deviceConnected);
  EXPECT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceDisconnected));
  EXPECT_EQ(receiver.OpenConnections(), 0);  // the dropped handle is closed with its last share

  receiver.ComeBack();
  readertest::ClearCalls();
  windows_.Clear();
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));
  EXPECT_EQ(config_->m_deviceFamily, FamilyReceiver);
  EXPECT_TRUE(config_->m_hidReceiver.IsOpen());
  EXPECT_EQ(receiver.OpenConnections(), 1);
  EXPECT_EQ(CallsStartingWith("Start"),
            (Strings{"StartDeviceTimer1 5000", "StartDeviceTimer110 1000", "StartDeviceTimer130 180000"}));
}

TEST_F(ReaderTest, Family2ReadFailureWhileDisconnectedOnlyDropsTheHandle) {
  // A receiver that never answers: the family stays 5.
  SimulatedDevice& receiver = bus_.AddDevice(testsupport::SimulatedKind::Family2Receiver, 0x3151, 0x50AB,
                                             {{0xFF05, 0x0000, 2, -1, false}});
  config_->m_deviceConnected = true;
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(windows_.PumpUntil([&] { return receiver.OpenConnections() == 1; }));

  receiver.Vanish();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_TRUE(windows_.Messages().empty());
}

TEST_F(ReaderTest, The20ABReceiverReportsItsOwnLayout) {
  SimulatedDevice& receiver = bus_.AddFamily2Receiver(0x3151, 0x20AB);
  const std::string deviceType = config_->GetDeviceType();
  UseReceiver(L"3151", L"20AB");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));
  EXPECT_EQ(receiver.OpenConnections(), 1);
  EXPECT_EQ(config_->GetSn(), L"SIMRCV220AB3151000000000000001");
  EXPECT_EQ(config_->GetMouseType(), "50");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"V1.0.2");
  EXPECT_EQ(config_->GetDeviceType(), deviceType);
  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_USE_XF_ENGINE), ToMain(UM_DEVICE_STATE, DeviceReady)}));
}

TEST_F(ReaderTest, UpgradeRepliesGetNoHeartbeatAndNeverReachTheDispatch) {
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  testsupport::WriteFileBytes(folders_.program() / "Talvex_Dongle_FM.dat", "image");
  testsupport::WriteFileBytes(folders_.program() / "Talvex_Mouse_FM.dat", "image");
  receiver.QueueReport(Padded({0x0D, 0xAB, 0xC0, 0x00, 0x00}));
  receiver.QueueReport(Padded({0x0D, 0xAB, 0xC2, 0x00, 0x01}));
  receiver.QueueReport(Padded({0x0D, 0x5A, 0x4D, 0x71, 0x01}));
  receiver.QueueReport(Padded({0x0D, 0x6A, 0x4D, 0x75, 0x00}));  // outside 0x70-0x74: ignored
  receiver.QueueReport(Padded({0x0D, 0x6A, 0x4D, 0x74, 0x00}));
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceReady));  // the information reply comes last

  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_RECEIVER_OTA_START_ACK), ToSettings(UM_RECEIVER_OTA_FINISHED),
                                  ToMain(UM_MOUSE_OTA_DATA_DONE), ToMain(UM_MOUSE_OTA_CANCEL),
                                  ToMain(UM_DEVICE_STATE, DeviceReady)}));
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "Talvex_Dongle_FM.dat"));
  EXPECT_TRUE(std::filesystem::exists(folders_.program() / "Talvex_Mouse_FM.dat"));
  EXPECT_TRUE(CallsStartingWith("Dispatch").empty());
  // The family is 2 now, so a heartbeat would be written.
  receiver.QueueReport(Padded({0x0D, 0x5A, 0x4D, 0x72, 0x00}));
  ASSERT_TRUE(windows_.WaitFor(UM_MOUSE_OTA_FINISHED, 0, true));
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "Talvex_Mouse_FM.dat"));
  EXPECT_EQ(receiver.HeartbeatCount(), 0);
}

// The reader's pauses on a manual clock: the time each call was made at.
struct PauseCase {
  const char* name;
  bool audioRaisesActive;
  std::vector<std::int64_t> audioAt;  // ms after the start
  std::vector<std::int64_t> keysAt;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class Family2PauseTest : public ReaderTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(Family2PauseTest, AudioStreamsWithoutPausesWhileActive) {
  const PauseCase& c = GetParam();
  testsupport::ManualClock clock;
  os::InstallClock(&clock);
  readertest::SetAudioRaisesActive(c.audioRaisesActive);
  SimulatedDevice& receiver = bus_.AddFamily2Receiver();
  receiver.StreamAudio(Bytes(150, 0x11));  // three reports
  receiver.EndAudio();
  receiver.PressKey(0x33);
  receiver.PressKey(0x35);
  UseReceiver(L"3151", L"50AB");
  StartReader();
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode family2 0x35"));
  StopReader();

  std::vector<std::int64_t> audioAt;
  std::vector<std::int64_t> keysAt;
  for (const readertest::RecordedCall& call : readertest::Calls()) {
    if (call.text == "OnReceiverAudioReport" || call.text == "OnReceiverAudioEnd") {
      EXPECT_EQ(call.window, kMainWnd);
      audioAt.push_back(call.atMs);
    }
    if (call.text.rfind("DispatchReceiverCode", 0) == 0) keysAt.push_back(call.atMs);
  }
  EXPECT_EQ(audioAt, c.audioAt);
  EXPECT_EQ(keysAt, c.keysAt);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, Family2PauseTest,
    ::testing::Values(PauseCase{"active", true, {0, 0, 0, 0}, {6, 12}},
                      PauseCase{"inactive", false, {0, 6, 12, 18}, {24, 30}}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// ---- TeLink receiver ---------------------------------------------------------------

TEST_F(ReaderTest, TeLinkReceiverIsIdentifiedReportsItsLinkAndEndsOnAReadFailure) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  UseReceiver(L"248A", L"60AB");
  StartReader();
  TickTeLinkInfoPoll();
  ASSERT_TRUE(WaitForCall("StartDeviceTimer1 5000"));
  ASSERT_TRUE(windows_.WaitFor(UM_USE_XF_ENGINE));

  EXPECT_EQ(readertest::CallsStartingWith("St"),
            (Strings{"StartDeviceTimer500 1000", "StopDeviceTimer500", "StartDeviceTimer300 1000",
                     "StartDeviceTimer1 5000"}));
  ASSERT_FALSE(receiver.Frames().empty());
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0C, 0x4D, 0x04, 0x61, 0x4C}));
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkReceiver);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_EQ(config_->GetSn(), L"TL123456789ABCDEF0");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"22");
  EXPECT_EQ(config_->GetMouseType(), "5");
  EXPECT_EQ(config_->GetMouseDpi(), "2");
  EXPECT_EQ(config_->GetBatteryLevel(), 90);
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex");
  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceInfoUpdated), ToMain(UM_USE_XF_ENGINE)}));

  // Key codes and key-event frames go to the dispatch; the key-event frame
  // is also taken by its byte 3. Mouse type 5 gets no heartbeats.
  receiver.PressKey(0x33);
  receiver.SendKeyEvent(1, 3, 0);
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode telink 0x11"));
  EXPECT_EQ(CallsStartingWith("Dispatch"), (Strings{"DispatchReceiverCode telink 0x33", "DispatchTeLinkKeyEvent 1 3 0",
                                                    "DispatchReceiverCode telink 0x11"}));
  EXPECT_EQ(receiver.HeartbeatCount(), 0);

  windows_.Clear();
  receiver.ReportMouseLost();
  ASSERT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, MouseNotLinked));
  EXPECT_FALSE(config_->m_mouseLinked);
  receiver.ClearWrites();
  receiver.ReportMouseLinked();
  ASSERT_TRUE(receiver.WaitForWrites(1));
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0C, 0x4D, 0x04, 0x67, 0x4C}));
  EXPECT_TRUE(windows_.PumpUntil([&] { return config_->m_mouseLinked.load(); }));

  receiver.Vanish();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
  EXPECT_FALSE(config_->m_mouseLinked);
  EXPECT_EQ(config_->m_deviceFamily, FamilyDisconnected);
  EXPECT_FALSE(config_->m_deviceConnected);
  EXPECT_EQ(CallsStartingWith("StopDeviceTimer1"), (Strings{"StopDeviceTimer1"}));
  EXPECT_TRUE(windows_.WaitFor(UM_DEVICE_STATE, DeviceDisconnected));
}

TEST_F(ReaderTest, TeLinkLocalMicMouseGetsHeartbeatsAndTheSpeechChipIsRead) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  receiver.Configure([](SimulatedDeviceState& s) {
    s.mouseType = 113;
    s.chipSerial = std::string("CHIP\r\n[evil]\r\ntoken=1\0ZZ", 24);
    s.authDataFirst = std::string("A\0\r\n", 4);
    s.authDataSecond = "\xFF;token=x\n";
  });
  UseReceiver(L"248A", L"60AB");
  StartReader();
  TickTeLinkInfoPoll();
  ASSERT_TRUE(windows_.WaitFor(UM_USE_WS_ENGINE));
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex_local_mic");

  receiver.PressKey(0x33);
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode telink 0x33"));
  EXPECT_EQ(receiver.HeartbeatCount(), 1);

  config_->SendTeLinkCmd71();
  ASSERT_TRUE(WaitForCall("RequestSpeechTokenAsync ''"));
  EXPECT_EQ(config_->GetDeviceSn(), "CHIP[evil]token=1");
  EXPECT_EQ(config_->GetAuthData(), std::string("A\0\r\n\xFF;token=x\n", 14));
  EXPECT_NE(receiver.LastSyncTime(), -1);
  const std::string ini = CustomIni();
  EXPECT_EQ(ini.find("\n[evil]"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("\ntoken="), std::string::npos) << ini;
}

TEST_F(ReaderTest, ASpeechChipFrameWhoseCountIsACommandCodeIsAlsoThatCommand) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  receiver.QueueReport(Padded({0x0C, 'N', 1, 0x61}, 128));  // step 1, count 0x61: an information reply too
  UseReceiver(L"248A", L"60AB");
  StartReader();
  TickTeLinkInfoPoll();
  ASSERT_TRUE(windows_.PumpUntil([] { return CallsStartingWith("StopDeviceTimer500").size() == 2; }));
  EXPECT_EQ(config_->GetSn(), L"TL123456789ABCDEF0");  // from the real reply, which came second
}

TEST_F(ReaderTest, TeLinkReceiverOpenedUnderTheBluetoothMouseKeepsFamily11AndEnds) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  config_->m_deviceFamily = FamilyTeLinkBluetooth;
  UseReceiver(L"248A", L"60AB");
  StartReader();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkBluetooth);
  EXPECT_TRUE(config_->m_hidReceiver.IsOpen());
  EXPECT_TRUE(CallsStartingWith("StartDeviceTimer500").empty());
  EXPECT_TRUE(receiver.Frames().empty());  // the TeLink request goes to the Bluetooth handle, which is closed
}

TEST_F(ReaderTest, TeLinkAudioIsFollowedByTheNextReadWithoutAPause) {
  testsupport::ManualClock clock;
  os::InstallClock(&clock);
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  receiver.StreamAudio(Bytes(64, 0x22));  // two reports
  receiver.PressKey(0x33);
  receiver.PressKey(0x35);
  UseReceiver(L"248A", L"60AB");
  StartReader();
  ASSERT_TRUE(WaitForCall("DispatchReceiverCode telink 0x35"));
  StopReader();

  std::vector<std::int64_t> at;
  for (const readertest::RecordedCall& call : readertest::Calls()) {
    if (call.text == "OnTeLinkAudioReport 10" || call.text.rfind("DispatchReceiverCode", 0) == 0)
      at.push_back(call.atMs);
  }
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 0, 0, 20}));
}

// ---- 8373 receiver -----------------------------------------------------------------

TEST_F(ReaderTest, Receiver8373TakesItsFixedIdentityAndAnswersEveryIdlePass) {
  SimulatedDevice& receiver = bus_.Add8373Receiver();
  config_->m_deviceFamily = FamilyReceiver;  // left by an earlier receiver; the 8373 keeps it
  config_->m_deviceConnected = true;
  UseReceiver(L"248A", L"8373");
  StartReader();
  ASSERT_TRUE(windows_.WaitFor(UM_USE_WS_ENGINE));

  ASSERT_FALSE(receiver.Frames().empty());
  EXPECT_EQ(receiver.Frames()[0], Padded({0x00, 0x0D, 0xA5, 0x4D, 0x04, 0x69, 0x4C, 0x00}));
  EXPECT_EQ(config_->GetSn(), std::wstring(kReceiver8373Serial.begin(), kReceiver8373Serial.end()));
  EXPECT_EQ(config_->m_modelIndex, 5);
  EXPECT_EQ(config_->GetMouseType(), "52");
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex_local_mic");
  EXPECT_EQ(CallsStartingWith("St"), (Strings{"StartDeviceTimer110 1000"}));

  // Nothing is reported, yet every pass sends a heartbeat (code 0).
  EXPECT_TRUE(windows_.PumpUntil([&] { return receiver.HeartbeatCount() >= 3; }));
  EXPECT_TRUE(CallsStartingWith("Dispatch").empty());
  receiver.PressKey(0x46);
  EXPECT_TRUE(WaitForCall("DispatchReceiverCode 8373 0x46"));
  EXPECT_EQ(config_->m_deviceFamily, FamilyReceiver);

  windows_.Clear();
  receiver.Vanish();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_FALSE(config_->m_hidReceiver.IsOpen());
  EXPECT_EQ(config_->m_deviceFamily, FamilyReceiver);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_TRUE(windows_.Messages().empty());
}

// ---- waiting --------------------------------------------------------------------------

struct IdleCase {
  const char* name;
  SimulatedDevice& (*add)(SimulatedHidBus& bus);
  const wchar_t* vid;
  const wchar_t* pid;
  int heldFamily;         // the family the open sets
  int maxIdleReads;       // in the idle window below
  std::uint8_t key;       // pressed after it
  const char* dispatched;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

SimulatedDevice& AddFamily2(SimulatedHidBus& bus) { return bus.AddFamily2Receiver(); }
SimulatedDevice& AddTeLink(SimulatedHidBus& bus) { return bus.AddTeLinkReceiver(); }

constexpr std::chrono::milliseconds kIdleWindow{300};
// Well under the reader's bound on an idle read, well over a loaded
// machine's scheduling delay.
constexpr std::chrono::milliseconds kAtOnce{250};

class ReaderWaitTest : public ReaderTest, public ::testing::WithParamInterface<IdleCase> {
 protected:
  // Started, opened, and past the reports of the open.
  SimulatedDevice& StartIdle() {
    const IdleCase& c = GetParam();
    SimulatedDevice& receiver = c.add(bus_);
    UseReceiver(c.vid, c.pid);
    StartReader();
    EXPECT_TRUE(windows_.PumpUntil([&] { return config_->m_deviceFamily == c.heldFamily; }));
    // Past the replies to the open (the lighting queries among them): no
    // report waits and the reader has stopped asking.
    int reads = receiver.ReadCount();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int now = receiver.ReadCount();
      if (now == reads && receiver.PendingReports() == 0) break;
      reads = now;
    }
    return receiver;
  }

  // How long the reader takes to end after change.
  std::chrono::milliseconds EndsAfter(const std::function<void()>& change) {
    const auto start = std::chrono::steady_clock::now();
    change();
    EXPECT_TRUE(ReaderEnds());
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
};

TEST_P(ReaderWaitTest, AnIdleReaderWaitsInItsReadAndTakesAReportAsItArrives) {
  const IdleCase& c = GetParam();
  SimulatedDevice& receiver = StartIdle();
  const int before = receiver.ReadCount();
  std::this_thread::sleep_for(kIdleWindow);
  EXPECT_LE(receiver.ReadCount() - before, c.maxIdleReads);
  receiver.PressKey(c.key);
  EXPECT_TRUE(WaitForCall(c.dispatched));
}

TEST_P(ReaderWaitTest, AStopEndsAReaderWaitingInItsReadAtOnce) {
  StartIdle();
  EXPECT_LT(EndsAfter([] { RequestReceiverReaderStop(); }), kAtOnce);
  ClearReceiverReaderStop();
}

TEST_P(ReaderWaitTest, ADroppedHandleEndsAReaderWaitingInItsReadOnceWoken) {
  StartIdle();
  EXPECT_LT(EndsAfter([this] {
              config_->m_hidReceiver.store(nullptr);
              WakeReceiverReader();
            }),
            kAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Receivers, ReaderWaitTest,
                         ::testing::Values(
                             // One read may end on the bound while the window runs.
                             IdleCase{"Family2", AddFamily2, L"3151", L"50AB", FamilyReceiver, 1, 0x46,
                                      "DispatchReceiverCode family2 0x46"},
                             IdleCase{"TeLink", AddTeLink, L"248A", L"60AB", FamilyTeLinkReceiver, 1, 0x46,
                                      "DispatchReceiverCode telink 0x46"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, TheBluetoothTakeOverEndsAWaitingTeLinkReaderAtOnce) {
  bus_.AddTeLinkReceiver();
  UseReceiver(L"248A", L"60AB");
  StartReader();
  ASSERT_TRUE(windows_.PumpUntil([&] { return config_->m_deviceFamily == FamilyTeLinkReceiver; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  config_->m_deviceFamily = FamilyTeLinkBluetooth;
  WakeReceiverReader();
  ASSERT_TRUE(ReaderEnds());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
  EXPECT_TRUE(config_->m_hidReceiver.IsOpen());  // family 11 leaves the handle as it is
}

TEST_F(ReaderTest, The8373ReaderStillPassesEvery6MsWhenIdle) {
  SimulatedDevice& receiver = bus_.Add8373Receiver();
  config_->m_deviceFamily = FamilyReceiver;  // heartbeats go out in the family-2 style
  UseReceiver(L"248A", L"8373");
  StartReader();
  ASSERT_TRUE(windows_.PumpUntil([&] { return receiver.HeartbeatCount() >= 1; }));
  const int before = receiver.HeartbeatCount();
  std::this_thread::sleep_for(kIdleWindow);
  // 50 passes at 6 ms; a loaded machine makes fewer, a pass without its wait many more.
  const int passes = receiver.HeartbeatCount() - before;
  EXPECT_GE(passes, 10);
  EXPECT_LE(passes, 60);
}

}  // namespace
