// The reply decoders and handlers: what each reply stores, sends, asks of
// the timers and posts, the texts kept printable for custom.ini, and the
// auth data kept byte for byte.
#include "device/device_replies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/reader_doubles.h"
#include "device/receiver_reader.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"

namespace {

using readertest::CallsStartingWith;
using readertest::RecordedWindows;
using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;
using Bytes = std::vector<std::uint8_t>;
using Message = RecordedWindows::Message;
using Strings = std::vector<std::string>;

ReportBuffer Report(const Bytes& start) {
  ReportBuffer report{};
  std::copy(start.begin(), start.end(), report.begin());
  return report;
}

void Put(ReportBuffer& report, std::size_t at, const std::string& bytes) {
  std::copy(bytes.begin(), bytes.end(), report.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes Padded(Bytes bytes, std::size_t length = 64) {
  bytes.resize(length, 0);
  return bytes;
}

Message ToMain(unsigned message, std::int32_t code = 0) { return {false, message, code}; }

// A family-2 information reply of a receiver whose pid is not 20AB.
ReportBuffer Family2Info(const std::string& serial = "SERIAL0001SERIAL0002SERIAL0003") {
  ReportBuffer report = Report({0x0D, 0x5A, 0x4D, 0x61});
  Put(report, 5, serial);
  report[41] = 2;   // model code
  report[42] = 3;   // DPI level
  report[43] = 50;  // mouse type
  report[44] = 90;  // battery
  Put(report, 46, "V1.05");
  return report;
}

ReportBuffer TeLinkInfo(std::uint8_t mouseType = 5) {
  ReportBuffer report = Report({0x0C, 0x4D, 21, 0x61, 'T', 'L', 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  report[14] = 0x0C;  // audio format: rate mode 3
  report[15] = 2;     // model code
  report[16] = 4;     // DPI level
  report[17] = mouseType;
  report[18] = 77;    // battery
  report[19] = 0x22;  // firmware
  return report;
}

class RepliesTest : public ::testing::Test {
 protected:
  // First in, last out: the readers and handlers of each test reach these.
  readertest::RecordedReaderNeighbours neighbours_;

  void SetUp() override {
    os::InstallClock(&clock_);
    readertest::ClearCalls();
    context_.mainWindow = windows_.main();
    context_.engineNames = config_->GetRecognitionEngineNames();
    config_->m_voiceIdle = 1;
  }
  void TearDown() override {
    config_->m_hidReceiver.store(nullptr);
    os::InstallClock(nullptr);
  }

  // The receiver of the family behind the receiver handle, its writes cleared.
  SimulatedDevice& Connect(int family) {
    SimulatedDevice& device = family == FamilyTeLinkReceiver ? teLink_ : family2_;
    config_->m_deviceFamily = family;
    config_->m_hidReceiver.store(ShareHidDevice(hid_open_path(device.ProtocolPath().c_str())));
    device.ClearWrites();
    return device;
  }

  std::string CustomIni() const { return testsupport::ReadFileBytes(folders_.program() / "custom.ini"); }

  testsupport::ManualClock clock_;
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  SimulatedHidBus bus_;
  SimulatedDevice& family2_ = bus_.AddFamily2Receiver();
  SimulatedDevice& teLink_ = bus_.AddTeLinkReceiver();
  RecordedWindows windows_;
  ReplyContext context_;
};

// ---- family-2 information reply ---------------------------------------------------

TEST_F(RepliesTest, Family2SerialsKeepOnlyPrintableTextUpToTheFirstZero) {
  struct Case {
    const char* name;
    std::string serial;  // bytes from 5 on
    std::wstring stored;
  } cases[] = {
      {"plain", "SERIAL0001SERIAL0002SERIAL0003", L"SERIAL0001SERIAL0002SERIAL0003"},
      {"carriage return and tab first", "\r\tSERIAL0001", L"SERIAL0001"},
      // The pair anywhere drops the first two characters; the mend then drops
      // the pair itself.
      {"carriage return and tab inside", "SE\r\tRIAL0001", L"RIAL0001"},
      {"line breaks", "AB\r\n[evil]\r\ntoken=1", L"AB[evil]token=1"},
      {"zero ends the text", std::string("ABC\0DEF", 7), L"ABC"},
      {"bytes from 0x80 up", "AB\x80\xFF" "CD", L"ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->SetPid(L"50AB");
    OnReceiverInfoReply(Family2Info(c.serial), context_);
    EXPECT_EQ(config_->GetSn(), c.stored);
    const std::string ini = CustomIni();
    EXPECT_EQ(ini.find("\n[evil]"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("\ntoken="), std::string::npos) << ini;
  }
}

TEST_F(RepliesTest, Family2InformationReplyStoresTheDeviceAndPostsReady) {
  config_->SetPid(L"50AB");
  ReportBuffer report = Family2Info();
  Put(report, 12, "60AB");
  Put(report, 16, "3151");
  OnReceiverInfoReply(report, context_);
  EXPECT_EQ(config_->m_deviceFamily, FamilyReceiver);
  EXPECT_EQ(config_->GetSn(), L"SERIAL060AB3151L0002SERIAL0003");
  EXPECT_EQ(config_->GetPid(), L"60AB");
  EXPECT_EQ(config_->GetVid(), L"3151");
  EXPECT_EQ(config_->GetDeviceType(), "1");
  EXPECT_EQ(config_->m_modelIndex, 1);
  EXPECT_EQ(config_->GetMouseDpi(), "3");
  EXPECT_EQ(config_->GetMouseType(), "50");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"V1.05");
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceReady)}));
}

TEST_F(RepliesTest, Family2On20ABWithoutSerialStoresTheTestSerialAndNothingElse) {
  config_->SetPid(L"20AB");
  config_->SetVid(L"3151");
  config_->SetMouseDpi("1");
  config_->SetMouseType("77");
  config_->m_modelIndex = 9;
  const std::string deviceType = config_->GetDeviceType();
  ReportBuffer report = Report({0x0D, 0x5A, 0x4D, 0x61});
  Put(report, 36, "V2.0.1");
  OnReceiverInfoReply(report, context_);
  EXPECT_EQ(config_->GetSn(), std::wstring(kFamily2TestSerial.begin(), kFamily2TestSerial.end()));
  EXPECT_EQ(config_->GetFirmwareVersion(), L"V2.0.1");
  EXPECT_EQ(config_->GetMouseType(), "77");  // byte 35 is 0
  EXPECT_EQ(config_->GetPid(), L"20AB");
  EXPECT_EQ(config_->GetVid(), L"3151");
  EXPECT_EQ(config_->GetMouseDpi(), "1");
  EXPECT_EQ(config_->GetDeviceType(), deviceType);
  EXPECT_EQ(config_->m_modelIndex, 9);
  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_USE_XF_ENGINE), ToMain(UM_DEVICE_STATE, DeviceReady)}));
}

