// The command senders of the settings object against simulated devices:
// which bytes reach which device for each family and set of open handles,
// the gates, the settings they store and the messages they post; and the
// simulated devices' answers to the requests.
#include "device/command_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "support/foreign_app.h"
#include "os/window_system.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"

namespace {

using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;
using Bytes = std::vector<std::uint8_t>;

enum class Handles { None, Receiver, Bluetooth, Both };
enum class Target { Nothing, Receiver, Bluetooth };

// 2024-05-24 14:18:26 UTC: its bytes from low to high are B2 A1 50 66.
constexpr std::int64_t kSyncTime = 0x6650A1B2;

class SendersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::InstallClock(&clock_);
    // Devices whose output report length is unknown receive each write as
    // the sender handed it, so the buffer length shows as well.
    for (SimulatedDevice* device : {&family2_, &teLink_, &mouse_}) device->SetOutputReportLength(0);
  }
  void TearDown() override {
    config_->m_hidReceiver.store(nullptr);
    config_->m_hidBluetooth.store(nullptr);
    os::InstallClock(nullptr);
    os::testing::ResetWindowSystem();
  }

  // The family-2 receiver or the TeLink receiver behind the receiver handle,
  // whichever the family speaks to; the mouse behind the Bluetooth handle.
  void Connect(int family, Handles handles) {
    config_->m_deviceFamily.store(family);
    receiver_ = family == FamilyTeLinkReceiver ? &teLink_ : &family2_;
    const bool withReceiver = handles == Handles::Receiver || handles == Handles::Both;
    const bool withBluetooth = handles == Handles::Bluetooth || handles == Handles::Both;
    config_->m_hidReceiver.store(withReceiver ? Open(*receiver_) : nullptr);
    config_->m_hidBluetooth.store(withBluetooth ? Open(mouse_) : nullptr);
    for (SimulatedDevice* device : {&family2_, &teLink_, &mouse_}) device->ClearWrites();
  }

  HidDevicePtr Open(const SimulatedDevice& device) {
    return ShareHidDevice(hid_open_path(device.ProtocolPath().c_str()));
  }

  std::vector<Bytes> AllFrames() const {
    std::vector<Bytes> frames;
    for (const SimulatedDevice* device : {&family2_, &teLink_, &mouse_}) {
      for (Bytes& frame : device->Frames()) frames.push_back(std::move(frame));
    }
    return frames;
  }

  testsupport::ManualClock clock_{0, kSyncTime};
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  SimulatedHidBus bus_;
  SimulatedDevice& family2_ = bus_.AddFamily2Receiver();
  SimulatedDevice& teLink_ = bus_.AddTeLinkReceiver();
  SimulatedDevice& mouse_ = bus_.AddTeLinkBluetoothMouse();
  SimulatedDevice* receiver_ = &family2_;
};

Bytes Padded(Bytes bytes, std::size_t length) {
  bytes.resize(length, 0);
  return bytes;
}

struct SenderCase {
  const char* name;
  int family;
  Handles handles;
  std::function<void(CAppConfig&)> send;
  Target target;
  Bytes bytes = {};        // the significant start of the frame
  std::size_t length = 0;  // the buffer handed to the write; the rest is zeros
};

constexpr int F2 = FamilyReceiver;
constexpr int F5 = FamilyDisconnected;
constexpr int F10 = FamilyTeLinkReceiver;
constexpr int F11 = FamilyTeLinkBluetooth;
constexpr std::size_t R64 = kReceiverFrameLength;
constexpr std::size_t T21 = kTeLinkFrameLength;

