// The mouse page's CPI, report-rate and switch rows, appended below key rows
// as the page's rebuild does.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"

namespace {

using Entries = std::vector<std::wstring>;

class MousePanelTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
  }

  CPaintManagerUI& Pm() { return settings_->GetPaintManager(); }
  CContainerUI* Panel() { return static_cast<CContainerUI*>(Pm().FindControl(L"mouse_panel")->GetInterface(L"Container")); }

  // A key row as the key rows are built: the same layout, its combo filled.
  CComboUI* AddKeyRow() {
    CControlUI* row = CDialogBuilder().Create(L"msitem.xml", nullptr, settings_, &Pm());
    EXPECT_NE(row, nullptr);
    Panel()->Add(row);
    auto* combo = static_cast<CComboUI*>(static_cast<CContainerUI*>(row->GetInterface(L"Container"))
                                             ->FindSubControl(L"msitem_combo")
                                             ->GetInterface(L"Combo"));
    auto* entry = new CListLabelElementUI;
    entry->SetName(L"Action_VI");
    entry->SetText(L"Voice input");
    combo->Add(entry);
    combo->SelectItemEx(0, false);
    return combo;
  }

  static void Device(int model, int family, const char* dpi) {
    CAppConfig* config = CAppConfig::Instance();
    config->m_modelIndex = model;
    config->m_deviceFamily = family;
    config->SetMouseDpi(dpi);
  }

  // Each row's first label text, in order.
  std::vector<std::wstring> RowTitles() {
    std::vector<std::wstring> titles;
    for (int i = 0; i < Panel()->GetCount(); ++i) {
      CControlUI* row = Panel()->GetItemAt(i);
      auto* container = static_cast<CContainerUI*>(row->GetInterface(L"Container"));
      titles.push_back(container != nullptr ? container->GetItemAt(0)->GetText().str() : row->GetText().str());
    }
    return titles;
  }

  CSetWnd* settings_ = nullptr;
};

TEST_F(MousePanelTest, TheCpiListIsTheModelsOnItsLinkWithTheStoredLevelSelected) {
  struct Case {
    int model;
    int family;
    const char* dpi;
    Entries entries;
  };
  const Case cases[] = {
      {8, 2, "1", {L"0=1200", L"*1=2400", L"2=3200"}},
      {8, 11, "1", {L"0=1200", L"*1=2400", L"2=3200"}},
      {4, 10, "0", {L"1=800", L"2=1200", L"3=1600"}},
      {0, 10, "2", {L"1=1000", L"*2=1200", L"3=1600", L"4=2400"}},
      {0, 2, "2", {L"0=1200", L"1=1600", L"*2=1800", L"3=2000", L"4=2400"}},
      {3, 5, "3", {L"0=800", L"1=1000", L"2=1300", L"*3=1600"}},
      {3, 5, "03", {L"0=800", L"1=1000", L"2=1300", L"3=1600"}},
      {5, 11, "", {L"1=800", L"2=1000", L"3=1300", L"4=1600"}},
      {19, 2, "6", {L"1=800", L"2=1600", L"3=2400", L"4=3200", L"5=4000", L"*6=8000"}},
      // No row for the model: the combo as its layout built it.
      {6, 2, "1", {}},
      {-1, 2, "1", {}},
  };
  for (const Case& c : cases) {
    settings_->ClearMousePanel();
    Device(c.model, c.family, c.dpi);
    settings_->ShowMousePanel();
    EXPECT_EQ(Shown(Combo(*settings_, L"combo_dpi")), c.entries) << c.model << " on " << c.family;
    EXPECT_EQ(Pm().FindControl(L"msitem_combo"), nullptr);
  }
}