TEST_F(RepliesTest, Family2InformationReplyEventsAndEngine) {
  struct Case {
    const char* name;
    std::uint8_t battery;
    std::uint8_t mouseType;
    std::vector<Message> posted;
    const char* engine;  // null: unchanged
  } cases[] = {
      {"low battery", 19, 50, {ToMain(UM_DEVICE_STATE, DeviceInfoUpdated), ToMain(UM_DEVICE_STATE, DeviceReady)}, nullptr},
      {"battery 20", 20, 50, {ToMain(UM_DEVICE_STATE, DeviceReady)}, nullptr},
      {"mouse type 66", 90, 66, {ToMain(UM_USE_XF_ENGINE), ToMain(UM_DEVICE_STATE, DeviceReady)}, "xf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows_.Clear();
    config_->SetPid(L"50AB");
    config_->SetRecognitionEngine("talvex");
    ReportBuffer report = Family2Info();
    report[44] = c.battery;
    report[43] = c.mouseType;
    OnReceiverInfoReply(report, context_);
    EXPECT_EQ(windows_.Messages(), c.posted);
    EXPECT_EQ(config_->GetMouseType(), std::to_string(c.mouseType));
    EXPECT_EQ(config_->GetRecognitionEngine(), c.engine ? c.engine : "talvex");
  }
}

TEST_F(RepliesTest, Family2MouseType56QueriesTheLightingTenMillisecondsApart) {
  SimulatedDevice& receiver = Connect(FamilyReceiver);
  config_->SetPid(L"50AB");
  ReportBuffer report = Family2Info();
  report[43] = 56;
  const std::int64_t before = clock_.NowMs();
  OnReceiverInfoReply(report, context_);
  EXPECT_EQ(clock_.NowMs() - before, 30);
  std::vector<std::uint8_t> commands;
  for (const Bytes& frame : receiver.Frames()) commands.push_back(frame[4]);
  EXPECT_EQ(commands, (std::vector<std::uint8_t>{0x85, 0x89, 0x83, 0x87}));
  EXPECT_EQ(config_->GetMouseType(), "56");
}

TEST_F(RepliesTest, Family2MicrophoneReportedOnIsClosedOnlyOutsideAVoiceSession) {
  SimulatedDevice& receiver = Connect(FamilyReceiver);
  config_->SetPid(L"50AB");
  ReportBuffer report = Family2Info();
  report[40] = 1;
  config_->m_voiceIdle = 0;
  OnReceiverInfoReply(report, context_);
  EXPECT_TRUE(receiver.Frames().empty());
  config_->m_voiceIdle = 1;
  OnReceiverInfoReply(report, context_);
  ASSERT_EQ(receiver.Frames().size(), 1u);
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0D, 0xA5, 0x4D, 0x04, 0x63, 0x4C}));
}

