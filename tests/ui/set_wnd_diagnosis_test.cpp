// The connection diagnosis page on the manual clock: the check and repair
// runs on timer 1, the page's evaluation against a local stand-in of the
// internet and of the maker's API host, a receiver handle, the microphone
// state and simulated microphones; the status icons and the default
// microphone combo.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/audio_capture.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/manual_clock.h"
#include "voice/capture_devices.h"

namespace {

using namespace std::chrono_literals;

constexpr const wchar_t* kDeviceMic = L"Microphone (Talvex Receiver)";
constexpr const wchar_t* kLaptopMic = L"Built-in Microphone";

std::wstring Image(const wchar_t* file) { return L"res='" + std::wstring(file) + L"' size='40,40' align='top,center'"; }

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  const testsupport::LocalHttpServer gone(200);
  return gone.port();
}

// What the main window is sent.
class MainWindow {
 public:
  MainWindow() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_RESTART_RECEIVER_READER) ++restarts;
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    os::CreateWindowW(params);
  }
  int restarts = 0;
};

class SetWndDiagnosisTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    uitest::SettingsTest::SetUp();
    testsupport::ClearProxyEnvironment();
    // The internet probe's public page goes through a local proxy; the API
    // host is reached directly.
    setenv("no_proxy", "127.0.0.1", 1);
    SetInternet(true);
    ASSERT_TRUE(api_.Start());
    SetServer(true);
    config_->m_lives.Set("");
    config_->m_deviceConnected = true;
    config_->m_hidReceiver.store(HidDevicePtr(reinterpret_cast<hid_device*>(&fakeHandle_), [](hid_device*) {}));
    config_->SetMicState("1");
    config_->SetDisplayLanguage("EN_US");
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    os::RunUntilIdle();
  }
  void TearDown() override {
    config_->m_hidReceiver.store(nullptr);
    config_->m_deviceConnected = false;
    config_->SetApiTestHost("");
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    uitest::SettingsTest::TearDown();
  }

  void SetInternet(bool reachable) {
    const std::string proxy = "http://127.0.0.1:" + std::to_string(reachable ? internet_.port() : ClosedPort());
    setenv("http_proxy", proxy.c_str(), 1);
  }
  void SetServer(bool reachable) {
    config_->SetApiTestHost(reachable ? api_.Host() : "127.0.0.1:" + std::to_string(ClosedPort()));
  }
  void AddMic(const std::wstring& id, const std::wstring& name) {
    os::SimulatedMicrophone mic;
    mic.id = id;
    mic.friendlyName = name;
    capture_.AddMicrophone(mic);
  }
  // The system's microphones are listed again; the window refills its combo.
  void Enumerate() {
    GetCaptureDeviceList()->Enumerate();
    os::RunUntilIdle();
  }

  CPaintManagerUI& Pm() { return settings_->GetPaintManager(); }
  CControlUI* Find(const wchar_t* name) { return Pm().FindControl(name); }
  bool Visible(const wchar_t* name) { return Find(name)->IsOwnVisible(); }
  std::wstring Text(const wchar_t* name) { return Find(name)->GetText().str(); }
  std::wstring Bk(const wchar_t* name) { return Find(name)->GetBkImage().str(); }
  void Click(const wchar_t* name) { Pm().SendNotify(Find(name), DUI_MSGTYPE_CLICK); }
  void Advance(std::chrono::milliseconds ms) {
    clock_.Advance(ms);
    os::RunUntilIdle();
  }
  // A whole check: the click, then its four seconds.
  void Check() {
    Click(L"btn_click");
    Advance(4000ms);
  }

  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::ManualClock clock_;
  testsupport::Installed<os::IClock> clockGuard_{os::InstallClock, &clock_};
  os::InProcessAudioCapture capture_;
  testsupport::Installed<os::IAudioCapture> captureGuard_{os::InstallAudioCapture, &capture_};
  testsupport::LocalHttpServer internet_{200};
  testsupport::FakeMakerApi api_;
  MainWindow main_;
  int fakeHandle_ = 0;
  // Counts the item selections the window's controls announce.
  struct SelectionCounter : INotifyUI {
    void Notify(TNotifyUI& msg) override {
      if (count != nullptr && msg.sType == DUI_MSGTYPE_ITEMSELECT) ++*count;
    }
    int* count = nullptr;
  } selectionCounter_;
  CSetWnd* settings_ = nullptr;
};

// The microphones of the names, with the ids "mic-0", "mic-1", ... in order.
void AddMicrophones(os::InProcessAudioCapture& capture, const std::vector<std::wstring>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    os::SimulatedMicrophone mic;
    mic.id = L"mic-" + std::to_wstring(i);
    mic.friendlyName = names[i];
    capture.AddMicrophone(mic);
  }
}

