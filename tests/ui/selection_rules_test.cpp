// The selection rules every page of the settings window relies on, on the
// window's own layout: fillers select silently, a notifying selection
// reports only a change, a handler's own silent selections report nothing,
// a name shared by several controls finds the first one registered and a
// renamed control is found by its new name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "settings_fixture.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"

namespace {

struct Recorder : INotifyUI {
  void Notify(TNotifyUI& msg) override {
    if (msg.sType != DUI_MSGTYPE_ITEMSELECT && msg.sType != DUI_MSGTYPE_SELECTCHANGED) return;
    seen.push_back(msg.sType.str() + L":" + msg.pSender->GetName().str());
    if (onNotify) onNotify(msg);
  }
  std::vector<std::wstring> seen;
  std::function<void(TNotifyUI&)> onNotify;
};

class SelectionRulesTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    WriteLanguagesIni("[ui_lans]\nZH_CN=a\nEN_US=b\n[recognition_xf_lans]\nZH_CN=a\nEN_US=b\n"
                      "[get_translate_lans]\nZH_CN=a\nEN_US=b\n");
    CAppConfig* config = CAppConfig::Instance();
    config->SetRecognitionEngine("xf");
    config->SetDisplayLanguage("EN_US");
    config->SetTranslateTarget("ZH_CN");
    config->m_modelIndex = 1;
    config->m_deviceFamily = 10;
    config->SetMouseDpi("2");
    config->m_reportRateSupported = true;
    config->m_reportRates.Set({"125Hz", "250Hz"});
    config->SetMouseRate("1");
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    settings_->GetPaintManager().AddNotifier(&recorder_);
  }
  void TearDown() override {
    if (settings_ != nullptr) settings_->GetPaintManager().RemoveNotifier(&recorder_);
    SettingsTest::TearDown();
  }

  CContainerUI* Panel() {
    return static_cast<CContainerUI*>(settings_->GetPaintManager().FindControl(L"mouse_panel")->GetInterface(L"Container"));
  }
  CComboUI* AddKeyRow() {
    CControlUI* row = CDialogBuilder().Create(L"msitem.xml", nullptr, settings_, &settings_->GetPaintManager());
    Panel()->Add(row);
    return Combo(*settings_, L"msitem_combo");
  }

  CSetWnd* settings_ = nullptr;
  Recorder recorder_;
};

TEST_F(SelectionRulesTest, FillingEveryComboSelectsSilently) {
  settings_->FillLanguageCombosByKind(2);
  settings_->FillLanguageCombos(L"combo_ui_langs");
  settings_->ShowMousePanel();
  settings_->FillDpiCombo();
  settings_->FillReportRateCombo();
  // Something was selected in each, and nobody was told.
  for (const wchar_t* name : {L"combo_ui_langs", L"combo_tranlate_lan", L"combo_dpi", L"combo_rate"}) {
    EXPECT_GE(Combo(*settings_, name)->GetCurSel(), 0) << name;
  }
  EXPECT_TRUE(recorder_.seen.empty());
}

TEST_F(SelectionRulesTest, ANotifyingSelectionReportsOnlyAChange) {
  CComboUI* combo = Combo(*settings_, L"combo_tranlate_lan");
  ASSERT_EQ(combo->GetCurSel(), 0);
  combo->SelectItem(0);  // already selected
  combo->SelectItem(1);
  combo->SelectItem(1);
  CControlUI* first = settings_->GetPaintManager().FindControl(L"tab_btn");
  auto* tab = static_cast<COptionUI*>(first->GetInterface(L"Option"));
  tab->Selected(true, true);  // already selected
  EXPECT_EQ(recorder_.seen, (std::vector<std::wstring>{L"itemselect:combo_tranlate_lan"}));

  // The lighting switch is set with notification: its handler runs only when
  // the state changes.
  CAppConfig* config = CAppConfig::Instance();
  config->SetMouseType("41");
  for (const bool on : {false, true, true}) {
    recorder_.seen.clear();
    settings_->ClearMousePanel();
    config->SetLightingEffects(on);
    settings_->ShowMousePanel();
    EXPECT_EQ(recorder_.seen, on ? std::vector<std::wstring>{L"selectchanged:option_twinkle"}
                                 : std::vector<std::wstring>{});
  }
}

TEST_F(SelectionRulesTest, AHandlersOwnSilentSelectionsReportNothing) {
  CComboUI* target = Combo(*settings_, L"combo_tranlate_lan");
  CComboUI* other = Combo(*settings_, L"combo_getword_trans_langs");
  recorder_.onNotify = [&](TNotifyUI&) {
    other->SelectItemEx(1, false);
    settings_->FillLanguageCombosByKind(1);
  };
  target->SelectItem(1);
  EXPECT_EQ(recorder_.seen, (std::vector<std::wstring>{L"itemselect:combo_tranlate_lan"}));
}

TEST_F(SelectionRulesTest, ASharedNameFindsTheFirstControlAndARenamedOneItsNewName) {
  CPaintManagerUI& pm = settings_->GetPaintManager();
  EXPECT_EQ(pm.FindControl(L"tab_btn")->GetUserData(), L"tab_jichu");
  CComboUI* keyCombo = AddKeyRow();
  settings_->ShowMousePanel();
  CComboUI* cpi = Combo(*settings_, L"combo_dpi");
  ASSERT_NE(cpi, nullptr);
  EXPECT_NE(cpi, keyCombo);
  // The key row's combo was registered first and keeps the layout's name.
  EXPECT_EQ(Combo(*settings_, L"msitem_combo"), keyCombo);
  AddKeyRow();
  EXPECT_EQ(Combo(*settings_, L"msitem_combo"), keyCombo);
  cpi->SetName(L"msitem_combo");
  EXPECT_EQ(Combo(*settings_, L"msitem_combo"), keyCombo);
  EXPECT_EQ(Combo(*settings_, L"combo_dpi"), nullptr);
}

}  // namespace