TEST(ModelIndex, FromTheModelCodeOfEachFamily) {
  struct Case {
    std::uint8_t code;
    std::optional<int> family2;
    std::optional<int> teLink;
  } cases[] = {
      {0, {}, {}},     {1, 0, 0},       {2, 1, 1},       {3, 4, 4},       {4, 2, 2},   {5, 3, 3},
      {6, 5, 5},       {7, 8, 8},       {8, {}, 7},      {0x0E, {}, {}},  {0x0F, {}, 9}, {0x10, {}, 10},
      {0x11, {}, 11},  {0x12, {}, 12},  {0x18, {}, 12},  {0x13, {}, 13},  {0x14, {}, 14}, {0x15, {}, 15},
      {0x16, {}, 16},  {0x17, {}, {}},  {0x19, {}, 17},  {0x1A, {}, 18},  {0x1B, {}, 19}, {0x1C, {}, {}},
      {0xFF, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(Family2ModelIndex(c.code), c.family2);
    EXPECT_EQ(TeLinkModelIndex(c.code), c.teLink);
  }
}

// ---- family-2 link and lighting replies -------------------------------------------

TEST_F(RepliesTest, Family2LinkReplies) {
  struct Case {
    std::uint8_t state;
    int family;
    bool linked;
    Strings timers;
    std::vector<Message> posted;
  } cases[] = {
      {0, FamilyReceiver, true, {"StopDeviceTimer1"}, {ToMain(UM_USE_XF_ENGINE)}},
      {1, FamilyDisconnected, false, {"StartDeviceTimer1 5000"}, {ToMain(UM_DEVICE_STATE, DeviceDisconnected)}},
      {2, FamilyTeLinkReceiver, true, {}, {}},  // ignored: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    readertest::ClearCalls();
    windows_.Clear();
    config_->m_deviceFamily = FamilyTeLinkReceiver;
    config_->m_mouseLinked = true;
    config_->m_deviceConnected = true;
    EXPECT_TRUE(HandleReceiverReplyCode(Report({0x0D, 0x5A, 0x4D, 0x69, c.state}), context_));
    EXPECT_EQ(config_->m_deviceFamily, c.family);
    EXPECT_EQ(config_->m_mouseLinked, c.linked);
    EXPECT_TRUE(config_->m_deviceConnected);
    EXPECT_EQ(CallsStartingWith("St"), c.timers);
    EXPECT_EQ(windows_.Messages(), c.posted);
  }
}

TEST_F(RepliesTest, Family2LightingRepliesStoreByte5) {
  std::atomic<int>* members[] = {&config_->m_lightColor, &config_->m_lightSpeed, &config_->m_lightBrightness,
                                 &config_->m_lightMode};
  const std::uint8_t commands[] = {0x89, 0x87, 0x85, 0x83};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(HandleReceiverReplyCode(Report({0x0D, 0x5A, 0x4D, commands[i], 0x00, std::uint8_t(10 + i)}),
                                        context_));
    EXPECT_EQ(members[i]->load(), 10 + i);
  }
  EXPECT_TRUE(HandleReceiverReplyCode(Report({0x0D, 0x5A, 0x4D, 0x60}), context_));   // ignored
  EXPECT_FALSE(HandleReceiverReplyCode(Report({0x0D, 0x5A, 0x4D, 0x33}), context_));  // a key code
  EXPECT_TRUE(windows_.Messages().empty());
}

// ---- TeLink information reply ------------------------------------------------------

