// The main window's device poll timers on a manual clock: the device-ready
// waits of the receivers and the TeLink families, the TeLink information
// poll, the information refresh and the link monitor, each against a
// simulated device so the frames it sends can be seen. The key configuration
// loads for real from "Mouse/" in a temporary program folder; the firmware
// check is a recording double.
#include "device/device_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/session_services.h"
#include "device/command_frames.h"
#include "device/firmware_download.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/window_system.h"
#include "support/installed.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/manual_clock.h"

namespace {

std::atomic<int> g_firmwareChecks{0};
std::atomic<int> g_usageEvents{0};

// Counting twins of the firmware check and of the settings store's session
// services, whose usage event every usage-report thread ends in, several at
// once. They live as long as the process: a detached usage-report thread may
// outlast its test.
class CountingFirmwareDownload final : public IFirmwareDownload {
 public:
  void StartFirmwareDownload() override { ++g_firmwareChecks; }
};

class CountingSessionServices final : public ISessionServices {
 public:
  bool IsSpeechConnected() override { return false; }
  void DisconnectSpeech() override {}
  void SetSpeechFrameStatus(int) override {}
  void ConnectSpeechAsync() override {}
  void StartTipHideTimers(int) override {}
  void PostEventLog(int, const std::string&, const std::string&) override { ++g_usageEvents; }
};

// Never destroyed, so that a thread still running at exit finds them whole.
CountingFirmwareDownload& g_firmwareDownload = *new CountingFirmwareDownload;
CountingSessionServices& g_sessionServices = *new CountingSessionServices;

using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;
using testsupport::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

Bytes ReceiverFrame(std::uint8_t command) {
  Bytes frame(kReceiverFrameLength, 0);
  const Bytes head{0x0D, 0xA5, 'M', 4, command, 'L'};
  std::copy(head.begin(), head.end(), frame.begin());
  return frame;
}

Bytes TeLinkFrame(std::uint8_t command) {
  Bytes frame(kTeLinkFrameLength, 0);
  const Bytes head{0x0C, 'M', 4, command, 'L'};
  std::copy(head.begin(), head.end(), frame.begin());
  return frame;
}

// A key file of one key whose model lists one recognition language; keys or
// languages may be left out.
std::string KeyDoc(bool withKeys, bool withLanguages) {
  std::string data = R"("name":"timers")";
  if (withLanguages) data += R"(,"languages":[{"code":"ZH_CN"}])";
  if (withKeys) {
    data += R"(,"keyInfos":[{"key":"voice_key","childs":[{"operation":"sk","childs":[)"
            R"({"cmd":"Action_VI","first":1}]}]}])";
  }
  return R"({"status":0,"data":{)" + data + "}}";
}

// A program message the main window got.
struct Message {
  unsigned message = 0;
  std::int32_t code = -1;  // the block's code for UM_DEVICE_STATE
  bool operator==(const Message&) const = default;
};

class DeviceTimersTest : public ::testing::Test {
 protected:
  testsupport::Installed<IFirmwareDownload> installedFirmware_{InstallFirmwareDownload, &g_firmwareDownload};
  testsupport::Installed<ISessionServices> installedSession_{InstallSessionServices, &g_sessionServices};

