// The mouse page's pointer rows below the key rows: a section title, the
// CPI row with this model's levels, the report-rate row when the product
// offers rates and, for one mouse type, the lighting switch.
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/supported_devices.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"

namespace {

struct CpiLevel {
  int code;
  int cpi;
};

// The CPI levels of a model on a link; none for a model the table does not
// know, which leaves the combo as its layout built it.
std::optional<std::vector<CpiLevel>> CpiLevels(int model, bool teLink) {
  switch (model) {
    case 0:
      if (teLink) return {{{1, 1000}, {2, 1200}, {3, 1600}, {4, 2400}}};
      return {{{0, 1200}, {1, 1600}, {2, 1800}, {3, 2000}, {4, 2400}}};
    case 1:
      return {{{1, 800}, {2, 1000}, {3, 1200}, {4, 1600}}};
    case 2:
      return {{{1, 800}, {2, 1000}, {3, 1300}, {4, 1600}}};
    case 3:
      if (teLink) return {{{1, 800}, {2, 1000}, {3, 1300}, {4, 1600}}};
      return {{{0, 800}, {1, 1000}, {2, 1300}, {3, 1600}}};
    case 4:
      return {{{1, 800}, {2, 1200}, {3, 1600}}};
    case 5:
      if (teLink) return {{{1, 800}, {2, 1000}, {3, 1300}, {4, 1600}}};
      return {{{0, 800}, {1, 1000}, {2, 1200}, {3, 1600}}};
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      return {{{1, 1000}, {2, 1200}, {3, 1600}, {4, 2400}, {5, 4000}}};
    case 8:
      return {{{0, 1200}, {1, 2400}, {2, 3200}}};
    case 14:
      return {{{1, 1000}, {2, 1200}, {3, 1600}, {4, 2400}, {5, 4000}, {6, 4800}}};
    case 15:
      return {{{1, 1000}, {2, 1200}, {3, 1600}, {4, 2400}, {5, 4000}, {6, 4800}, {7, 6000}}};
    case 16:
      return {{{1, 800}, {2, 1200}, {3, 1600}, {4, 2000}, {5, 2400}}};
    case 17:
      return {{{1, 1200}, {2, 1600}, {3, 1800}, {4, 2000}, {5, 2400}, {6, 4000}}};
    case 18:
      return {{{1, 800}, {2, 1600}, {3, 2400}, {4, 4800}, {5, 6400}, {6, 10000}}};
    case 19:
      return {{{1, 800}, {2, 1600}, {3, 2400}, {4, 3200}, {5, 4000}, {6, 8000}}};
    default:
      return std::nullopt;
  }
}

CComboUI* AsCombo(CControlUI* control) {
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
}

void AddEntry(CComboUI& combo, const std::wstring& name, const std::wstring& text) {
  auto* entry = new CListLabelElementUI;
  entry->SetName(name.c_str());
  entry->SetText(text.c_str());
  entry->SetMinHeight(26);
  combo.Add(entry);
}

// Selects, silently, the first entry named like the stored code (any case).
void SelectStored(CComboUI& combo, const std::string& stored) {
  const std::wstring code = AnsiToWide(stored);
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemAt(i)->GetName().CompareNoCase(code.c_str()) == 0) {
      combo.SelectItemEx(i, false);
      return;
    }
  }
}

void FillCpiLevels(CComboUI& combo) {
  CAppConfig* config = CAppConfig::Instance();
  const int family = config->m_deviceFamily;
  if (const auto levels = CpiLevels(config->m_modelIndex, IsTeLinkFamily(family))) {
    combo.RemoveAll();
    for (const CpiLevel& level : *levels) AddEntry(combo, IntToWString(level.code), IntToWString(level.cpi));
  }
  SelectStored(combo, config->GetMouseDpi());
}

// The rates the product declares, named by their position; only the TeLink
// receiver lists them.
void FillReportRates(CComboUI& combo) {
  CAppConfig* config = CAppConfig::Instance();
  const std::vector<std::string> rates = config->m_reportRates.Get();
  combo.RemoveAll();
  if (!rates.empty() && config->m_deviceFamily == FamilyTeLinkReceiver) {
    for (std::size_t i = 0; i < rates.size(); ++i) {
      AddEntry(combo, IntToWString(static_cast<int>(i)), AnsiToWide(rates[i]));
    }
  }
  SelectStored(combo, config->GetMouseRate());
}

