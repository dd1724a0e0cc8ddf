// The basic page's switches: what a toggle stores and sends, and the tray
// menu's changes that come back through the settings window's hub.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/installed.h"
#include "support/simulated_devices.h"
#include "ui/settings_hot_keys.h"
#include "uilib/label_ui.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SwitchesTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    os::RunUntilIdle();  // what the first filling posted
    main_.messages.clear();
    main_.codes.clear();
    hotKeys_.calls.clear();
  }
  void TearDown() override {
    CAppConfig::Instance()->m_hidReceiver.store(nullptr);
    SettingsTest::TearDown();
  }

  COptionUI* Switch(const wchar_t* name) {
    CControlUI* control = settings_->GetPaintManager().FindControl(name);
    return control != nullptr ? static_cast<COptionUI*>(control->GetInterface(L"Option")) : nullptr;
  }
  // As the user's click does: the new state with its notification.
  void Toggle(const wchar_t* name, bool on) { Switch(name)->Selected(on, true); }

  std::vector<Bytes> OutputReports(testsupport::SimulatedDevice& device) {
    std::vector<Bytes> reports;
    for (const testsupport::DeviceWrite& write : device.Writes()) {
      if (write.via == testsupport::DeviceWrite::Via::OutputReport) reports.push_back(write.bytes);
    }
    return reports;
  }

  std::filesystem::path AutostartEntry() const { return folders_.userConfig() / "autostart" / "talvex.desktop"; }

  uitest::MainWindowRecorder main_;
  uitest::RecordingHotKeys hotKeys_;
  testsupport::Installed<ISettingsHotKeys> installedHotKeys_{InstallSettingsHotKeys, &hotKeys_};
  CSetWnd* settings_ = nullptr;
};

TEST_F(SwitchesTest, TheLightSwitchesSendTheLightFrameAndStoreTheirState) {
  testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  receiver.SetOutputReportLength(0);
  CAppConfig* config = CAppConfig::Instance();
  config->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver.ProtocolPath().c_str())));
  ASSERT_TRUE(config->m_hidReceiver.IsOpen());
  const Bytes on = {0x0D, 0x11, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes off = {0x0D, 0x11, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const wchar_t* name;
    std::string (CAppConfig::*setting)();
  };
  for (const Case& c : {Case{L"option_light", &CAppConfig::GetLightingEffect},
                        Case{L"option_translate_switch", &CAppConfig::GetTranslateSwitch}}) {
    SCOPED_TRACE(WideToAnsi(c.name));
    receiver.ClearWrites();
    Toggle(c.name, true);
    EXPECT_EQ((config->*c.setting)(), "on");
    EXPECT_EQ(Switch(c.name)->GetText(), L"ON");
    EXPECT_EQ(Switch(c.name)->GetTextPadding().left, -20);
    Toggle(c.name, false);
    EXPECT_EQ((config->*c.setting)(), "off");
    EXPECT_EQ(Switch(c.name)->GetText(), L"OFF");
    EXPECT_EQ(Switch(c.name)->GetTextPadding().left, 20);
    EXPECT_EQ(OutputReports(receiver), (std::vector<Bytes>{on, off}));
  }

  // With no receiver open the state is still stored; nothing is sent.
  config->m_hidReceiver.store(nullptr);
  receiver.ClearWrites();
  Toggle(L"option_light", true);
  EXPECT_EQ(config->GetLightingEffect(), "on");
  EXPECT_TRUE(receiver.Writes().empty());
}

TEST_F(SwitchesTest, OnlyTheUsersAutoStartToggleWritesTheEntry) {
  CAppConfig* config = CAppConfig::Instance();
  Toggle(L"option_auto", true);
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
  EXPECT_EQ(config->GetStartup(), "on");

  // The tray menu turned it off and wrote both itself: the switch follows,
  // and no handler runs again to clear the entry or the setting.
  ASSERT_TRUE(PostParamBlock(settings_->GetHWND(), UM_AUTO_START_SWITCH, 2));
  os::RunUntilIdle();
  EXPECT_FALSE(Switch(L"option_auto")->IsSelected());
  EXPECT_EQ(Switch(L"option_auto")->GetText(), L"OFF");
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
  EXPECT_EQ(config->GetStartup(), "on");

  Toggle(L"option_auto", true);
  Toggle(L"option_auto", false);
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
  EXPECT_EQ(config->GetStartup(), "off");
}

TEST_F(SwitchesTest, EachSpeechToggleTellsTheMainWindowOnce) {
  CAppConfig* config = CAppConfig::Instance();
  Toggle(L"option_asr_lang_switch", true);
  Toggle(L"option_asr_lang_switch", false);
  Toggle(L"option_asr_ptt_switch", true);
  os::RunUntilIdle();
  EXPECT_EQ(main_.Count(UM_RECOGNITION_LANGUAGE_CHANGED), 3);
  EXPECT_EQ(main_.codes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(config->GetAsrLang(), "off");
  EXPECT_EQ(config->GetAsrPtt(), "on");
}

TEST_F(SwitchesTest, TheTrayMenusChangesComeBackThroughTheHub) {
  CAppConfig* config = CAppConfig::Instance();
  struct Case {
    unsigned message;
    int code;
    const wchar_t* name;
    std::string (CAppConfig::*setting)();
    bool on;
    std::vector<std::wstring> hotKeys;
  };
  const Case cases[] = {
      {UM_SCREEN_TRANS_SWITCH, 1, L"option_screen_trans_switch", &CAppConfig::GetScreenSwitch, true, {L"+scrtrans"}},
      {UM_SCREEN_TRANS_SWITCH, 7, L"option_screen_trans_switch", &CAppConfig::GetScreenSwitch, false, {L"-scrtrans"}},
      {UM_WORD_CAPTURE_SWITCH, 1, L"option_getword_switch", &CAppConfig::GetGetwordSwitch, true, {}},
      {UM_WORD_CAPTURE_SWITCH, 7, L"option_getword_switch", &CAppConfig::GetGetwordSwitch, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    hotKeys_.calls.clear();
    ASSERT_TRUE(PostParamBlock(settings_->GetHWND(), c.message, c.code));
    os::RunUntilIdle();
    EXPECT_EQ((config->*c.setting)(), c.on ? "on" : "off");
    EXPECT_EQ(Switch(c.name)->IsSelected(), c.on);
    EXPECT_EQ(Switch(c.name)->GetText(), c.on ? L"ON" : L"OFF");
    // Once: a handler that notified would register twice.
    EXPECT_EQ(hotKeys_.calls, c.hotKeys);
  }
  // The user's own toggle of the screen translation does the same.
  hotKeys_.calls.clear();
  Toggle(L"option_screen_trans_switch", true);
  EXPECT_EQ(hotKeys_.calls, (std::vector<std::wstring>{L"+scrtrans"}));
}

}  // namespace