  void SetUp() override {
    os::InstallClock(&clock_);
    g_firmwareChecks = 0;
    g_usageEvents = 0;
    for (SimulatedDevice* device : {&family2_, &teLink_, &mouse_}) device->SetOutputReportLength(0);
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.title = kMainWindowTitle;
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message < os::WM_USER) return os::DefWindowProcW(window, message, wParam, lParam);
      Message record{message, -1};
      if (message == UM_DEVICE_STATE) {
        auto* block = reinterpret_cast<MessageParamBlock*>(wParam);
        record.code = block ? block->code : -1;
        delete block;
      }
      messages_.push_back(record);
      return os::Lresult{0};
    };
    main_ = os::CreateWindowW(params);
    config_->m_voiceIdle = 1;
    config_->SetMouseType("-1");
    config_->SetSn(L"");
    CModelConfig::Instance()->ClearKeysAndLanguages();
    std::filesystem::create_directories(folders_.program() / "Mouse");
  }

  void TearDown() override {
    StopDeviceTimer1();
    StopDeviceTimer110();
    StopDeviceTimer300();
    StopDeviceTimer500();
    config_->m_hidReceiver.store(nullptr);
    config_->m_hidBluetooth.store(nullptr);
    os::testing::ResetWindowSystem();
    os::InstallClock(nullptr);
  }

  // The device behind the handle its family uses (both handles for none).
  void Connect(int family, SimulatedDevice* receiver, SimulatedDevice* bluetooth) {
    config_->m_deviceFamily.store(family);
    config_->m_hidReceiver.store(receiver ? Open(*receiver) : nullptr);
    config_->m_hidBluetooth.store(bluetooth ? Open(*bluetooth) : nullptr);
  }

  static HidDevicePtr Open(const SimulatedDevice& device) {
    return ShareHidDevice(hid_open_path(device.ProtocolPath().c_str()));
  }

  void Identify(const std::string& mouseType, const std::wstring& serial) {
    config_->SetMouseType(mouseType);
    config_->SetSn(serial);
  }

  void WriteKeyFile(const std::string& mouseType, bool withKeys, bool withLanguages) {
    WriteFileBytes(folders_.program() / "Mouse" / (mouseType + "defaultkey.json"),
                   KeyDoc(withKeys, withLanguages));
  }

  // Moves the clock on and runs what fell due on the main window's thread.
  void Advance(int ms) {
    clock_.Advance(std::chrono::milliseconds(ms));
    os::RunUntilIdle();
  }

  // One tick of a one-second timer: the frames sent to device and the
  // messages the main window got during it.
  struct Tick {
    Frames frames;
    std::vector<Message> messages;
  };
  Tick NextSecond(SimulatedDevice& device) {
    device.ClearWrites();
    messages_.clear();
    Advance(1000);
    return {device.Frames(), messages_};
  }

  std::vector<Message> DeviceReadyPosts() const {
    std::vector<Message> ready;
    for (const Message& m : messages_) {
      if (m.message == UM_DEVICE_STATE) ready.push_back(m);
    }
    return ready;
  }

  // Waits a little for the usage-report threads, which run on their own.
  static bool UsageReported() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (g_usageEvents == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return g_usageEvents > 0;
  }

  testsupport::ManualClock clock_{0};
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  SimulatedHidBus bus_;
  SimulatedDevice& family2_ = bus_.AddFamily2Receiver();
  SimulatedDevice& teLink_ = bus_.AddTeLinkReceiver();
  SimulatedDevice& mouse_ = bus_.AddTeLinkBluetoothMouse();
  os::WindowHandle main_ = nullptr;
  std::vector<Message> messages_;
};

const Message kReady{UM_DEVICE_STATE, DeviceReady};
const Message kInstallHooks{UM_INSTALL_INPUT_HOOKS, -1};

// ---- timer 110 ----------------------------------------------------------------------

TEST_F(DeviceTimersTest, ReceiverWaitAsksUntilIdentifiedLoadsTheConfigurationThenIsReadyOnce) {
  Connect(FamilyReceiver, &family2_, nullptr);
  config_->m_isFirst = 1;
  config_->SetStartup("on");
  StartDeviceTimer110(1000);

  family2_.ClearWrites();
  Advance(999);
  EXPECT_TRUE(family2_.Frames().empty());  // the first tick comes one period after the start

  EXPECT_EQ(NextSecond(family2_).frames, Frames{ReceiverFrame(0x61)});  // "-1": not identified
  config_->SetMouseType("50");
  EXPECT_EQ(NextSecond(family2_).frames, Frames{ReceiverFrame(0x61)});  // still no serial number

  config_->SetSn(L"SN50");
  Tick missing = NextSecond(family2_);  // identified, no key file yet: the load finds nothing
  EXPECT_TRUE(missing.frames.empty());
  EXPECT_TRUE(missing.messages.empty());

  WriteKeyFile("50", true, true);
  WriteFileBytes(folders_.program() / "Talvex_Mouse_FM.dat", "old image");
  WriteFileBytes(folders_.program() / "Talvex_Dongle_FM.dat", "old image");
  EXPECT_TRUE(NextSecond(family2_).messages.empty());  // this tick loads it
  EXPECT_TRUE(CModelConfig::Instance()->HasKeys());
  EXPECT_EQ(g_firmwareChecks, 0);

  EXPECT_EQ(NextSecond(family2_).messages, std::vector<Message>{kReady});
  EXPECT_EQ(g_firmwareChecks, 1);
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "Talvex_Mouse_FM.dat"));
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "Talvex_Dongle_FM.dat"));

  // Stopped: no further ready event, request or firmware check.
  for (int i = 0; i < 5; ++i) {
    const Tick after = NextSecond(family2_);
    EXPECT_TRUE(after.frames.empty());
    EXPECT_TRUE(after.messages.empty());
  }
  EXPECT_EQ(g_firmwareChecks, 1);

  EXPECT_TRUE(UsageReported());
}

