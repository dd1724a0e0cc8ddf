// The device at a glance: the connection-mode and battery icons with the
// charge reminder, the logo or the "not connected" picture, and the picture
// of the connected mouse model. Controls the layout lacks are skipped.
#include <string>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/supported_devices.h"
#include "ui/set_wnd.h"
#include "uilib/label_ui.h"
#include "uilib/paint_manager.h"

namespace {

// The battery icon of a level in percent; a level of 0 or less is the lowest.
const wchar_t* BatteryImage(int level) {
  if (level > 95) return L"set/charge/charge100.png";
  if (level > 85) return L"set/charge/charge90.png";
  if (level > 75) return L"set/charge/charge80.png";
  if (level > 60) return L"set/charge/charge65.png";
  if (level > 48) return L"set/charge/charge50.png";
  if (level > 25) return L"set/charge/charge35.png";
  return L"set/charge/charge.png";
}

// The charge reminder: from 48 % down.
std::wstring ChargeReminder(int level, const std::wstring& uiLanguage) {
  if (level > 48) return {};
  return uiLanguage == L"ZH_CN" ? L"请及时充电" : L"Please charge";
}

const wchar_t* ModeImage(int family) {
  switch (family) {
    case FamilyTeLinkReceiver:
      return L"set/charge/receiver.png";
    case FamilyTeLinkBluetooth:
      return L"set/charge/mode_ble.png";
    default:
      return L"set/charge/ureceiver.png";
  }
}

}  // namespace

const wchar_t* UnconnectedPicture(const std::wstring& uiLanguage) {
  if (uiLanguage == L"ZH_CN") return L"set/uconnected.png";
  if (uiLanguage == L"ZH_TW") return L"set/uconnected_tw.png";
  return L"set/uconnected_en.png";
}

void CSetWnd::UpdateBatteryIcon() {
  CAppConfig* config = CAppConfig::Instance();
  CControlUI* battery = m_pm.FindControl(L"charge_icon");
  CControlUI* value = m_pm.FindControl(L"charge_value_text");
  CControlUI* mode = m_pm.FindControl(L"mode_icon");
  if (config->m_deviceConnected) {
    const int level = config->m_batteryLevel;
    if (battery != nullptr) {
      battery->SetVisible(true);
      battery->SetBkImage(BatteryImage(level));
    }
    if (value != nullptr) {
      value->SetVisible(true);
      // A level not yet reported keeps the last one shown.
      if (level > 0) value->SetText((IntToWString(level) + L"%").c_str());
    }
    if (CControlUI* reminder = m_pm.FindControl(L"charge_text")) {
      reminder->SetText(ChargeReminder(level, config->GetDisplayLanguage()).c_str());
    }
    if (mode != nullptr) mode->SetBkImage(ModeImage(config->m_deviceFamily));
  } else {
    if (battery != nullptr) battery->SetVisible(false);
    if (value != nullptr) value->SetVisible(false);
    if (mode != nullptr) mode->SetBkImage(L"set/charge/ureceiver.png");
  }

  // The lighting switch of the one model that has it follows the stored
  // state; a change runs the lighting page's handler through the notification.
  if (config->GetMouseType() != "41") return;
  if (COptionUI* twinkle = FindSwitch(L"option_twinkle")) {
    const bool on = config->GetLightingEffects();
    SetSwitchLook(*twinkle, on);
    twinkle->Selected(on, true);
  }
}

void CSetWnd::ShowConnectionPicture() {
  CAppConfig* config = CAppConfig::Instance();
  CControlUI* logo = m_pm.FindControl(L"logo_img");
  CControlUI* unconnected = m_pm.FindControl(L"uconnected_pic");
  if (config->GetSn().size() > 3 && config->m_deviceConnected) {
    if (unconnected != nullptr) unconnected->SetVisible(false);
    if (logo != nullptr) logo->SetBkImage(L"set/logo.png");
    RefreshDevicePanel(false);
    return;
  }
  if (logo != nullptr) logo->SetBkImage(L"set/ulogo.png");
  ClearMousePanel();
  if (unconnected != nullptr) {
    unconnected->SetVisible(true);
    unconnected->SetBkImage(UnconnectedPicture(config->GetDisplayLanguage()));
  }
}

void CSetWnd::ShowLogo() {
  // Only while the window still shows the not-connected state.
  CControlUI* logo = m_pm.FindControl(L"logo_img");
  if (logo == nullptr || !CModelConfig::Instance()->HasKeys()) return;
  if (logo->GetBkImage().Find(L"ulogo") < 0) return;
  RefreshDevicePanel(false);
  ShowMousePicture();
}

void CSetWnd::ShowMousePicture() {
  CModelConfig* model = CModelConfig::Instance();
  std::wstring path = model->GetImagePathFor(CAppConfig::Instance()->GetDisplayLanguage());
  if (path.empty()) path = model->GetImagePath();
  if (path.empty()) return;
  // The file may have been downloaded again since it was last drawn.
  m_pm.RemoveImage(path.c_str());
  m_pm.RemoveImage(path.c_str(), true);
  if (CControlUI* picture = m_pm.FindControl(L"mouse_pic")) picture->SetBkImage(path.c_str());
}