TEST_F(RepliesTest, TeLinkInformationReplyIdentifiesTheDevice) {
  config_->m_deviceConnected = false;
  OnTeLinkInfoReply(TeLinkInfo(), context_);
  EXPECT_TRUE(config_->m_deviceConnected);
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkReceiver);
  EXPECT_EQ(config_->GetSn(), L"TL123456789ABCDEF0");
  EXPECT_EQ(config_->m_audioRateMode, 3);
  EXPECT_EQ(config_->m_modelIndex, 1);
  EXPECT_EQ(config_->GetMouseDpi(), "4");
  EXPECT_EQ(config_->GetFirmwareVersion(), L"22");
  EXPECT_EQ(config_->GetMouseType(), "5");
  EXPECT_EQ(config_->GetBatteryLevel(), 77);
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex");
  EXPECT_EQ(CallsStartingWith("St"),
            (Strings{"StopDeviceTimer500", "StartDeviceTimer300 1000", "StartDeviceTimer1 5000"}));
  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceInfoUpdated), ToMain(UM_USE_XF_ENGINE)}));

  windows_.Clear();
  OnTeLinkInfoReply(TeLinkInfo(113), context_);
  EXPECT_EQ(config_->GetRecognitionEngine(), "talvex_local_mic");
  EXPECT_EQ(windows_.Messages(),
            (std::vector<Message>{ToMain(UM_DEVICE_STATE, DeviceInfoUpdated), ToMain(UM_USE_WS_ENGINE)}));
}

TEST_F(RepliesTest, TeLinkSerials) {
  struct Case {
    const char* name;
    std::uint8_t first;
    std::uint8_t second;
    std::wstring stored;
  } cases[] = {
      {"two letters", 'T', 'L', L"TL123456789ABCDEF0"},
      {"first byte zero: none reported", 0, 'L', std::wstring(kTeLinkDefaultSerial.begin(), kTeLinkDefaultSerial.end())},
      {"second byte zero ends the text", 'T', 0, L"T"},
      {"line break dropped", '\r', '\n', L"123456789ABCDEF0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportBuffer report = TeLinkInfo();
    report[4] = c.first;
    report[5] = c.second;
    OnTeLinkInfoReply(report, context_);
    EXPECT_EQ(config_->GetSn(), c.stored);
  }
}

TEST_F(RepliesTest, TeLinkMouseTypes) {
  // Serial bytes that make the stored serial start with the batch marker.
  const Bytes marked = {0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    const char* name;
    std::uint8_t type;
    bool batch;
    std::string storedBefore;
    std::uint8_t modelCode;
    std::uint8_t firmware;
    std::uint8_t high;
    Strings written;
  } cases[] = {
      {"233 becomes 221", 233, false, "50", 2, 0x22, 0, {"221"}},
      {"193 of the batch becomes 14", 193, true, "50", 2, 0x22, 0, {"14"}},
      {"193 elsewhere stays", 193, false, "50", 2, 0x22, 0, {"193"}},
      {"147 with model code 1 becomes 177", 5, false, "147", 1, 0x22, 0, {"177"}},
      {"147 with another model code", 5, false, "147", 2, 0x22, 0, {"5"}},
      {"firmware 39 adds the high byte", 5, false, "50", 2, 0x27, 1, {"5", "261"}},
      {"firmware 38 does not", 5, false, "50", 2, 0x26, 1, {"5"}},
      {"type 0 writes nothing", 0, false, "50", 2, 0x27, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->SetMouseType(c.storedBefore);
    ReportBuffer report = TeLinkInfo(c.type);
    if (c.batch) {
      report[4] = 'T';
      report[5] = 'B';
      std::copy(marked.begin(), marked.end(), report.begin() + 6);
    }
    report[15] = c.modelCode;
    report[19] = c.firmware;
    report[20] = c.high;

    const TeLinkInfoReply reply = DecodeTeLinkInfoReply(report);
    std::wstring serial(reply.serial.chars.begin(), reply.serial.chars.begin() + reply.serial.size);
    const TeLinkMouseTypes types = ResolveTeLinkMouseTypes(reply, serial, c.storedBefore);
    Strings written;
    for (std::size_t i = 0; i < types.count; ++i) written.push_back(types.types[i].str());
    EXPECT_EQ(written, c.written);

    OnTeLinkInfoReply(report, context_);
    EXPECT_EQ(config_->GetMouseType(), c.written.empty() ? c.storedBefore : c.written.back());
  }
}

// ---- TeLink state reply, link reports, speech chip ---------------------------------

TEST_F(RepliesTest, TeLinkStateReply) {
  SimulatedDevice& receiver = Connect(FamilyTeLinkReceiver);
  struct Case {
    std::uint8_t rateCode;
    const char* rate;  // [device] mouse_rate afterwards
  } cases[] = {{8, "0"}, {4, "1"}, {2, "2"}, {1, "3"}, {3, "7"}, {0, "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rateCode));
    config_->SetMouseRate("7");
    OnTeLinkStateReply(Report({0x0C, 0x4D, 9, 0x69, 1, 50, c.rateCode, 0, 1}), context_);
    EXPECT_EQ(config_->GetMouseRate(), c.rate);
  }
  EXPECT_TRUE(receiver.Frames().empty());  // not linked: no toggle

  windows_.Clear();
  config_->m_mouseLinked = false;
  OnTeLinkStateReply(Report({0x0C, 0x4D, 9, 0x69, 0, 64, 8, 1, 0}), context_);
  EXPECT_TRUE(config_->m_mouseLinked);
  ASSERT_EQ(receiver.Frames().size(), 1u);
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0C, 0x4D, 0x04, 0x67, 0x4C}));
  EXPECT_TRUE(config_->GetLightingEffects());
  EXPECT_TRUE(config_->IsGlFunctionOff());
  EXPECT_EQ(config_->GetBatteryLevel(), 64);
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{{true, UM_SET_SERVER_STATE, 0},
                                                       ToMain(UM_DEVICE_STATE, DeviceInfoUpdated)}));
}