const std::vector<SenderCase>& SenderCases() {
  using H = Handles;
  using T = Target;
  static const std::vector<SenderCase> cases = {
      {"heartbeat, family 2", F2, H::Both, [](CAppConfig& c) { c.SendHeartbeat(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x10, 0x4C}, R64},
      {"heartbeat, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SendHeartbeat(); }, T::Receiver,
       {0x0C, 0x4D, 0x04, 0x10, 0x4C}, T21},
      {"heartbeat, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SendHeartbeat(); }, T::Bluetooth,
       {0x0C, 0x4D, 0x04, 0x10, 0x4C}, T21},
      {"heartbeat, disconnected", F5, H::Both, [](CAppConfig& c) { c.SendHeartbeat(); }, T::Nothing},
      {"heartbeat, family 2 without its handle", F2, H::Bluetooth, [](CAppConfig& c) { c.SendHeartbeat(); },
       T::Nothing},

      {"key mapping, family 2 without Bluetooth", F2, H::Receiver,
       [](CAppConfig& c) { c.SetKeyMapping(2, 3, 0x45); }, T::Nothing},
      {"key mapping, family 2 goes to the Bluetooth handle", F2, H::Both,
       [](CAppConfig& c) { c.SetKeyMapping(2, 3, 0x45); }, T::Bluetooth,
       {0x0C, 0x4D, 0x07, 0x11, 0x02, 0x03, 0x45, 0x4C}, T21},
      {"key mapping, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SetKeyMapping(8, 1, 0x1FF); },
       T::Receiver, {0x0C, 0x4D, 0x07, 0x11, 0x08, 0x01, 0xFF, 0x4C}, T21},
      {"key mapping, disconnected goes to the Bluetooth handle", F5, H::Both,
       [](CAppConfig& c) { c.SetKeyMapping(1, 1, 7); }, T::Bluetooth,
       {0x0C, 0x4D, 0x07, 0x11, 0x01, 0x01, 0x07, 0x4C}, T21},

      {"report rate 9 sends index 0", F11, H::Both, [](CAppConfig& c) { c.SetMouseReportRate("9"); },
       T::Bluetooth, {0x0C, 0x4D, 0x05, 0x13, 0x00, 0x4C}, T21},
      {"report rate 3, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SetMouseReportRate("3"); },
       T::Receiver, {0x0C, 0x4D, 0x05, 0x13, 0x03, 0x4C}, T21},
      {"report rate, family 2", F2, H::Both, [](CAppConfig& c) { c.SetMouseReportRate("3"); }, T::Nothing},

      {"Ctrl+V, family 2", F2, H::Both, [](CAppConfig& c) { c.SendKeyChord(0x01, 0x19); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x06, 0x20, 0x01, 0x19, 0x4C}, R64},
      {"Win+L, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SendKeyChord(0x08, 0x0F); }, T::Bluetooth,
       {0x0C, 0x4D, 0x06, 0x20, 0x08, 0x0F, 0x4C}, T21},

      {"information request goes to the receiver whatever the family", F10, H::Receiver,
       [](CAppConfig& c) { c.QueryMouseInfo(); }, T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0x61, 0x4C}, R64},
      {"information request, disconnected", F5, H::Receiver, [](CAppConfig& c) { c.QueryMouseInfo(); },
       T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0x61, 0x4C}, R64},
      {"information request with only the Bluetooth mouse", F11, H::Bluetooth,
       [](CAppConfig& c) { c.QueryMouseInfo(); }, T::Nothing},
      {"TeLink information request", F10, H::Both, [](CAppConfig& c) { c.QueryMouseInfoTeLink(); },
       T::Receiver, {0x0C, 0x4D, 0x04, 0x61, 0x4C}, T21},
      {"TeLink information request, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.QueryMouseInfoTeLink(); },
       T::Bluetooth, {0x0C, 0x4D, 0x04, 0x61, 0x4C}, T21},
      {"TeLink information request, family 2", F2, H::Both,
       [](CAppConfig& c) { c.QueryMouseInfoTeLink(); }, T::Nothing},

      {"microphone open, family 2: a 32-byte buffer", F2, H::Both,
       [](CAppConfig& c) { c.SetMicrophone(true); }, T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0x62, 0x4C},
       kReceiverMicrophoneFrameLength},
      {"microphone close, family 2", F2, H::Receiver, [](CAppConfig& c) { c.SetMicrophone(false); },
       T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0x63, 0x4C}, kReceiverMicrophoneFrameLength},
      {"microphone close, TeLink receiver", F10, H::Receiver, [](CAppConfig& c) { c.SetMicrophone(false); },
       T::Receiver, {0x0C, 0x4D, 0x04, 0x63, 0x4C}, T21},
      {"microphone open, Bluetooth", F11, H::Bluetooth, [](CAppConfig& c) { c.SetMicrophone(true); },
       T::Bluetooth, {0x0C, 0x4D, 0x04, 0x62, 0x4C}, T21},
      {"microphone, no handle", F2, H::None, [](CAppConfig& c) { c.SetMicrophone(true); }, T::Nothing},
      {"microphone, disconnected", F5, H::Both, [](CAppConfig& c) { c.SetMicrophone(true); }, T::Nothing},

      {"toggle, TeLink receiver", F10, H::Receiver, [](CAppConfig& c) { c.SendDeviceToggleFG(); },
       T::Receiver, {0x0C, 0x4D, 0x04, 0x67, 0x4C}, T21},
      {"toggle, family 2", F2, H::Receiver, [](CAppConfig& c) { c.SendDeviceToggleFG(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x67, 0x4C}, R64},
      {"toggle, no handle", F10, H::None, [](CAppConfig& c) { c.SendDeviceToggleFG(); }, T::Nothing},

      {"DPI 4, family 2", F2, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"4"}); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x05, 0x68, 0x04, 0x4C}, R64},
      {"DPI 0, family 2", F2, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"0"}); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x05, 0x68, 0x00, 0x4C}, R64},
      {"DPI 8, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"8"}); },
       T::Bluetooth, {0x0C, 0x4D, 0x05, 0x68, 0x08, 0x4C}, T21},
      {"DPI 5 is no family-2 level", F2, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"5"}); },
       T::Nothing},
      {"DPI 0 is no TeLink level", F10, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"0"}); },
       T::Nothing},
      {"DPI 12 is no level", F10, H::Both, [](CAppConfig& c) { c.SetMouseDpi(DeviceDpiLevel{"12"}); },
       T::Nothing},

      {"link check, family 2", F2, H::Both, [](CAppConfig& c) { c.SendLinkCheck(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x69, 0x4C}, R64},
      {"link check, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SendLinkCheck(); }, T::Bluetooth,
       {0x0C, 0x4D, 0x04, 0x69, 0x4C}, T21},
      {"speech-chip request, TeLink receiver", F10, H::Receiver, [](CAppConfig& c) { c.SendTeLinkCmd71(); },
       T::Receiver, {0x0C, 0x4D, 0x04, 0x71, 0x4C}, T21},
      {"speech-chip request, family 2", F2, H::Both, [](CAppConfig& c) { c.SendTeLinkCmd71(); }, T::Nothing},

      {"time sync, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SendTimeSync(); }, T::Receiver,
       {0x0C, 0x4D, 0xB2, 0x72, 0xA1, 0x50, 0x66, 0x4C}, T21},
      {"time sync, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SendTimeSync(); }, T::Bluetooth,
       {0x0C, 0x4D, 0xB2, 0x72, 0xA1, 0x50, 0x66, 0x4C}, T21},
      {"time sync, family 2", F2, H::Both, [](CAppConfig& c) { c.SendTimeSync(); }, T::Nothing},

      {"lighting mode query", F2, H::Both, [](CAppConfig& c) { c.QueryLightingMode(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x83, 0x4C}, R64},
      {"lighting mode", F2, H::Both, [](CAppConfig& c) { c.SetLightingMode(3); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x05, 0x84, 0x03, 0x4C}, R64},
      {"lighting brightness query", F2, H::Both, [](CAppConfig& c) { c.QueryLightingBrightness(); },
       T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0x85, 0x4C}, R64},
      {"lighting brightness", F2, H::Both, [](CAppConfig& c) { c.SetLightingBrightness(80); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x05, 0x86, 80, 0x4C}, R64},
      {"lighting speed query", F2, H::Both, [](CAppConfig& c) { c.QueryLightingSpeed(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x87, 0x4C}, R64},
      {"lighting speed", F2, H::Both, [](CAppConfig& c) { c.SetLightingSpeed(2); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x05, 0x88, 0x02, 0x4C}, R64},
      {"lighting colour query", F2, H::Both, [](CAppConfig& c) { c.QueryLightingColor(); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0x89, 0x4C}, R64},
      {"lighting colour sends the low byte", F2, H::Both, [](CAppConfig& c) { c.SetLightingColor(0x105); },
       T::Receiver, {0x0D, 0xA5, 0x4D, 0x05, 0x8A, 0x05, 0x4C}, R64},
      {"lighting colour, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SetLightingColor(5); },
       T::Nothing},
      {"lighting colour, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SetLightingColor(5); }, T::Nothing},

      {"RGB on, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SendRgbOn(); }, T::Receiver,
       {0x0C, 0x4D, 0x04, 0x83, 0x4C}, T21},
      {"RGB off, family 2 goes to the Bluetooth handle", F2, H::Both, [](CAppConfig& c) { c.SendRgbOff(); },
       T::Bluetooth, {0x0C, 0x4D, 0x04, 0x84, 0x4C}, T21},

      {"presentation mode 3: length byte 4", F2, H::Both, [](CAppConfig& c) { c.SendPresentationMode(3); },
       T::Receiver, {0x0D, 0xA5, 0x4D, 0x04, 0xAA, 0x03, 0x4C}, R64},
      {"presentation mode, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.SendPresentationMode(3); },
       T::Nothing},
      {"pen mode enter", F2, H::Both, [](CAppConfig& c) { c.SetMouseMode(true); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0xAB, 0x4C}, R64},
      {"pen mode leave", F2, H::Both, [](CAppConfig& c) { c.SetMouseMode(false); }, T::Receiver,
       {0x0D, 0xA5, 0x4D, 0x04, 0xAC, 0x4C}, R64},
      {"pen mode, Bluetooth", F11, H::Both, [](CAppConfig& c) { c.SetMouseMode(true); }, T::Nothing},

      {"mouse OTA start", F2, H::Both, [](CAppConfig& c) { c.StartMouseOta(); }, T::Receiver,
       {0x0D, 0xA6, 0x4D, 0x04, 0x70, 0x4C}, R64},
      {"mouse OTA start, TeLink receiver", F10, H::Both, [](CAppConfig& c) { c.StartMouseOta(); },
       T::Nothing},
      {"receiver OTA start whatever the family", F11, H::Both, [](CAppConfig& c) { c.StartReceiverOta(); },
       T::Receiver, {0x0D, 0xBA, 0xC0}, R64},
      {"receiver OTA start, no receiver", F2, H::Bluetooth, [](CAppConfig& c) { c.StartReceiverOta(); },
       T::Nothing},
  };
  return cases;
}

TEST_F(SendersTest, EachSenderWritesItsFrameOnTheHandleOfTheFamilyOrNothing) {
  for (const SenderCase& c : SenderCases()) {
    SCOPED_TRACE(c.name);
    Connect(c.family, c.handles);
    c.send(*config_);
    if (c.target == Target::Nothing) {
      EXPECT_TRUE(AllFrames().empty());
      continue;
    }
    const SimulatedDevice& target = c.target == Target::Receiver ? *receiver_ : mouse_;
    const std::vector<Bytes> frames = target.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Padded(c.bytes, c.length));
    EXPECT_EQ(AllFrames().size(), 1u) << "a frame also reached another device";
  }
}