TEST_F(SetWndDiagnosisTest, ACheckRunsFourSecondsThenShowsEachLineAndItsTip) {
  struct Case {
    const char* what;
    bool receiver;
    bool deviceFound;
    bool internet;
    bool server;
    // Expected.
    const wchar_t* tipOne;    // null: hidden
    const wchar_t* tipTwo;
    const wchar_t* tipThree;
    bool fakeHostAsked;  // the reachable API host had a request
  };
  const std::vector<Case> cases = {
      {"all well", true, true, true, true, nullptr, nullptr, nullptr, true},
      {"no receiver, a device found", false, true, true, true, L"id_software_common_quesion_1_text", nullptr, nullptr,
       true},
      {"no receiver, no device", false, false, true, true, L"id_software_common_quesion_2_text", nullptr, nullptr,
       true},
      {"no internet", true, true, false, true, nullptr, L"id_software_common_quesion_4_text", nullptr, false},
      {"no server", true, true, true, false, nullptr, nullptr, L"id_software_common_quesion_3_text", false},
      // A later check that succeeds hides the server's tip again.
      {"server back", true, true, true, true, nullptr, nullptr, nullptr, true},
  };
  AddMic(L"mic-1", kDeviceMic);
  Enumerate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config_->m_hidReceiver.store(
        c.receiver ? HidDevicePtr(reinterpret_cast<hid_device*>(&fakeHandle_), [](hid_device*) {}) : nullptr);
    config_->m_deviceConnected = c.deviceFound;
    SetInternet(c.internet);
    SetServer(c.server);
    const std::size_t probes = api_.Requests("/").size();

    Click(L"btn_click");
    EXPECT_TRUE(Visible(L"btn_click_cancel"));
    EXPECT_FALSE(Visible(L"btn_click"));
    EXPECT_FALSE(Visible(L"btn_repair_cancel"));
    Advance(3999ms);
    EXPECT_TRUE(Visible(L"btn_click_cancel"));
    Advance(1ms);
    EXPECT_FALSE(Visible(L"btn_click_cancel"));

    EXPECT_EQ(Bk(L"mouse_state"), Image(L"set/mouse.png"));
    EXPECT_EQ(Bk(L"mouse_state_line"), Image(c.receiver ? L"set/s_line.png" : L"set/f_line.png"));
    EXPECT_EQ(Bk(L"jsq_state"), Image(c.receiver ? L"set/s_jsq.png" : L"set/f_jsq.png"));
    EXPECT_EQ(Bk(L"internet_state_line"), Image(c.internet ? L"set/s_line_-30.png" : L"set/f_line_-30.png"));
    EXPECT_EQ(Bk(L"internet_state"), Image(c.internet ? L"set/s_internet.png" : L"set/f_internet.png"));
    const bool serverOk = c.internet && c.server;
    EXPECT_EQ(Bk(L"talvex_state_line"), Image(serverOk ? L"set/s_line_30.png" : L"set/f_line_30.png"));
    EXPECT_EQ(Bk(L"talvex_state"), Image(serverOk ? L"set/s_talvex.png" : L"set/f_talvex.png"));
    const std::pair<const wchar_t*, const wchar_t*> tips[] = {
        {L"one_tip_one", c.tipOne}, {L"one_tip_two", c.tipTwo}, {L"one_tip_three", c.tipThree}};
    bool anyTip = false;
    for (const auto& [name, tip] : tips) {
      EXPECT_EQ(Visible(name), tip != nullptr) << os::EncodeUtf8(name);
      if (tip != nullptr) {
        EXPECT_EQ(Text(name), tip) << os::EncodeUtf8(name);
      }
      anyTip = anyTip || tip != nullptr;
    }
    EXPECT_EQ(Visible(L"one_question_tip"), anyTip);
    EXPECT_EQ(api_.Requests("/").size() > probes, c.fakeHostAsked);
    // The summary offers the repair exactly when something failed.
    EXPECT_EQ(Visible(L"btn_repair"), anyTip);
    EXPECT_EQ(Visible(L"btn_click"), !anyTip);
    EXPECT_EQ(Text(L"current_info"),
              anyTip ? L"id_software_common_quesion_8_text" : L"id_software_common_is_ok_text");
  }
}

