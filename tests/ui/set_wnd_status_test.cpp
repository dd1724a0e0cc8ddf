// The device's state at a glance: battery and link icons, the logo or the
// "not connected" picture, and the product picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device_settings_fixture.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"
#include "uilib/render_engine.h"

namespace {

// The window with the "selectchanged" notifications it received.
class StatusSetWnd : public CSetWnd {
 public:
  std::vector<std::wstring> selectChanged;

 protected:
  void OnSelectChanged(TNotifyUI& msg) override { selectChanged.push_back(SenderName(msg).str()); }
};

class StatusTest : public uitest::DeviceSettingsTest {
 protected:
  void SetUp() override {
    DeviceSettingsTest::SetUp();
    settings_ = CreateDeviceSettings<StatusSetWnd>();
    ASSERT_NE(settings_, nullptr);
  }

  StatusSetWnd* settings_ = nullptr;
};

TEST_F(StatusTest, TheBatteryIconAndReminderFollowTheLevel) {
  struct Case {
    int level;
    const wchar_t* image;
    bool remind;
  };
  const Case cases[] = {
      {96, L"set/charge/charge100.png", false}, {95, L"set/charge/charge90.png", false},
      {86, L"set/charge/charge90.png", false},  {85, L"set/charge/charge80.png", false},
      {76, L"set/charge/charge80.png", false},  {75, L"set/charge/charge65.png", false},
      {61, L"set/charge/charge65.png", false},  {60, L"set/charge/charge50.png", false},
      {49, L"set/charge/charge50.png", false},  {48, L"set/charge/charge35.png", true},
      {26, L"set/charge/charge35.png", true},   {25, L"set/charge/charge.png", true},
      {0, L"set/charge/charge.png", true},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const char* language : {"EN_US", "ZH_CN"}) {
    config->SetDisplayLanguage(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " at " + std::to_string(c.level));
      Find(L"charge_value_text")->SetText(L"before");
      config->m_batteryLevel = c.level;
      settings_->UpdateBatteryIcon();
      EXPECT_EQ(Image(L"charge_icon"), c.image);
      EXPECT_TRUE(Find(L"charge_icon")->IsVisible());
      EXPECT_TRUE(Find(L"charge_value_text")->IsVisible());
      // A level not reported yet leaves the last percentage shown.
      EXPECT_EQ(Text(L"charge_value_text"), c.level > 0 ? std::to_wstring(c.level) + L"%" : L"before");
      const std::wstring reminder = std::string(language) == "ZH_CN" ? L"请及时充电" : L"Please charge";
      EXPECT_EQ(Text(L"charge_text"), c.remind ? reminder : L"");
    }
  }
}

TEST_F(StatusTest, TheModeIconShowsTheLinkAndNoDeviceHidesTheBattery) {
  struct Case {
    bool found;
    int family;
    const wchar_t* image;
  };
  const Case cases[] = {
      {true, 10, L"set/charge/receiver.png"},   {true, 11, L"set/charge/mode_ble.png"},
      {true, 2, L"set/charge/ureceiver.png"},   {true, 5, L"set/charge/ureceiver.png"},
      {false, 11, L"set/charge/ureceiver.png"},
  };
  CAppConfig* config = CAppConfig::Instance();
  config->m_batteryLevel = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family) + (c.found ? " found" : " not found"));
    config->m_deviceConnected = true;
    settings_->UpdateBatteryIcon();  // the battery shown before
    config->m_deviceConnected = c.found;
    config->m_deviceFamily = c.family;
    settings_->UpdateBatteryIcon();
    EXPECT_EQ(Image(L"mode_icon"), c.image);
    EXPECT_EQ(Find(L"charge_icon")->IsVisible(), c.found);
    EXPECT_EQ(Find(L"charge_value_text")->IsVisible(), c.found);
  }
}

TEST_F(StatusTest, TheLightingSwitchOfTheLightingModelMirrorsTheStoredEffect) {
  CPaintManagerUI& pm = settings_->GetPaintManager();
  if (pm.FindControl(L"option_twinkle") == nullptr) {
    auto* twinkle = new COptionUI;
    twinkle->SetName(L"option_twinkle");
    ASSERT_TRUE(static_cast<CContainerUI*>(pm.FindControl(L"tab_love")->GetInterface(L"Container"))->Add(twinkle));
  }
  auto* twinkle = static_cast<COptionUI*>(pm.FindControl(L"option_twinkle")->GetInterface(L"Option"));
  ASSERT_NE(twinkle, nullptr);
  twinkle->Selected(false, false);
  CAppConfig* config = CAppConfig::Instance();

  // Another model leaves the switch alone.
  config->SetLightingEffects(true);
  settings_->UpdateBatteryIcon();
  EXPECT_FALSE(twinkle->IsSelected());

  config->SetMouseType("41");
  settings_->selectChanged.clear();
  settings_->UpdateBatteryIcon();
  EXPECT_TRUE(twinkle->IsSelected());
  EXPECT_EQ(twinkle->GetText(), L"ON");
  EXPECT_EQ(twinkle->GetTextPadding().left, -20);
  settings_->UpdateBatteryIcon();  // no change, no second notification
  EXPECT_EQ(settings_->selectChanged, std::vector<std::wstring>{L"option_twinkle"});

  config->SetLightingEffects(false);
  settings_->UpdateBatteryIcon();
  EXPECT_FALSE(twinkle->IsSelected());
  EXPECT_EQ(twinkle->GetText(), L"OFF");
  EXPECT_EQ(twinkle->GetTextPadding().left, 20);
  EXPECT_EQ(settings_->selectChanged, (std::vector<std::wstring>{L"option_twinkle", L"option_twinkle"}));
}