TEST_F(SendersTest, MicrophoneIsLeftAloneForMouseType113) {
  config_->SetMouseType("113");
  for (bool open : {true, false}) {
    Connect(F10, Handles::Both);
    config_->SetMicrophone(open);
    EXPECT_TRUE(AllFrames().empty());
  }
}

TEST_F(SendersTest, ClosingTheMicrophonePostsTheEndOfRecordingForTheTeLinkFamilies) {
  std::vector<unsigned> received;
  os::WindowCreateParams params;
  params.className = kMainWindowClass;
  params.proc = [&](os::WindowHandle, unsigned message, os::Wparam, os::Lparam) -> os::Lresult {
    if (message >= os::WM_USER) received.push_back(message);
    return 0;
  };
  ASSERT_NE(os::CreateWindowW(params), nullptr);

  struct Case {
    int family;
    bool open;
    const char* mouseType;
    std::vector<unsigned> posted;
  } cases[] = {
      {F10, false, "5", {UM_RECEIVER_RECORDING_ENDED}},
      {F11, false, "5", {UM_RECORDING_ENDED}},
      {F2, false, "5", {}},  // the receiver reports its end of audio itself
      {F10, true, "5", {}},
      {F11, false, "113", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "family " << c.family << (c.open ? " open" : " close"));
    config_->SetMouseType(c.mouseType);
    Connect(c.family, Handles::Both);
    received.clear();
    config_->SetMicrophone(c.open);
    os::RunUntilIdle();
    EXPECT_EQ(received, c.posted);
  }
}