TEST_F(DeviceTimersTest, TheSettingsWindowTakesOverTheUsageReport) {
  os::WindowCreateParams settings;
  settings.className = kSettingsWindowClass;
  settings.proc = [](os::WindowHandle w, unsigned m, os::Wparam wp, os::Lparam lp) {
    return os::DefWindowProcW(w, m, wp, lp);
  };
  ASSERT_NE(os::CreateWindowW(settings), nullptr);
  Connect(FamilyReceiver, &family2_, nullptr);
  config_->m_isFirst = 1;
  config_->SetStartup("on");
  Identify("50", L"SN50");
  WriteKeyFile("50", true, true);
  StartDeviceTimer110(1000);

  NextSecond(family2_);
  EXPECT_EQ(NextSecond(family2_).messages, std::vector<Message>{kReady});
  EXPECT_FALSE(UsageReported());
}

TEST_F(DeviceTimersTest, MiceWithInputHooksAskForThemEverySecondUntilTheirLanguagesLoad) {
  Connect(FamilyReceiver, &family2_, nullptr);
  Identify("84", L"SN84");
  StartDeviceTimer110(1000);

  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextSecond(family2_).messages, std::vector<Message>{kInstallHooks});
  // Only the language list counts for these mice: a key file without keys will do.
  WriteKeyFile("84", false, true);
  EXPECT_EQ(NextSecond(family2_).messages, std::vector<Message>{kInstallHooks});
  ASSERT_FALSE(CModelConfig::Instance()->HasKeys());
  EXPECT_EQ(NextSecond(family2_).messages, (std::vector<Message>{kInstallHooks, kReady}));
  EXPECT_TRUE(NextSecond(family2_).messages.empty());
}

TEST_F(DeviceTimersTest, OtherMiceNeedKeysAsWellAsLanguages) {
  Connect(FamilyReceiver, &family2_, nullptr);
  Identify("52", L"SN52");
  WriteKeyFile("52", false, true);
  StartDeviceTimer110(1000);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(NextSecond(family2_).messages.empty());
  WriteKeyFile("52", true, true);
  NextSecond(family2_);
  EXPECT_EQ(NextSecond(family2_).messages, std::vector<Message>{kReady});
}

// A key press without a configuration restarts the wait; the restart moves
// the next tick a full period on.
TEST_F(DeviceTimersTest, RestartingTheWaitStartsItsPeriodAgain) {
  Connect(FamilyReceiver, &family2_, nullptr);
  StartDeviceTimer110(1000);
  Advance(700);
  StartDeviceTimer110(1000);
  family2_.ClearWrites();
  Advance(300);
  EXPECT_TRUE(family2_.Frames().empty());
  Advance(700);
  EXPECT_EQ(family2_.Frames(), Frames{ReceiverFrame(0x61)});
}

// ---- timers 300 and 500 ---------------------------------------------------------------

TEST_F(DeviceTimersTest, TeLinkPollAsksEverySecondUntilStopped) {
  Connect(FamilyTeLinkReceiver, &teLink_, nullptr);
  StartDeviceTimer500(1000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextSecond(teLink_).frames, Frames{TeLinkFrame(0x61)});
  StopDeviceTimer500();
  EXPECT_TRUE(NextSecond(teLink_).frames.empty());
  StopDeviceTimer500();  // not running: nothing happens
}

// Counts the chat page's reloads.
class CountingChatPage final : public IChatPageReloader {
 public:
  void ReloadChatPage() override { ++reloads; }
  int reloads = 0;
};