TEST_F(MousePanelTest, RowsFollowTheKeyRowsTitledByUiLanguage) {
  CAppConfig* config = CAppConfig::Instance();
  Device(2, 10, "1");
  const std::pair<const char*, const wchar_t*> titles[] = {
      {"JA_JP", L"セカンダリ設定"}, {"EN_US", L"Auxiliary settings"}, {"ZH_TW", L"輔助設置"},
      {"ZH_CN", L"辅助设置"},       {"VI_VN", L"Thiết lập Corvel"},   {"RU_RU", L"Дополнительные настройки"},
      {"KO_KR", L"Auxiliary settings"}, {"zh_cn", L"Auxiliary settings"}};
  for (const auto& [language, title] : titles) {
    settings_->ClearMousePanel();
    config->SetDisplayLanguage(language);
    AddKeyRow();
    settings_->ShowMousePanel();
    EXPECT_EQ(RowTitles(), (std::vector<std::wstring>{L"", title, L"CPI"})) << language;
    // The title takes the key titles' style.
    EXPECT_EQ(static_cast<CLabelUI*>(Panel()->GetItemAt(1))->GetFixedHeight(), 36) << language;
  }
}

TEST_F(MousePanelTest, WithoutThePagesControlsNothingIsAdded) {
  CControlUI* type = Pm().FindControl(L"combo_type");
  type->SetName(L"combo_type_gone");
  settings_->ShowMousePanel();
  EXPECT_EQ(Panel()->GetCount(), 0);
  // A control of that name that is no combo counts as none.
  Pm().FindControl(L"mouse_panel")->SetName(L"combo_type");
  Pm().FindControl(L"combo_type_gone")->SetName(L"mouse_panel");
  settings_->ShowMousePanel();
  EXPECT_EQ(static_cast<CContainerUI*>(Pm().FindControl(L"combo_type")->GetInterface(L"Container"))->GetCount(), 0);
}

TEST_F(MousePanelTest, TheLightingSwitchRowIsLastForMouseTypeFortyOne) {
  CAppConfig* config = CAppConfig::Instance();
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  Device(2, 10, "1");
  config->m_reportRateSupported = true;
  config->m_reportRates.Set({"125Hz"});
  struct Case {
    const char* type;
    bool lighting;
    std::vector<std::wstring> rows;
  };
  const Case cases[] = {
      {"41", true, {L"Auxiliary settings", L"CPI", L"Report Rate", L"Lighting effect"}},
      {"41", false, {L"Auxiliary settings", L"CPI", L"Report Rate", L"Lighting effect"}},
      {"410", true, {L"Auxiliary settings", L"CPI", L"Report Rate"}},
  };
  for (const Case& c : cases) {
    settings_->ClearMousePanel();
    config->SetMouseType(c.type);
    config->SetLightingEffects(c.lighting);
    settings_->ShowMousePanel();
    EXPECT_EQ(RowTitles(), c.rows) << c.type;
    if (c.rows.size() < 4) continue;
    auto* option = static_cast<COptionUI*>(Pm().FindControl(L"option_twinkle")->GetInterface(L"Option"));
    EXPECT_EQ(option->IsSelected(), c.lighting);
    // Turning the switch on ran its handler, which gives it the switch label.
    EXPECT_EQ(option->GetText(), c.lighting ? L"开" : L"OFF");
    EXPECT_EQ(option->GetTextPadding().left, 20);
  }
}

