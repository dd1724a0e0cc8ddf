// The basic page mirrors custom.ini: the wake hot key, search engine, paste
// type and UI scale combos (always filled silently), the switches (most with
// their notification, so a stored state that differs runs its handler once),
// the hot-key labels and the version labels.
#include <string>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/label_ui.h"

namespace {

constexpr const wchar_t* kHotKeyNames[] = {L"scrtrans", L"input", L"trans", L"search"};

CComboUI* AsCombo(CControlUI* control) {
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

// The first entry named like the value, in any letter case; -1 when none.
int EntryNamed(CComboUI& combo, const std::wstring& value) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemAt(i)->GetName().CompareNoCase(value.c_str()) == 0) return i;
  }
  return -1;
}

void SelectNamed(CComboUI* combo, const std::wstring& value) {
  if (combo == nullptr) return;
  const int index = EntryNamed(*combo, value);
  if (index >= 0) combo->SelectItemEx(index, false);
}

// "on" and "off" set the look and the state; any other text leaves the
// switch as it is.
void SetSwitchFromText(COptionUI* option, const std::string& text, bool notify) {
  if (option == nullptr || (text != "on" && text != "off")) return;
  const bool on = text == "on";
  SetSwitchLook(*option, on);
  option->Selected(on, notify);
}

// The UI scale entry of a stored [App] dpi; -1 for a value without one.
int ScaleEntry(int dpi) {
  switch (dpi) {
    case 100:
      return 1;
    case 125:
      return 2;
    case 150:
      return 3;
    case 175:
      return 4;
    case 200:
      return 5;
    default:
      return -1;
  }
}

}  // namespace

void CSetWnd::FillUiCombos() {
  FillLanguageCombos(L"combo_ui_langs");
  CComboUI* scale = AsCombo(m_pm.FindControl(L"dpi_combo"));
  const int entry = ScaleEntry(CAppConfig::Instance()->GetAppDpi());
  if (scale != nullptr && entry >= 0) scale->SelectItemEx(entry, false);
}

void CSetWnd::FillSearchCombo() {
  SelectNamed(AsCombo(m_pm.FindControl(L"combo_search")), AnsiToWide(CAppConfig::Instance()->GetSearchEngine()));
}

void CSetWnd::FillTypeCombo() {
  SelectNamed(AsCombo(m_pm.FindControl(L"combo_type")), AnsiToWide(CAppConfig::Instance()->GetTypeMode()));
}

void CSetWnd::InitOptions() {
  CAppConfig* config = CAppConfig::Instance();
  if (CComboUI* wake = AsCombo(m_pm.FindControl(L"hot_key_combo"))) {
    const int index = EntryNamed(*wake, config->GetWakeupHotKey().str());
    if (index >= 0 && index != wake->GetCurSel()) wake->SelectItemEx(index, false);
  }
  FillUiCombos();
  FillSearchCombo();
  FillTypeCombo();
  SetSwitchFromText(FindSwitch(L"option_auto"), config->GetStartup(), true);
  SetSwitchFromText(FindSwitch(L"option_light"), config->GetLightingEffect(), true);
  SetSwitchFromText(FindSwitch(L"option_mic_test_switch"), config->GetSaveData(), true);
}

void CSetWnd::InitSwitches() {
  CAppConfig* config = CAppConfig::Instance();
  for (const wchar_t* name : kHotKeyNames) {
    const std::wstring labelName = std::wstring(name) + L"_hotkey";
    if (CControlUI* label = m_pm.FindControl(labelName.c_str())) {
      label->SetUserData(name);
      label->SetText(config->GetQuickKeyLanguage(name).GetData());
    }
  }
  SetSwitchFromText(FindSwitch(L"option_asr_ptt_switch"), config->GetAsrPtt(), true);
  SetSwitchFromText(FindSwitch(L"option_asr_lang_switch"), config->GetAsrLang(), true);
  SetSwitchFromText(FindSwitch(L"option_translate_switch"), config->GetTranslateSwitch(), true);

  // Word capture and screen translation need a device: without one they are
  // turned off through the main window, whose answer comes back to the hub.
  const bool connected = config->m_deviceConnected;
  const auto deviceSwitch = [&](const wchar_t* name, const std::string& stored, unsigned offMessage) {
    COptionUI* option = FindSwitch(name);
    if (option == nullptr) return;
    if (connected) {
      option->SetEnabled(true);
      SetSwitchFromText(option, stored, false);
      return;
    }
    SetSwitchLook(*option, false);
    option->Selected(false, false);
    option->SetEnabled(false);
    PostParamBlock(os::FindWindowW(kMainWindowClass, nullptr), offMessage, 2);
  };
  deviceSwitch(L"option_getword_switch", config->GetGetwordSwitch(), UM_WORD_CAPTURE_SWITCH);
  deviceSwitch(L"option_screen_trans_switch", config->GetScreenSwitch(), UM_SCREEN_TRANS_SWITCH);

  FillLanguageCombosByKind(2);
}

void CSetWnd::ShowVersionInfo() {
  CAppConfig* config = CAppConfig::Instance();
  const std::string version = "Norbrook_V" + config->GetMainVer() + "   ( " + config->GetMouseType() + " )";
  if (CControlUI* label = m_pm.FindControl(L"version_lb")) label->SetText(AnsiToWide(version).c_str());
  if (CControlUI* serial = m_pm.FindControl(L"device_sn")) serial->SetText(config->GetSn().c_str());
  if (CControlUI* firmware = m_pm.FindControl(L"version_lb_gj")) firmware->SetText(config->GetFirmwareVersion().c_str());
}