TEST_F(DeviceTimersTest, TeLinkWaitAsksUntilIdentifiedThenIsReadyWithoutHooksOrDeletions) {
  CountingChatPage chatPage;
  const testsupport::Installed<IChatPageReloader> installed(InstallChatPageReloader, &chatPage);
  Connect(FamilyTeLinkBluetooth, nullptr, &mouse_);
  WriteFileBytes(folders_.program() / "Talvex_Mouse_FM.dat", "image");
  StartDeviceTimer300(1000);

  EXPECT_EQ(NextSecond(mouse_).frames, Frames{TeLinkFrame(0x61)});
  Identify("84", L"TL84");
  Tick loading = NextSecond(mouse_);  // no key file: nothing loads
  EXPECT_TRUE(loading.frames.empty());
  EXPECT_TRUE(loading.messages.empty());
  WriteKeyFile("84", true, true);
  EXPECT_TRUE(NextSecond(mouse_).messages.empty());
  EXPECT_EQ(chatPage.reloads, 0);

  EXPECT_EQ(NextSecond(mouse_).messages, std::vector<Message>{kReady});
  EXPECT_EQ(g_firmwareChecks, 1);
  EXPECT_EQ(chatPage.reloads, 1);
  EXPECT_TRUE(std::filesystem::exists(folders_.program() / "Talvex_Mouse_FM.dat"));
  const Tick after = NextSecond(mouse_);
  EXPECT_TRUE(after.frames.empty());
  EXPECT_TRUE(after.messages.empty());
  EXPECT_EQ(chatPage.reloads, 1);
}

TEST_F(DeviceTimersTest, AConfigurationLoadedBeforeTheTypeWasReadIsLoadedAgainForTheDevicesType) {
  Connect(FamilyTeLinkBluetooth, nullptr, &mouse_);
  WriteKeyFile("50", true, true);
  WriteKeyFile("113", true, true);
  StartDeviceTimer300(1000);

  // The serial is in, the type not yet: the default type's file loads.
  config_->SetMouseType("");
  config_->SetSn(L"BT113");
  EXPECT_TRUE(NextSecond(mouse_).messages.empty());
  ASSERT_TRUE(CModelConfig::Instance()->HasKeysFor("50"));

  config_->SetMouseType("113");
  EXPECT_TRUE(NextSecond(mouse_).messages.empty());  // loads the device's own
  EXPECT_TRUE(CModelConfig::Instance()->HasKeysFor("113"));
  EXPECT_EQ(NextSecond(mouse_).messages, std::vector<Message>{kReady});
}

// ---- timer 130 ------------------------------------------------------------------------

TEST_F(DeviceTimersTest, InfoRefreshAsksEveryThreeMinutesOutsideVoiceSessions) {
  Connect(FamilyReceiver, &family2_, nullptr);
  StartDeviceTimer130(180000);
  family2_.ClearWrites();
  Advance(179999);
  EXPECT_TRUE(family2_.Frames().empty());
  Advance(1);
  EXPECT_EQ(family2_.Frames(), Frames{ReceiverFrame(0x61)});

  config_->m_voiceIdle = 0;  // a voice session runs
  family2_.ClearWrites();
  Advance(180000);
  EXPECT_TRUE(family2_.Frames().empty());

  // The Bluetooth reader took over: the family-2 request finds no receiver.
  config_->m_voiceIdle = 1;
  Connect(FamilyTeLinkBluetooth, nullptr, &mouse_);
  mouse_.ClearWrites();
  Advance(180000);
  EXPECT_TRUE(mouse_.Frames().empty());
}

// ---- timer 1 --------------------------------------------------------------------------

struct LinkCase {
  const char* name;
  int family;
  bool receiverOpen;
  bool bluetoothOpen;
  bool onReceiver;  // where the check goes: the receiver, else the mouse
  Bytes frame;      // empty: nothing is sent
};

class LinkMonitorTest : public DeviceTimersTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkMonitorTest, SendsTheLinkCheckOfTheFamilyEveryFiveSeconds) {
  const LinkCase& c = GetParam();
  SimulatedDevice& receiver = c.family == FamilyTeLinkReceiver ? teLink_ : family2_;
  Connect(c.family, c.receiverOpen ? &receiver : nullptr, c.bluetoothOpen ? &mouse_ : nullptr);
  StartDeviceTimer1(5000);
  receiver.ClearWrites();
  mouse_.ClearWrites();
  Advance(4999);
  EXPECT_TRUE(receiver.Frames().empty());
  EXPECT_TRUE(mouse_.Frames().empty());

