// The basic page filled from the settings: combos by their entry names,
// switches with or without their handlers, the version labels, and the
// device-bound switches turned off through the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "uilib/label_ui.h"

namespace {

class BasicPageTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    CAppConfig::Instance()->m_deviceConnected = true;
  }
  void TearDown() override {
    CAppConfig::Instance()->m_deviceConnected = false;
    SettingsTest::TearDown();
  }

  COptionUI* Switch(CSetWnd& settings, const wchar_t* name) {
    return static_cast<COptionUI*>(settings.GetPaintManager().FindControl(name)->GetInterface(L"Option"));
  }
  std::filesystem::path AutostartEntry() const { return folders_.userConfig() / "autostart" / "talvex.desktop"; }
};

TEST_F(BasicPageTest, TheCombosShowTheStoredValues) {
  CAppConfig* config = CAppConfig::Instance();
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  struct Case {
    int dpi;
    int scaleEntry;
    const char* engine;
    const char* engineEntry;
  };
  const Case cases[] = {
      {0, 0, "GOOGLE", "google"},
      {110, 0, "bing", "bing"},
      {175, 4, "yahoo", "bing"},  // an unknown engine keeps the selection
      {200, 5, "Baidu", "baidu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Combo(*settings, L"dpi_combo")->SelectItemEx(0, false);
    config->SetAppDpi(c.dpi);
    config->SetSearchEngine(c.engine);
    settings->InitOptions();
    EXPECT_EQ(Combo(*settings, L"dpi_combo")->GetCurSel(), c.scaleEntry);
    CComboUI* search = Combo(*settings, L"combo_search");
    ASSERT_GE(search->GetCurSel(), 0);
    EXPECT_EQ(search->GetItemAt(search->GetCurSel())->GetName(), AnsiToWide(c.engineEntry));
  }
  config->SetWakeupHotKey(L"3");
  config->SetTypeMode("type2");
  settings->InitOptions();
  EXPECT_EQ(Combo(*settings, L"hot_key_combo")->GetCurSel(), 3);
  CComboUI* type = Combo(*settings, L"combo_type");
  EXPECT_EQ(type->GetItemAt(type->GetCurSel())->GetName(), L"type2");
}

TEST_F(BasicPageTest, AStoredSwitchStateRunsItsHandlerAndAnyOtherTextNone) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetStartup("on");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  // Differing from the layout's "off", the stored state ran the handler.
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
  EXPECT_EQ(Switch(*settings, L"option_auto")->GetText(), L"ON");

  // Any other text leaves the switch, the entry and the setting alone.
  for (const char* text : {"", "OFF", "maybe"}) {
    SCOPED_TRACE(text);
    config->SetStartup(text);
    settings->InitOptions();
    EXPECT_TRUE(Switch(*settings, L"option_auto")->IsSelected());
    EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
    EXPECT_EQ(config->GetStartup(), text);
  }
  config->SetStartup("off");
  settings->InitOptions();
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
  EXPECT_EQ(Switch(*settings, L"option_auto")->GetText(), L"OFF");
}

TEST_F(BasicPageTest, TheLabelsShowVersionSerialFirmwareAndHotKeys) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetMouseType("209");
  config->SetSn(L"SN-1");
  config->SetFirmwareVersion(L"1.0.7");
  config->SetQuickKeyLanguage(L"Ctrl+Shift+A", L"trans");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  CPaintManagerUI& pm = settings->GetPaintManager();
  EXPECT_EQ(pm.FindControl(L"version_lb")->GetText(), L"Norbrook_V" + AnsiToWide(config->GetMainVer()) + L"   ( 209 )");
  EXPECT_EQ(pm.FindControl(L"device_sn")->GetText(), L"SN-1");
  EXPECT_EQ(pm.FindControl(L"version_lb_gj")->GetText(), L"1.0.7");
  EXPECT_EQ(pm.FindControl(L"trans_hotkey")->GetText(), L"Ctrl+Shift+A");
  EXPECT_EQ(pm.FindControl(L"trans_hotkey")->GetUserData(), L"trans");
  EXPECT_EQ(pm.FindControl(L"scrtrans_hotkey")->GetUserData(), L"scrtrans");
}

TEST_F(BasicPageTest, WithoutADeviceWordCaptureAndScreenTranslationTurnOffThroughTheMainWindow) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceConnected = false;
  config->SetGetwordSwitch("on");
  config->SetScreenSwitch("on");
  // The main window stops the feature and passes the change back.
  os::WindowCreateParams params;
  params.className = kMainWindowClass;
  params.proc = [](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
    if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) {
      const ParamBlockPtr block = TakeParamBlock(wParam);
      PostParamBlock(os::FindWindowW(L"NorbrookMouse", nullptr), message, block->code);
    }
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  ASSERT_NE(os::CreateWindowW(params), nullptr);

  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  for (const wchar_t* name : {L"option_getword_switch", L"option_screen_trans_switch"}) {
    EXPECT_FALSE(Switch(*settings, name)->IsEnabled());
    EXPECT_FALSE(Switch(*settings, name)->IsSelected());
    EXPECT_EQ(Switch(*settings, name)->GetText(), L"OFF");
  }
  os::RunUntilIdle();
  EXPECT_EQ(config->GetGetwordSwitch(), "off");
  EXPECT_EQ(config->GetScreenSwitch(), "off");

  // With a device the switches come back, silently set from the settings.
  config->m_deviceConnected = true;
  config->SetGetwordSwitch("on");
  settings->InitSwitches();
  EXPECT_TRUE(Switch(*settings, L"option_getword_switch")->IsEnabled());
  EXPECT_TRUE(Switch(*settings, L"option_getword_switch")->IsSelected());
  EXPECT_EQ(config->GetGetwordSwitch(), "on");
}

}  // namespace