TEST_F(RepliesTest, TeLinkLinkReportsAndIgnoredCodes) {
  SimulatedDevice& receiver = Connect(FamilyTeLinkReceiver);
  config_->m_deviceFamily = FamilyDisconnected;
  config_->m_mouseLinked = false;
  EXPECT_TRUE(HandleTeLinkReplyCode(Report({0x0C, 0x4D, 4, 0x70, 0x4C}), context_));
  EXPECT_EQ(config_->m_deviceFamily, FamilyTeLinkReceiver);
  EXPECT_TRUE(config_->m_mouseLinked);
  ASSERT_EQ(receiver.Frames().size(), 1u);
  EXPECT_EQ(receiver.Frames()[0], Padded({0x0C, 0x4D, 0x04, 0x67, 0x4C}));

  const ReportBuffer notLinked = Report({0x0C, 0x4D, 0, 0, 0});
  EXPECT_TRUE(IsTeLinkMouseNotLinkedFrame(notLinked));
  EXPECT_FALSE(IsTeLinkMouseNotLinkedFrame(Report({0x0C, 0x4D, 0, 0, 1})));
  OnTeLinkMouseNotLinked(context_);
  EXPECT_FALSE(config_->m_mouseLinked);
  EXPECT_EQ(windows_.Messages(), (std::vector<Message>{ToMain(UM_DEVICE_STATE, MouseNotLinked)}));

  EXPECT_TRUE(HandleTeLinkReplyCode(Report({0x0C, 0x4D, 4, 0x68}), context_));
  EXPECT_FALSE(HandleTeLinkReplyCode(Report({0x0C, 0x4D, 4, 0x33}), context_));
  EXPECT_FALSE(HandleTeLinkReplyCode(notLinked, context_));
}

ReportBuffer ChipFrame(std::uint8_t step, const std::string& data) {
  ReportBuffer report = Report({0x0C, 'N', step, static_cast<std::uint8_t>(data.size())});
  Put(report, 4, data);
  return report;
}

TEST_F(RepliesTest, SpeechChipAuthDataIsKeptByteForByte) {
  Connect(FamilyTeLinkReceiver);
  const std::string first("\x00\r\n[device]\r\n", 13);
  const std::string second("token=x\xFF\x01", 9);
  OnSpeechChipPiece(ChipFrame(1, "\x01"));
  OnSpeechChipPiece(ChipFrame(4, first));
  EXPECT_EQ(config_->GetAuthData(), "");
  OnSpeechChipPiece(ChipFrame(5, second));
  EXPECT_EQ(config_->GetAuthData(), first + second);
  EXPECT_EQ(CallsStartingWith("Request"), (Strings{"RequestSpeechTokenAsync ''"}));
  const std::string ini = CustomIni();
  EXPECT_EQ(ini.find("\ntoken="), std::string::npos) << ini;

  // A step 5 without a fresh step 4 appends to what the buffer still holds.
  OnSpeechChipPiece(ChipFrame(5, "Z"));
  EXPECT_EQ(config_->GetAuthData(), first + second + "Z");
}

