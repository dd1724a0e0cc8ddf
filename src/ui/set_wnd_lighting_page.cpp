// The lighting controls. Mouse type "56" has the page "tab_love" (mode,
// colour, speed and brightness), sent to the standard receiver as the user
// changes them; mouse type "41" has the light switch "option_twinkle" on its
// mouse page. The device owns the lighting state: the page shows what it
// last reported, and only the light switch is stored in custom.ini.
#include <optional>
#include <string>

#include "config/app_config.h"
#include "ui/set_wnd.h"
#include "uilib/label_ui.h"
#include "uilib/slider_ui.h"

namespace {

// The digit that follows prefix when it is all that follows and lies in
// [low, high]; none otherwise.
std::optional<int> DigitAfter(const CDuiString& name, const std::wstring& prefix, int low, int high) {
  const std::wstring text = name.str();
  if (text.size() != prefix.size() + 1 || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const int digit = text.back() - L'0';
  if (digit < low || digit > high) return std::nullopt;
  return digit;
}

void SetVisible(const CPaintManagerUI& pm, const wchar_t* name, bool visible) {
  if (CControlUI* control = pm.FindControl(name)) control->SetVisible(visible);
}

}  // namespace

void CSetWnd::ShowLightingPage() {
  if (m_pm.FindControl(L"main_tablayout") == nullptr || m_pm.FindControl(L"tab_love") == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  COptionUI* tab = FindGroupOption(m_pm, L"main_group", L"tab_love");
  if (config->GetMouseType() != "56") {
    if (tab != nullptr) tab->SetVisible(false);
    return;
  }
  if (tab != nullptr) tab->SetVisible(true);
  // With notification: an option other than the selected one runs its
  // handler, which sends the value back to the device; the same one does
  // nothing, so showing the window again sends nothing.
  if (COptionUI* mode = FindGroupOption(m_pm, L"group_love_model", IntToWString(config->m_lightMode.load()))) {
    mode->Selected(true, true);
  }
  if (CControlUI* control = m_pm.FindControl(L"love_speed_slider")) {
    if (auto* slider = static_cast<CSliderUI*>(control->GetInterface(L"Slider"))) {
      slider->SetValue(config->m_lightSpeed.load());
    }
  }
  if (CControlUI* control = m_pm.FindControl(L"love_light_slider")) {
    if (auto* slider = static_cast<CSliderUI*>(control->GetInterface(L"Slider"))) {
      slider->SetValue(config->m_lightBrightness.load());
    }
  }
  if (COptionUI* colour = FindGroupOption(m_pm, L"group_love_color", IntToWString(config->m_lightColor.load()))) {
    colour->Selected(true, true);
  }
}

bool CSetWnd::RouteLightingOption(const CDuiString& name, bool selected) {
  CAppConfig* config = CAppConfig::Instance();
  if (const std::optional<int> colour = DigitAfter(name, L"option_love_color", 1, 8)) {
    config->SetLightingColor(*colour);
    config->m_lightColor = *colour;
    return true;
  }
  if (const std::optional<int> mode = DigitAfter(name, L"option_love_model", 0, 2)) {
    config->SetLightingMode(*mode);
    config->m_lightMode = *mode;
    // Mode 1 has no speed and only seven colours; mode 0 leaves the page as it is.
    if (*mode != 0) {
      SetVisible(m_pm, L"option_love_color8", *mode == 2);
      SetVisible(m_pm, L"love_speed_layout", *mode == 2);
    }
    return true;
  }
  if (name == L"option_twinkle") {
    if (COptionUI* option = FindSwitch(name)) UpdateSwitchLabel(*option);
    if (selected) {
      config->SendRgbOn();
    } else {
      config->SendRgbOff();
    }
    config->SetLightingEffects(selected);
    return true;
  }
  return false;
}

bool CSetWnd::RouteLightingSlider(const CDuiString& name, int value) {
  CAppConfig* config = CAppConfig::Instance();
  if (name == L"love_light_slider") {
    config->SetLightingBrightness(value);
    config->m_lightBrightness = value;
  } else if (name == L"love_speed_slider") {
    config->SetLightingSpeed(value);
    config->m_lightSpeed = value;
  } else {
    return false;
  }
  return true;
}