TEST_F(SendersTest, ReportRateIsStoredAsGivenEvenWhenNothingIsSent) {
  Connect(F2, Handles::Both);
  config_->SetMouseReportRate("9");
  EXPECT_TRUE(AllFrames().empty());
  EXPECT_EQ(config_->GetMouseRate(), "9");
  Connect(F11, Handles::Both);
  config_->SetMouseReportRate("2");
  EXPECT_EQ(config_->GetMouseRate(), "2");
}

TEST_F(SendersTest, TimeSyncStoresTheTimeEvenWhenNothingIsSent) {
  Connect(F2, Handles::Both);
  config_->SendTimeSync();
  EXPECT_EQ(config_->m_syncTime.load(), static_cast<int>(kSyncTime));
  clock_.Advance(std::chrono::seconds(5));
  Connect(F11, Handles::Bluetooth);
  config_->SendTimeSync();
  EXPECT_EQ(config_->m_syncTime.load(), static_cast<int>(kSyncTime + 5));
  EXPECT_EQ(mouse_.LastSyncTime(), kSyncTime + 5);
}

TEST_F(SendersTest, DpiSenderAndDpiSettingAreDistinct) {
  Connect(F2, Handles::Receiver);
  config_->SetMouseDpi("3");  // the setting: nothing is sent
  EXPECT_TRUE(AllFrames().empty());
  EXPECT_EQ(config_->GetMouseDpi(), "3");
  config_->SetMouseDpi(DeviceDpiLevel{"1"});  // the command: nothing is stored
  EXPECT_EQ(config_->GetMouseDpi(), "3");
  EXPECT_EQ(family2_.State().dpi, 1);
}