TEST_F(RepliesTest, SpeechChipSerialIsAPlainSettingAndSyncsTheTime) {
  SimulatedDevice& receiver = Connect(FamilyTeLinkReceiver);
  OnSpeechChipPiece(ChipFrame(3, std::string("CHIP\r\n7\0X", 9)));
  EXPECT_EQ(config_->GetDeviceSn(), "CHIP7");
  EXPECT_EQ(receiver.LastSyncTime(), clock_.UnixSeconds());
}

TEST(SpeechChipPiece, ACountBeyondTheBufferIsCutAtItsEnd) {
  ReportBuffer report{};
  report[0] = 0x0C;
  report[1] = 'N';
  report[2] = 4;
  report[3] = 0xFF;
  const SpeechChipPiece piece = DecodeSpeechChipPiece(report);
  EXPECT_EQ(piece.step, 4);
  EXPECT_EQ(piece.data.size(), kReportBufferSize - 4);
  EXPECT_EQ(piece.data.data() + piece.data.size(), report.data() + report.size());
}

// ---- classification of the family-2 reports and the upgrade-reply table ---------------

TEST(Family2Classification, FirstMatchingLineWins) {
  struct Case {
    Bytes start;
    Family2Report kind;
    unsigned message;
    bool toSettings;
  } cases[] = {
      {{0x0D, 0xAB, 0xC0, 0, 0}, Family2Report::ReceiverUpgradeReply, UM_RECEIVER_OTA_START_ACK, false},
      {{0x0D, 0xAB, 0xC0, 0, 1}, Family2Report::ReceiverUpgradeReply, 0, false},
      {{0x0D, 0xAB, 0xC1, 0, 7}, Family2Report::ReceiverUpgradeReply, UM_RECEIVER_OTA_DATA_ACK, false},
      {{0x0D, 0xAB, 0xC2, 0, 7}, Family2Report::ReceiverUpgradeReply, UM_RECEIVER_OTA_FINISHED, true},
      {{0x0D, 0xAB, 0xC3}, Family2Report::Ignored, 0, false},
      {{0x0D, 0x6A, 0x4D, 0x70, 0}, Family2Report::MouseUpgradeReply, UM_MOUSE_OTA_START_ACK, false},
      {{0x0D, 0x5A, 0x4D, 0x70, 1}, Family2Report::MouseUpgradeReply, 0, false},
      {{0x0D, 0x5A, 0x4D, 0x71, 0}, Family2Report::MouseUpgradeReply, UM_MOUSE_OTA_DATA_ACK, false},
      {{0x0D, 0x6A, 0x4D, 0x71, 1}, Family2Report::MouseUpgradeReply, UM_MOUSE_OTA_DATA_DONE, false},
      {{0x0D, 0x6A, 0x4D, 0x72, 1}, Family2Report::MouseUpgradeReply, UM_MOUSE_OTA_FINISHED, true},
      {{0x0D, 0x6A, 0x4D, 0x73, 0}, Family2Report::MouseUpgradeReply, 0, false},
      {{0x0D, 0x5A, 0x4D, 0x74, 1}, Family2Report::MouseUpgradeReply, UM_MOUSE_OTA_CANCEL, false},
      {{0x0D, 0x6A, 0x4D, 0x75}, Family2Report::Ignored, 0, false},
      {{0x0D, 0x6A, 0x4D, 0x33}, Family2Report::Ignored, 0, false},
      {{0x0D, 0x5A, 0x4D, 0x33}, Family2Report::Command, 0, false},
      {{0x0D, 0x5A, 0x4D, 0x75}, Family2Report::Command, 0, false},
      {{0x0D, 0x5A, 0x4D, 0x00}, Family2Report::AudioEnd, 0, false},
      {{0x0D, 0x5A, 0x3F, 0x02}, Family2Report::Audio, 0, false},
      {{0x0D, 0x5A, 0x3F, 0x01}, Family2Report::Ignored, 0, false},
      {{0x0D}, Family2Report::Ignored, 0, false},  // an empty read
      {{0x0C, 0x5A, 0x4D, 0x33}, Family2Report::Ignored, 0, false},
  };
  for (const Case& c : cases) {
    const ReportBuffer report = Report(c.start);
    SCOPED_TRACE(testing::PrintToString(c.start));
    EXPECT_EQ(ClassifyReceiverReport(report), c.kind);
    const UpgradeReplyAction action = UpgradeReplyActionFor(report);
    EXPECT_EQ(action.message, c.message);
    EXPECT_EQ(action.toSettingsWindow, c.toSettings);
  }
}

}  // namespace