std::wstring PanelTitle(const std::wstring& uiLanguage) {
  if (uiLanguage == L"JA_JP") return L"セカンダリ設定";
  if (uiLanguage == L"ZH_TW") return L"輔助設置";
  if (uiLanguage == L"ZH_CN") return L"辅助设置";
  if (uiLanguage == L"VI_VN") return L"Thiết lập Corvel";
  if (uiLanguage == L"RU_RU") return L"Дополнительные настройки";
  return L"Auxiliary settings";
}

}  // namespace

void CSetWnd::ShowMousePanel() {
  CContainerUI* panel = AsContainer(m_pm.FindControl(L"mouse_panel"));
  if (panel == nullptr || AsCombo(m_pm.FindControl(L"combo_type")) == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();

  auto* title = new CLabelUI;
  title->SetText(PanelTitle(config->GetDisplayLanguage()).c_str());
  panel->Add(title);
  title->SetAttribute(L"style", L"mstitle_style");

  // Each row layout is built for this window: its custom controls and styles.
  const auto buildRow = [&](const wchar_t* layout) -> CContainerUI* {
    CControlUI* row = CDialogBuilder().Create(layout, nullptr, this, &m_pm, nullptr);
    CContainerUI* container = AsContainer(row);
    if (container == nullptr || !panel->Add(container)) {
      delete row;
      return nullptr;
    }
    return container;
  };

  if (CContainerUI* row = buildRow(L"msitem.xml")) {
    if (CControlUI* label = row->FindSubControl(L"msitem_title")) label->SetText(L"CPI");
    m_dpiCombo = AsCombo(row->FindSubControl(L"msitem_combo"));
    if (m_dpiCombo != nullptr) {
      m_dpiCombo->SetName(L"combo_dpi");
      FillCpiLevels(*m_dpiCombo);
    }
  }

  if (config->m_reportRateSupported) {
    if (CContainerUI* row = buildRow(L"msitem_rate.xml")) {
      if (CControlUI* label = row->FindSubControl(L"msitem_title_rate")) {
        label->SetText(config->GetDisplayLanguage() == L"ZH_CN" ? L"回报率" : L"Report Rate");
      }
      m_rateCombo = AsCombo(row->FindSubControl(L"msitem_combo_rate"));
      if (m_rateCombo != nullptr) {
        m_rateCombo->SetName(L"combo_rate");
        FillReportRates(*m_rateCombo);
      }
    }
  }

  if (config->GetMouseType() == "41") {
    if (CContainerUI* row = buildRow(L"msitem_switch.xml")) {
      if (CControlUI* label = row->FindSubControl(L"msitem_title_switch")) {
        label->SetText(L"id_system_switch_twinkle_switch_text");
        label->SetResourceText(true);
      }
      CControlUI* found = row->FindSubControl(L"option_twinkle");
      if (auto* option = found != nullptr ? static_cast<COptionUI*>(found->GetInterface(L"Option")) : nullptr) {
        const bool on = config->GetLightingEffects();
        option->SetText(on ? L"ON" : L"OFF");
        option->SetTextPadding(CDuiRect(on ? -20 : 20, 0, 0, 0));
        // As a user's toggle would: a change runs the switch's handler.
        option->Selected(on, true);
      }
    }
  }
}

void CSetWnd::FillDpiCombo() {
  if (m_dpiCombo == nullptr) return;
  m_dpiCombo->SetName(L"combo_dpi");
  FillCpiLevels(*m_dpiCombo);
}

void CSetWnd::FillReportRateCombo() {
  if (m_rateCombo == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const std::string type = config->GetMouseType();
  if (!config->m_reportRateSupported && type != "163" && type != "284" && type != "240") return;
  m_rateCombo->SetName(L"combo_rate");
  FillReportRates(*m_rateCombo);
}

void CSetWnd::ClearMousePanel() {
  m_dpiCombo = nullptr;
  m_rateCombo = nullptr;
  if (CContainerUI* panel = AsContainer(m_pm.FindControl(L"mouse_panel"))) panel->RemoveAll();
}
