// The basic page's ON/OFF switches: each handler gives its switch the look
// of its state, stores the state as "on" or "off" and tells whoever follows
// it (the main window's speech engine, the autostart entry, the receiver's
// light, the screen-translation hot key). Handlers never raise a
// notification, so none runs itself again.
#include <array>
#include <cstdint>
#include <string>

#include "config/app_config.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/seam.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "ui/settings_hot_keys.h"
#include "uilib/label_ui.h"

namespace {

class NoHotKeys final : public ISettingsHotKeys {
 public:
  void RegisterHotKey(const CDuiString&) override {}
  void UnregisterHotKey(const CDuiString&) override {}
};

ISettingsHotKeys& TheNoHotKeys() {
  static NoHotKeys none;
  return none;
}

os::Seam<ISettingsHotKeys> g_settingsHotKeys{TheNoHotKeys};

constexpr std::size_t kLightFrameBytes = 16;

std::string OnOff(bool on) { return on ? "on" : "off"; }

// The speech settings changed: the main window brings its engine in line
// and frees the block.
void PostRecognitionSettingsChanged() {
  PostParamBlock(os::FindWindowW(kMainWindowClass, nullptr), UM_RECOGNITION_LANGUAGE_CHANGED, 0);
}

}  // namespace

ISettingsHotKeys& GetSettingsHotKeys() { return g_settingsHotKeys.Get(); }
ISettingsHotKeys* InstallSettingsHotKeys(ISettingsHotKeys* hotKeys) { return g_settingsHotKeys.Install(hotKeys); }

void SetSwitchLook(COptionUI& option, bool on) {
  option.SetText(on ? L"ON" : L"OFF");
  option.SetTextPadding(CDuiRect(on ? -20 : 20, 0, 0, 0));
}

COptionUI* CSetWnd::FindSwitch(const CDuiString& name) {
  CControlUI* control = m_pm.FindControl(name.GetData());
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface(L"Option")) : nullptr;
}

void CSetWnd::SendLightSwitch(bool on) {
  const HidDevicePtr receiver = CAppConfig::Instance()->m_hidReceiver.load();
  if (receiver == nullptr) return;
  std::array<unsigned char, kLightFrameBytes> frame{};
  frame[0] = 0x0D;
  frame[1] = 0x11;
  frame[2] = on ? 1 : 0;
  hid_send_output_report(receiver.get(), frame.data(), frame.size());
}

void CSetWnd::OnAsrLangSwitch(const CDuiString& name, bool selected) {
  if (COptionUI* option = FindSwitch(name)) {
    SetSwitchLook(*option, selected);
    CAppConfig::Instance()->SetAsrLang(OnOff(selected));
  }
  PostRecognitionSettingsChanged();
}

void CSetWnd::OnAsrPttSwitch(const CDuiString& name, bool selected) {
  if (COptionUI* option = FindSwitch(name)) {
    SetSwitchLook(*option, selected);
    CAppConfig::Instance()->SetAsrPtt(OnOff(selected));
  }
  PostRecognitionSettingsChanged();
}

void CSetWnd::OnAutoStartSwitch(const CDuiString& name, bool selected, bool fromUser) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  CAppConfig* config = CAppConfig::Instance();
  if (!fromUser) {
    // The tray menu has written the entry and the setting already.
    option->Selected(selected, false);
    return;
  }
  if (selected) {
    config->SetAutoStart();
  } else {
    config->ClearAutoStart();
  }
  config->SetStartup(OnOff(selected));
}

void CSetWnd::OnLightSwitch(const CDuiString& name, bool selected) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  SendLightSwitch(selected);
  CAppConfig::Instance()->SetLightingEffect(OnOff(selected));
}

void CSetWnd::OnTranslateSwitch(const CDuiString& name, bool selected) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  SendLightSwitch(selected);
  CAppConfig::Instance()->SetTranslateSwitch(OnOff(selected));
}

void CSetWnd::OnGetwordSwitch(const CDuiString& name, bool selected, bool fromUser) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  CAppConfig::Instance()->SetGetwordSwitch(OnOff(selected));
  if (!fromUser) option->Selected(selected, false);
}

void CSetWnd::OnScreenTransSwitch(const CDuiString& name, bool selected, bool fromUser) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  CAppConfig::Instance()->SetScreenSwitch(OnOff(selected));
  if (selected) {
    GetSettingsHotKeys().RegisterHotKey(L"scrtrans");
  } else {
    GetSettingsHotKeys().UnregisterHotKey(L"scrtrans");
  }
  if (!fromUser) option->Selected(selected, false);
}

void CSetWnd::OnSaveDataSwitch(const CDuiString& name, bool selected) {
  COptionUI* option = FindSwitch(name);
  if (option == nullptr) return;
  SetSwitchLook(*option, selected);
  CAppConfig::Instance()->SetSaveData(OnOff(selected));
}

bool CSetWnd::RouteSwitch(const CDuiString& name, bool selected) {
  if (name == L"option_asr_lang_switch") {
    OnAsrLangSwitch(name, selected);
  } else if (name == L"option_asr_ptt_switch") {
    OnAsrPttSwitch(name, selected);
  } else if (name == L"option_auto") {
    OnAutoStartSwitch(name, selected, true);
  } else if (name == L"option_light") {
    OnLightSwitch(name, selected);
  } else if (name == L"option_getword_switch") {
    OnGetwordSwitch(name, selected, true);
  } else if (name == L"option_screen_trans_switch") {
    OnScreenTransSwitch(name, selected, true);
  } else if (name == L"option_mic_test_switch") {
    OnSaveDataSwitch(name, selected);
  } else if (name == L"option_translate_switch") {
    OnTranslateSwitch(name, selected);
  } else {
    return false;
  }
  return true;
}
