// The lighting controls: the page of mouse type "56" shows what the device
// reported and sends the user's changes to the standard receiver; the light
// switch of mouse type "41" sends the TeLink light frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "settings_fixture.h"
#include "support/simulated_devices.h"
#include "uilib/label_ui.h"
#include "uilib/slider_ui.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The significant start of a family-2 lighting frame.
Bytes LightingFrame(std::uint8_t command, std::uint8_t value) { return {0x0D, 0xA5, 0x4D, 0x05, command, value, 0x4C}; }

class LightingPageTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    CAppConfig* config = CAppConfig::Instance();
    config->SetMouseType("56");
    config->m_deviceFamily = FamilyReceiver;
    config->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver_.ProtocolPath().c_str())));
    ASSERT_TRUE(config->m_hidReceiver.IsOpen());
    config->m_lightMode = 0;
    config->m_lightColor = 1;
    config->m_lightSpeed = 0;
    config->m_lightBrightness = 0;
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    receiver_.ClearWrites();
  }
  void TearDown() override {
    CAppConfig* config = CAppConfig::Instance();
    config->m_hidReceiver.store(nullptr);
    config->m_hidBluetooth.store(nullptr);
    config->m_deviceFamily = FamilyDisconnected;
    SettingsTest::TearDown();
  }

  CControlUI* Find(const wchar_t* name) { return settings_->GetPaintManager().FindControl(name); }
  COptionUI* Option(const wchar_t* name) { return static_cast<COptionUI*>(Find(name)->GetInterface(L"Option")); }
  CSliderUI* Slider(const wchar_t* name) { return static_cast<CSliderUI*>(Find(name)->GetInterface(L"Slider")); }
  COptionUI* LightingTab() {
    for (CControlUI* option : *settings_->GetPaintManager().GetOptionGroup(L"main_group")) {
      if (option->GetUserData() == L"tab_love") return static_cast<COptionUI*>(option->GetInterface(L"Option"));
    }
    return nullptr;
  }
  // The frames' significant starts (the family-2 frames end in 0x4C).
  std::vector<Bytes> Frames(const testsupport::SimulatedDevice& device) {
    std::vector<Bytes> frames;
    for (Bytes frame : device.Frames()) {
      frame.resize(frame.size() > 7 ? 7 : frame.size());
      frames.push_back(frame);
    }
    return frames;
  }

  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& receiver_ = bus_.AddFamily2Receiver();
  CSetWnd* settings_ = nullptr;
};

TEST_F(LightingPageTest, ShowingTheWindowSelectsTheReportedModeAndColourOnce) {
  struct Case {
    int mode;
    bool eighthColourAndSpeed;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.mode);
    CAppConfig* config = CAppConfig::Instance();
    Option(L"option_love_model0")->Selected(true, false);
    Option(L"option_love_color1")->Selected(true, false);
    config->m_lightMode = c.mode;
    config->m_lightColor = 3;
    config->m_lightSpeed = 4;
    config->m_lightBrightness = 60;
    receiver_.ClearWrites();

    settings_->ShowLightingPage();
    ASSERT_NE(LightingTab(), nullptr);
    EXPECT_TRUE(LightingTab()->IsOwnVisible());
    const std::wstring mode = L"option_love_model" + IntToWString(c.mode);
    EXPECT_TRUE(Option(mode.c_str())->IsSelected());
    EXPECT_TRUE(Option(L"option_love_color3")->IsSelected());
    EXPECT_EQ(Find(L"option_love_color8")->IsOwnVisible(), c.eighthColourAndSpeed);
    EXPECT_EQ(Find(L"love_speed_layout")->IsOwnVisible(), c.eighthColourAndSpeed);
    EXPECT_EQ(Slider(L"love_speed_slider")->GetValue(), 4);
    EXPECT_EQ(Slider(L"love_light_slider")->GetValue(), 60);
    // The newly selected options' handlers send their values back.
    EXPECT_EQ(Frames(receiver_),
              (std::vector<Bytes>{LightingFrame(0x84, static_cast<std::uint8_t>(c.mode)), LightingFrame(0x8A, 3)}));

    receiver_.ClearWrites();
    settings_->ShowLightingPage();
    EXPECT_EQ(Frames(receiver_), std::vector<Bytes>{});
  }
}