  Advance(1);
  Advance(5000);
  const Frames expected = c.frame.empty() ? Frames{} : Frames{c.frame, c.frame};
  EXPECT_EQ(receiver.Frames(), c.onReceiver ? expected : Frames{});
  EXPECT_EQ(mouse_.Frames(), c.onReceiver ? Frames{} : expected);
}

INSTANTIATE_TEST_SUITE_P(
    Families, LinkMonitorTest,
    ::testing::Values(LinkCase{"Family2", FamilyReceiver, true, false, true, ReceiverFrame(0x69)},
                      LinkCase{"TeLinkReceiver", FamilyTeLinkReceiver, true, false, true, TeLinkFrame(0x69)},
                      LinkCase{"Bluetooth", FamilyTeLinkBluetooth, false, true, false, TeLinkFrame(0x69)},
                      LinkCase{"BluetoothWithReceiverOpen", FamilyTeLinkBluetooth, true, true, false,
                               TeLinkFrame(0x69)},
                      LinkCase{"Disconnected", FamilyDisconnected, true, false, true, {}},
                      LinkCase{"NoHandle", FamilyReceiver, false, false, true, {}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTimersTest, LinkMonitorRestartsAndStops) {
  Connect(FamilyTeLinkReceiver, &teLink_, nullptr);
  StartDeviceTimer1(5000);
  Advance(3000);
  StartDeviceTimer1(5000);  // a session ended: the period begins again
  teLink_.ClearWrites();
  Advance(2000);
  EXPECT_TRUE(teLink_.Frames().empty());
  Advance(3000);
  EXPECT_EQ(teLink_.Frames(), Frames{TeLinkFrame(0x69)});

  StopDeviceTimer1();  // a session starts
  teLink_.ClearWrites();
  Advance(20000);
  EXPECT_TRUE(teLink_.Frames().empty());
  StopDeviceTimer1();
}

// The readers start and stop the timers from their own threads; the ticks
// still run on the main window's thread.
TEST_F(DeviceTimersTest, TimersStartedOnAnotherThreadTickOnTheWindowsThread) {
  Connect(FamilyTeLinkReceiver, &teLink_, nullptr);
  std::thread([] {
    StartDeviceTimer1(5000);
    StartDeviceTimer500(1000);
  }).join();
  teLink_.ClearWrites();
  Advance(1000);
  EXPECT_EQ(teLink_.Frames(), Frames{TeLinkFrame(0x61)});
  std::thread([] { StopDeviceTimer500(); }).join();
  teLink_.ClearWrites();
  for (int i = 0; i < 4; ++i) Advance(1000);
  EXPECT_EQ(teLink_.Frames(), Frames{TeLinkFrame(0x69)});
}

// The repeat delete of a held delete key has its own timer, so the link
// monitor keeps running through it.
TEST_F(DeviceTimersTest, RepeatDeleteLeavesTheLinkMonitorRunning) {
  Connect(FamilyTeLinkReceiver, &teLink_, nullptr);
  StartDeviceTimer1(5000);
  CModelConfig::Instance()->StartRepeatDelete(100);
  Advance(1000);
  CModelConfig::Instance()->StopRepeatDelete();
  teLink_.ClearWrites();
  for (int i = 0; i < 4; ++i) Advance(1000);
  EXPECT_EQ(teLink_.Frames(), Frames{TeLinkFrame(0x69)});
}

TEST_F(DeviceTimersTest, WithoutAMainWindowStartsAndStopsDoNothing) {
  os::DestroyWindow(main_);
  Connect(FamilyReceiver, &family2_, nullptr);
  StartDeviceTimer1(5000);
  StartDeviceTimer110(1000);
  StartDeviceTimer130(180000);
  family2_.ClearWrites();
  Advance(180000);
  EXPECT_TRUE(family2_.Frames().empty());
  StopDeviceTimer1();
  StopDeviceTimer110();
}

}  // namespace