TEST_F(MousePanelTest, TheReportRateRowListsTheRatesOnlyOnTheTeLinkReceiver) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_reportRates.Set({"125Hz", "250Hz", "500Hz", "1000Hz"});
  config->SetMouseRate("1");
  struct Case {
    bool supported;
    int family;
    const char* language;
    std::vector<std::wstring> rows;
    Entries entries;
  };
  const Case cases[] = {
      {true, 10, "EN_US", {L"Auxiliary settings", L"CPI", L"Report Rate"},
       {L"0=125Hz", L"*1=250Hz", L"2=500Hz", L"3=1000Hz"}},
      {true, 11, "EN_US", {L"Auxiliary settings", L"CPI", L"Report Rate"}, {}},
      {true, 10, "ZH_TW", {L"輔助設置", L"CPI", L"Report Rate"}, {L"0=125Hz", L"*1=250Hz", L"2=500Hz", L"3=1000Hz"}},
      {true, 10, "ZH_CN", {L"辅助设置", L"CPI", L"回报率"}, {L"0=125Hz", L"*1=250Hz", L"2=500Hz", L"3=1000Hz"}},
      {false, 10, "EN_US", {L"Auxiliary settings", L"CPI"}, {L"<no combo>"}},
  };
  for (const Case& c : cases) {
    settings_->ClearMousePanel();
    config->m_reportRateSupported = c.supported;
    Device(1, c.family, "1");
    config->SetDisplayLanguage(c.language);
    settings_->ShowMousePanel();
    EXPECT_EQ(RowTitles(), c.rows) << c.family << c.language;
    EXPECT_EQ(Shown(Combo(*settings_, L"combo_rate")), c.entries) << c.family << c.language;
  }

  // Showing the window again refills from the rates as they are now.
  settings_->ClearMousePanel();
  config->m_reportRateSupported = true;
  Device(1, 10, "1");
  settings_->ShowMousePanel();
  config->m_reportRates.Set({"1000Hz", "2000Hz"});
  config->SetMouseRate("0");
  settings_->FillReportRateCombo();
  EXPECT_EQ(Shown(Combo(*settings_, L"combo_rate")), (Entries{L"*0=1000Hz", L"1=2000Hz"}));
}

TEST_F(MousePanelTest, ADpiNoticeFromAnotherThreadRefillsTheCpiRowAndNoKeyRow) {
  const HWND hwnd = os::FindWindowW(L"NorbrookMouse", nullptr);
  struct Case {
    int model;
    int family;
    Entries entries;
  };
  // Models 0, 2, 3 and 5 off the TeLink links keep their own lists.
  const Case cases[] = {{2, 10, {L"1=800", L"2=1000", L"*3=1300", L"4=1600"}},
                        {0, 2, {L"0=1200", L"1=1600", L"2=1800", L"*3=2000", L"4=2400"}},
                        {5, 5, {L"0=800", L"1=1000", L"2=1200", L"*3=1600"}}};
  for (const Case& c : cases) {
    settings_->ClearMousePanel();
    CComboUI* keyCombo = AddKeyRow();
    Device(c.model, c.family, "1");
    settings_->ShowMousePanel();
    CComboUI* cpi = Combo(*settings_, L"combo_dpi");
    cpi->RemoveAll();
    CAppConfig::Instance()->SetMouseDpi("3");
    std::thread poster([hwnd] { os::PostMessageW(hwnd, UM_SET_DPI_CHANGED, 0, 0); });
    poster.join();
    os::RunUntilIdle();
    EXPECT_EQ(Shown(cpi), c.entries) << c.model;
    EXPECT_EQ(Shown(keyCombo), Entries{L"*Action_VI=Voice input"});
  }
}

TEST_F(MousePanelTest, RefillsAfterThePanelWasEmptiedTouchNothing) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_reportRateSupported = true;
  config->m_reportRates.Set({"125Hz"});
  Device(1, 10, "1");
  settings_->ShowMousePanel();
  // A rebuild with no pointer rows (the key rows only); under
  // AddressSanitizer a refill through a freed combo fails here.
  settings_->ClearMousePanel();
  CComboUI* keyCombo = AddKeyRow();
  os::SendMessageW(os::FindWindowW(L"NorbrookMouse", nullptr), UM_SET_DPI_CHANGED, 0, 0);
  settings_->FillReportRateCombo();
  EXPECT_EQ(Shown(keyCombo), Entries{L"*Action_VI=Voice input"});
  EXPECT_EQ(Panel()->GetCount(), 1);
}

}  // namespace