TEST_F(LightingPageTest, AChosenColourStaysSelectedAndIsNotSentAgainOnTheNextShow) {
  settings_->ShowLightingPage();
  receiver_.ClearWrites();
  Option(L"option_love_color5")->Selected(true, true);
  EXPECT_EQ(CAppConfig::Instance()->m_lightColor.load(), 5);
  EXPECT_EQ(Frames(receiver_), std::vector<Bytes>{LightingFrame(0x8A, 5)});

  receiver_.ClearWrites();
  settings_->ShowLightingPage();
  EXPECT_TRUE(Option(L"option_love_color5")->IsSelected());
  EXPECT_EQ(Frames(receiver_), std::vector<Bytes>{});
}

TEST_F(LightingPageTest, TheSlidersSendTheirValueAndKeepIt) {
  Slider(L"love_light_slider")->SetValue(70);
  Slider(L"love_light_slider")->SendNotify(DUI_MSGTYPE_VALUECHANGED);
  Slider(L"love_speed_slider")->SetValue(3);
  Slider(L"love_speed_slider")->SendNotify(DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(CAppConfig::Instance()->m_lightBrightness.load(), 70);
  EXPECT_EQ(CAppConfig::Instance()->m_lightSpeed.load(), 3);
  EXPECT_EQ(Frames(receiver_), (std::vector<Bytes>{LightingFrame(0x86, 70), LightingFrame(0x88, 3)}));
}

TEST_F(LightingPageTest, WithoutAStandardReceiverTheChoiceIsShownAndNothingIsSent) {
  CAppConfig::Instance()->m_deviceFamily = FamilyTeLinkReceiver;
  Option(L"option_love_color6")->Selected(true, true);
  EXPECT_EQ(CAppConfig::Instance()->m_lightColor.load(), 6);
  EXPECT_TRUE(Option(L"option_love_color6")->IsSelected());
  EXPECT_EQ(Frames(receiver_), std::vector<Bytes>{});
}

TEST_F(LightingPageTest, OtherMouseTypesHideTheLightingTab) {
  for (const char* type : {"56", "41", "560", "5", ""}) {
    SCOPED_TRACE(type);
    CAppConfig::Instance()->SetMouseType(type);
    // Values without an option of their own: nothing is selected or sent.
    CAppConfig::Instance()->m_lightMode = 7;
    CAppConfig::Instance()->m_lightColor = 0;
    settings_->ShowLightingPage();
    EXPECT_EQ(LightingTab()->IsOwnVisible(), std::string(type) == "56");
    EXPECT_EQ(Frames(receiver_), std::vector<Bytes>{});
  }
}

TEST_F(LightingPageTest, TheLightSwitchOfTypeFortyOneSendsTheTeLinkLightFrames) {
  CAppConfig* config = CAppConfig::Instance();
  testsupport::SimulatedDevice& teLink = bus_.AddTeLinkReceiver();
  config->m_hidReceiver.store(ShareHidDevice(hid_open_path(teLink.ProtocolPath().c_str())));
  config->m_deviceFamily = FamilyTeLinkReceiver;
  config->SetMouseType("41");
  config->SetLightingEffects(false);
  settings_->ShowMousePanel();
  ASSERT_NE(Find(L"option_twinkle"), nullptr);
  struct Case {
    bool on;
    std::uint8_t command;
    const wchar_t* label;
  };
  for (const Case& c : {Case{true, 0x83, L"开"}, Case{false, 0x84, L"关"}}) {
    SCOPED_TRACE(c.on);
    teLink.ClearWrites();
    Option(L"option_twinkle")->Selected(c.on, true);
    const std::vector<Bytes> frames = teLink.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 5), (Bytes{0x0C, 0x4D, 0x04, c.command, 0x4C}));
    EXPECT_EQ(config->GetLightingEffects(), c.on);
    EXPECT_EQ(Option(L"option_twinkle")->GetText(), c.label);
  }
}

TEST_F(LightingPageTest, TheLightingRouterTakesOnlyItsOwnNames) {
  struct Case {
    const wchar_t* name;
    bool routed;
  };
  const Case cases[] = {
      {L"option_love_color1", true},  {L"option_love_color8", true},  {L"option_love_model0", true},
      {L"option_love_model2", true},  {L"option_love_color0", false}, {L"option_love_color9", false},
      {L"option_love_color10", false}, {L"option_love_model3", false}, {L"option_love_color", false},
      {L"option_love_modelx", false}, {L"option_light", false},       {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_->RouteLightingOption(c.name, true), c.routed) << WideToAnsi(c.name);
  }
}

}  // namespace