TEST_F(SendersTest, OtaStartsReturnTheWriteResult) {
  for (SimulatedDevice* device : {&family2_, &teLink_, &mouse_}) device->SetOutputReportLength(64);
  Connect(F2, Handles::Receiver);
  EXPECT_EQ(config_->StartMouseOta(), 64);
  EXPECT_EQ(config_->StartReceiverOta(), 64);
  family2_.Vanish();
  EXPECT_EQ(config_->StartMouseOta(), -1);
  Connect(F2, Handles::Bluetooth);
  EXPECT_EQ(config_->StartMouseOta(), -1);
  EXPECT_EQ(config_->StartReceiverOta(), -1);
}

TEST_F(SendersTest, WriteToADeviceThatVanishedIsIgnored) {
  Connect(F10, Handles::Receiver);
  teLink_.Vanish();
  config_->SendHeartbeat();
  config_->SetMicrophone(true);
  EXPECT_TRUE(AllFrames().empty());
}

// ---- the simulated devices' side ------------------------------------------------

class SimulatedRepliesTest : public SendersTest {
 protected:
  // The next report the device sends, as the reader's buffer holds it.
  Bytes NextReport(const HidDevicePtr& device, std::size_t readLength) {
    std::array<std::uint8_t, 256> buffer{};
    const int n = hid_read_timeout(device.get(), buffer.data(), readLength, 1000);
    return n > 0 ? Bytes(buffer.begin(), buffer.begin() + n) : Bytes{};
  }
  static Bytes Start(const Bytes& report, std::size_t n) {
    return Bytes(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(std::min(n, report.size())));
  }
  static std::string Text(const Bytes& report, std::size_t from, std::size_t to) {
    return std::string(report.begin() + static_cast<std::ptrdiff_t>(from),
                       report.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  }
};

TEST_F(SimulatedRepliesTest, Family2ReceiverAnswersInformationLinkAndLighting) {
  family2_.Configure([](testsupport::SimulatedDeviceState& s) {
    s.mouseType = 56;
    s.modelCode = 3;
    s.dpi = 2;
    s.battery = 19;
    s.lightColor = 7;
  });
  Connect(F2, Handles::Receiver);
  const HidDevicePtr receiver = config_->m_hidReceiver.load();

  config_->QueryMouseInfo();
  const Bytes info = NextReport(receiver, 64);
  ASSERT_EQ(info.size(), 64u);
  EXPECT_EQ((Bytes(info.begin(), info.begin() + 4)), (Bytes{0x0D, 0x5A, 0x4D, 0x61}));
  EXPECT_EQ(Text(info, 5, 34), family2_.State().serial);
  EXPECT_EQ(Text(info, 12, 15), "50AB");
  EXPECT_EQ(Text(info, 16, 19), "3151");
  EXPECT_EQ(info[41], 3);
  EXPECT_EQ(info[42], 2);
  EXPECT_EQ(info[43], 56);
  EXPECT_EQ(info[44], 19);
  EXPECT_EQ(Text(info, 46, 50), "V1.02");

  config_->SendLinkCheck();
  EXPECT_EQ(NextReport(receiver, 64)[4], 0);  // linked
  family2_.ReportMouseLost();
  EXPECT_EQ(NextReport(receiver, 64)[4], 1);

  config_->SetLightingColor(9);
  config_->QueryLightingColor();
  const Bytes colour = NextReport(receiver, 64);
  EXPECT_EQ(colour[3], 0x89);
  EXPECT_EQ(colour[5], 9);
  EXPECT_EQ(family2_.HeartbeatCount(), 0);
  config_->SendHeartbeat();
  EXPECT_EQ(family2_.HeartbeatCount(), 1);
}

TEST_F(SimulatedRepliesTest, Receiver20ABSendsTheSerialMouseTypeAndFirmwareLayout) {
  SimulatedDevice& receiver20 = bus_.AddFamily2Receiver(0x3151, 0x20AB);
  receiver20.Configure([](testsupport::SimulatedDeviceState& s) { s.mouseType = 66; });
  const HidDevicePtr device = Open(receiver20);
  config_->m_hidReceiver.store(device);
  config_->QueryMouseInfo();
  const Bytes info = NextReport(device, 64);
  EXPECT_EQ(Text(info, 5, 34), receiver20.State().serial);
  EXPECT_EQ(info[35], 66);
  EXPECT_EQ(Text(info, 36, 41), "V1.0.2");
}

TEST_F(SimulatedRepliesTest, TeLinkReceiverAnswersInformationStateAndSpeechChip) {
  teLink_.Configure([](testsupport::SimulatedDeviceState& s) {
    s.mouseType = 233;
    s.modelCode = 0x0F;
    s.battery = 64;
    s.audioFormat = 0x08;
    s.lightingEffects = true;
  });
  Connect(F10, Handles::Receiver);
  const HidDevicePtr receiver = config_->m_hidReceiver.load();

  config_->QueryMouseInfoTeLink();
  const Bytes info = NextReport(receiver, 128);
  ASSERT_EQ(info.size(), 128u);
  EXPECT_EQ(info[0], 0x0C);
  EXPECT_EQ(info[1], 0x4D);
  EXPECT_EQ(info[3], 0x61);
  EXPECT_EQ(Text(info, 4, 5), "TL");
  EXPECT_EQ(Start(Bytes(info.begin() + 6, info.end()), 8),
            (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
  EXPECT_EQ(info[14], 0x08);
  EXPECT_EQ(info[15], 0x0F);
  EXPECT_EQ(info[17], 233);
  EXPECT_EQ(info[18], 64);
  EXPECT_EQ(info[19], 0x22);

  config_->SetMouseReportRate("1");
  config_->SendLinkCheck();
  const Bytes state = NextReport(receiver, 128);
  EXPECT_EQ((Bytes(state.begin(), state.begin() + 9)),
            (Bytes{0x0C, 0x4D, 0x09, 0x69, 0x00, 64, 0x04, 0x01, 0x01}));

  config_->SendTeLinkCmd71();
  for (std::uint8_t step = 1; step <= 5; ++step) {
    const Bytes piece = NextReport(receiver, 128);
    EXPECT_EQ(piece[1], 0x4E);
    EXPECT_EQ(piece[2], step);
    if (step == 3) {
      EXPECT_EQ(Text(piece, 4, 3 + piece[3]), "CHIP0001");
    }
  }

  teLink_.ReportMouseLost();
  EXPECT_EQ(Start(NextReport(receiver, 128), 5), (Bytes{0x0C, 0x4D, 0x00, 0x00, 0x00}));
  config_->SendLinkCheck();  // still lost
  EXPECT_EQ(Start(NextReport(receiver, 128), 5), (Bytes{0x0C, 0x4D, 0x00, 0x00, 0x00}));
}

TEST_F(SimulatedRepliesTest, ScriptedReportsArriveInOrder) {
  Connect(F10, Handles::Receiver);
  const HidDevicePtr receiver = config_->m_hidReceiver.load();
  teLink_.PressKey(0x37);
  teLink_.SendKeyEvent(1, 3, 4);
  teLink_.StreamAudio(Bytes(40, 0x5A));
  teLink_.ReportMouseLost();
  teLink_.ReportMouseLinked();
  EXPECT_EQ(teLink_.PendingReports(), 6u);

  EXPECT_EQ(Start(NextReport(receiver, 128), 5), (Bytes{0x0C, 0x4D, 0x04, 0x37, 0x4C}));
  EXPECT_EQ(Start(NextReport(receiver, 128), 8), (Bytes{0x0C, 0x4D, 0x07, 0x11, 0x01, 0x03, 0x04, 0x4C}));
  Bytes audio(34, 0x5A);
  audio[0] = 0x1B;
  audio[33] = 0;
  EXPECT_EQ(Start(NextReport(receiver, 128), 34), audio);
  audio.assign(34, 0);
  audio[0] = 0x1B;
  std::fill(audio.begin() + 1, audio.begin() + 9, 0x5A);
  EXPECT_EQ(Start(NextReport(receiver, 128), 34), audio);
  EXPECT_EQ(Start(NextReport(receiver, 128), 5), (Bytes{0x0C, 0x4D, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Start(NextReport(receiver, 128), 5), (Bytes{0x0C, 0x4D, 0x04, 0x70, 0x4C}));
  EXPECT_EQ(teLink_.PendingReports(), 0u);
}

TEST_F(SimulatedRepliesTest, ChordIsTypedThroughTheHardwareKeyboard) {
  testsupport::ForeignTextField field;
  field.Activate();
  ASSERT_TRUE(os::SetClipboardText(L"pasted by the mouse"));
  Connect(F11, Handles::Bluetooth);
  config_->SendKeyChord(0x01, 0x19);  // Ctrl+V
  mouse_.WaitUntilTyped();
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(field.Text(), L"pasted by the mouse");
}

}  // namespace