TEST_F(StatusTest, OnlyASerialOfMoreThanThreeCharactersWithAFoundDeviceCountsAsConnected) {
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(uitest::OneKeyProduct(), "50"));
  struct Case {
    const wchar_t* serial;
    bool found;
    const char* language;
    bool connected;
    const wchar_t* picture;  // of "uconnected_pic" when not connected
  };
  const Case cases[] = {
      {L"SN77", true, "EN_US", true, nullptr},
      {L"SN7", true, "EN_US", false, L"set/uconnected_en.png"},
      {L"SN77", false, "ZH_CN", false, L"set/uconnected.png"},
      {L"", true, "ZH_TW", false, L"set/uconnected_tw.png"},
      {L"SN7", true, "KO_KR", false, L"set/uconnected_en.png"},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.serial) + (c.found ? " found " : " not found ") + c.language);
    config->SetSn(L"SN77");
    config->m_deviceConnected = true;
    settings_->RefreshDevicePanel(true);  // the page shows rows before
    ASSERT_GT(PanelItems(), 0);
    config->SetSn(c.serial);
    config->m_deviceConnected = c.found;
    config->SetDisplayLanguage(c.language);
    ShowPage(L"tab_mouse");
    settings_->ShowConnectionPicture();
    if (c.connected) {
      EXPECT_EQ(Image(L"logo_img"), L"set/logo.png");
      EXPECT_FALSE(Find(L"uconnected_pic")->IsVisible());
      EXPECT_GT(PanelItems(), 0);
    } else {
      EXPECT_EQ(Image(L"logo_img"), L"set/ulogo.png");
      EXPECT_TRUE(Find(L"uconnected_pic")->IsVisible());
      EXPECT_EQ(Image(L"uconnected_pic"), c.picture);
      EXPECT_EQ(PanelItems(), 0);
    }
  }
}

TEST_F(StatusTest, TheLogoRefreshBuildsTheRowsOnlyWhileTheNotConnectedLogoShows) {
  CAppConfig* config = CAppConfig::Instance();
  // No key configuration yet: nothing happens whatever the logo.
  Find(L"logo_img")->SetBkImage(L"set/ulogo.png");
  settings_->ShowLogo();
  EXPECT_EQ(PanelItems(), 0);
  EXPECT_EQ(Image(L"mouse_pic"), L"");

  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(uitest::OneKeyProduct(R"("images":[{"ZH_CN":[{"img":""}]}],)"), "50"));
  const std::wstring picture = CModelConfig::Instance()->GetImagePath();
  ASSERT_FALSE(picture.empty());
  config->SetSn(L"SN77");
  Find(L"logo_img")->SetBkImage(L"set/logo.png");
  settings_->ShowLogo();
  EXPECT_EQ(PanelItems(), 0);
  EXPECT_EQ(Image(L"mouse_pic"), L"");

  Find(L"logo_img")->SetBkImage(L"file='set/ulogo.png' align='center'");
  settings_->ShowLogo();
  EXPECT_GT(PanelItems(), 0);
  EXPECT_EQ(Image(L"mouse_pic"), picture);
}

TEST_F(StatusTest, TheProductPictureIsTheUiLanguagesOrTheDefaultAndIsReadAfresh) {
  CModelConfig* model = CModelConfig::Instance();
  CAppConfig* config = CAppConfig::Instance();
  // No picture at all: the control keeps what it shows.
  Find(L"mouse_pic")->SetBkImage(L"kept.png");
  settings_->ShowMousePicture();
  EXPECT_EQ(Image(L"mouse_pic"), L"kept.png");

  ASSERT_TRUE(model->LoadDocument(uitest::OneKeyProduct(R"("images":[{"EN_US":[{"img":""}]},{"ZH_CN":[{"img":""}]}],)"), "50"));
  const std::wstring english = model->GetImagePathFor(L"EN_US");
  const std::wstring fallback = model->GetImagePath();
  ASSERT_FALSE(english.empty());
  ASSERT_FALSE(fallback.empty());
  ASSERT_NE(english, fallback);
  for (const auto& [language, expected] : {std::pair{"EN_US", english}, std::pair{"VI_VN", fallback}}) {
    SCOPED_TRACE(language);
    config->SetDisplayLanguage(language);
    CPaintManagerUI& pm = settings_->GetPaintManager();
    // What a paint left in the caches before the file was downloaded again.
    pm.AddImage(expected.c_str(), std::make_shared<CArgbBitmap>(1, 1), 1, 1, false);
    pm.AddImage(expected.c_str(), std::make_shared<CArgbBitmap>(1, 1), 1, 1, false, true);
    settings_->ShowMousePicture();
    EXPECT_EQ(Image(L"mouse_pic"), expected);
    EXPECT_EQ(pm.GetImage(expected.c_str()), nullptr);
  }
}

}  // namespace