TEST_F(SetWndDiagnosisTest, TheMicrophoneLinesFollowTheStateAndTheListedMicrophones) {
  struct Case {
    const char* what;
    std::string micState;
    std::vector<std::wstring> mics;
    bool selectOther;  // the user picked another entry
    const wchar_t* stateTip;
    const wchar_t* choiceTip;
    bool help;
  };
  const std::vector<Case> cases = {
      {"device mic chosen", "1", {kLaptopMic, kDeviceMic}, false, nullptr, nullptr, false},
      {"state 0", "0", {kDeviceMic}, false, L"id_software_common_quesion_5_text", nullptr, false},
      {"state empty", "", {kDeviceMic}, false, L"id_software_common_quesion_5_text", nullptr, false},
      {"no device mic", "1", {kLaptopMic}, false, nullptr, L"id_software_common_quesion_6_text", true},
      {"no mic at all", "1", {}, false, nullptr, L"id_software_common_quesion_6_text", true},
      {"another mic chosen", "1", {kLaptopMic, kDeviceMic}, true, nullptr, L"id_software_common_quesion_7_text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::InProcessAudioCapture capture;
    testsupport::Installed<os::IAudioCapture> guard(os::InstallAudioCapture, &capture);
    AddMicrophones(capture, c.mics);
    // An empty system list leaves the combo as it was: start from empty.
    CComboUI* combo = Combo(*settings_, L"combo_default_mic");
    combo->RemoveAll();
    Enumerate();
    if (c.selectOther) combo->SelectItemEx(0, false);
    config_->SetMicState(c.micState);

    Check();
    EXPECT_EQ(Bk(L"open_mic_state"), c.stateTip == nullptr ? L"set/s_mic.png" : L"set/f_mic.png");
    EXPECT_EQ(Visible(L"two_one_tip_layout"), c.stateTip != nullptr);
    if (c.stateTip != nullptr) {
      EXPECT_EQ(Text(L"two_one_tip"), c.stateTip);
    }
    EXPECT_EQ(Visible(L"two_two_tip_layout"), c.choiceTip != nullptr);
    if (c.choiceTip != nullptr) {
      EXPECT_EQ(Text(L"two_two_tip"), c.choiceTip);
      EXPECT_EQ(Visible(L"btn_click_mic_jy_help"), c.help);
    }
    const bool failed = c.stateTip != nullptr || c.choiceTip != nullptr;
    EXPECT_EQ(Visible(L"two_question_tip"), failed);
    EXPECT_EQ(Visible(L"btn_repair"), failed);
  }
}

TEST_F(SetWndDiagnosisTest, TheMicComboSelectsTheDevicesMicSilentlyAndMakesItTheDefault) {
  struct Case {
    const char* what;
    std::vector<std::wstring> mics;
    std::vector<std::wstring> entries;  // "*" marks the selected one
    std::vector<std::wstring> defaults;
  };
  const std::vector<Case> cases = {
      {"device mic second",
       {kLaptopMic, kDeviceMic, L"Talvex other"},
       {L"Built-in Microphone=Built-in Microphone",
        L"*Microphone (Talvex Receiver)=Microphone (Talvex Receiver)", L"Talvex other=Talvex other"},
       {L"mic-1"}},
      // The name test counts case: no match keeps the system's default.
      {"no device mic", {kLaptopMic, L"USB talvex"}, {L"*Built-in Microphone=Built-in Microphone",
                                                      L"USB talvex=USB talvex"}, {}},
      // Two endpoints of one name are both made default, in list order.
      {"two of one name", {kDeviceMic, kDeviceMic},
       {L"*Microphone (Talvex Receiver)=Microphone (Talvex Receiver)",
        L"Microphone (Talvex Receiver)=Microphone (Talvex Receiver)"},
       {L"mic-0", L"mic-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::InProcessAudioCapture capture;
    testsupport::Installed<os::IAudioCapture> guard(os::InstallAudioCapture, &capture);
    AddMicrophones(capture, c.mics);
    int selections = 0;
    settings_->GetPaintManager().AddNotifier(&selectionCounter_);
    selectionCounter_.count = &selections;
    Enumerate();
    settings_->GetPaintManager().RemoveNotifier(&selectionCounter_);
    EXPECT_EQ(Shown(Combo(*settings_, L"combo_default_mic")), c.entries);
    EXPECT_EQ(selections, 0);  // filled silently
    EXPECT_EQ(capture.DefaultsSet(), c.defaults);
  }
}

TEST_F(SetWndDiagnosisTest, ARepairRestartsTheReaderRefillsTheComboAndEndsAloneWhenStartedDuringACheck) {
  AddMic(L"mic-1", kDeviceMic);
  Enumerate();
  ASSERT_EQ(capture_.DefaultsSet().size(), 1u);
  Combo(*settings_, L"combo_default_mic")->RemoveAll();
  SetServer(false);
  Click(L"btn_click");
  Advance(2000ms);

  Click(L"btn_repair");
  os::RunUntilIdle();
  EXPECT_EQ(main_.restarts, 1);
  EXPECT_FALSE(Visible(L"btn_repair"));
  EXPECT_TRUE(Visible(L"btn_repair_cancel"));
  // Filled at once: the device's microphone, made the default.
  EXPECT_EQ(Shown(Combo(*settings_, L"combo_default_mic")), std::vector<std::wstring>{std::wstring(L"*") + kDeviceMic + L"=" + kDeviceMic});
  EXPECT_EQ(capture_.DefaultsSet(), (std::vector<std::wstring>{L"mic-1", L"mic-1"}));

  // The check's end would have come now: the repair replaced its timer.
  Advance(2000ms);
  EXPECT_TRUE(Visible(L"btn_click_cancel"));
  EXPECT_TRUE(Visible(L"btn_repair_cancel"));
  Advance(2000ms);
  EXPECT_FALSE(Visible(L"btn_repair_cancel"));
  EXPECT_TRUE(Visible(L"btn_click_cancel"));  // only a check's end hides it
  EXPECT_TRUE(Visible(L"one_tip_three"));
  EXPECT_TRUE(Visible(L"btn_repair"));
  Advance(8000ms);  // nothing more runs
  EXPECT_TRUE(Visible(L"btn_repair"));
  EXPECT_EQ(main_.restarts, 1);
}

TEST_F(SetWndDiagnosisTest, TheStatusIconsShowTheMicrophoneAndTheServer) {
  settings_->ShowMicState(false);
  EXPECT_EQ(Bk(L"charge_icon"), L"set/mic_f.png");
  EXPECT_EQ(Bk(L"open_mic_state"), L"set/f_mic.png");
  EXPECT_TRUE(Visible(L"two_one_tip_layout"));
  EXPECT_TRUE(Visible(L"two_question_tip"));
  EXPECT_EQ(Text(L"two_one_tip"), L"id_software_common_quesion_5_text");
  os::SendMessageW(settings_->GetHWND(), UM_SET_MIC_OPENED, 0, 0);
  EXPECT_EQ(Bk(L"charge_icon"), L"set/mic_s.png");
  EXPECT_EQ(Bk(L"open_mic_state"), L"set/s_mic.png");
  EXPECT_FALSE(Visible(L"two_one_tip_layout"));
  EXPECT_FALSE(Visible(L"two_question_tip"));
  os::SendMessageW(settings_->GetHWND(), UM_SET_MIC_CLOSED, 0, 0);
  EXPECT_EQ(Bk(L"charge_icon"), L"set/mic_f.png");

  struct Case {
    std::string language;
    bool server;
    const wchar_t* image;
    const wchar_t* tip;
  };
  const std::vector<Case> cases = {
      {"ZH_CN", true, L"set/charge/server.png", L"AI服务器连接正常"},
      {"ZH_CN", false, L"set/charge/userver.png", L"AI服务器连接异常"},
      {"EN_US", true, L"set/charge/server.png", L"The AI server connection is normal"},
      {"JA_JP", false, L"set/charge/userver.png", L"The connection to the AI server is abnormal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + (c.server ? " up" : " down"));
    config_->SetDisplayLanguage(c.language);
    SetServer(c.server);
    os::SendMessageW(settings_->GetHWND(), UM_SET_SERVER_STATE, 0, 0);
    EXPECT_EQ(Bk(L"server_icon"), c.image);
    EXPECT_EQ(Find(L"server_icon")->GetToolTip().str(), c.tip);
  }
  // Without a device found the icon stays as it is, and the server is not asked.
  config_->m_deviceConnected = false;
  SetServer(true);
  const std::size_t probes = api_.Requests("/").size();
  os::SendMessageW(settings_->GetHWND(), UM_SET_SERVER_STATE, 0, 0);
  EXPECT_EQ(Bk(L"server_icon"), L"set/charge/userver.png");
  EXPECT_EQ(api_.Requests("/").size(), probes);
}

TEST_F(SetWndDiagnosisTest, OnlyTheTwoButtonsAreTheDiagnosisClicks) {
  for (const wchar_t* name : {L"btn_click_cancel", L"btn_repair_cancel", L"btn_click_mic_jy_help", L"", L"btn"}) {
    EXPECT_FALSE(settings_->RouteDiagnosisClick(name)) << os::EncodeUtf8(name);
  }
  // A tick of another timer id is not the diagnosis timer's.
  Click(L"btn_click");
  CSetWnd::CheckTimerProc(settings_->GetHWND(), 0, 2, 0);
  EXPECT_TRUE(Visible(L"btn_click_cancel"));
}

}  // namespace
