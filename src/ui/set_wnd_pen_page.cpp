// The pen page of the presentation pen (mouse type "202"): switches for the
// presentation tools, the microphone and the countdown, the choice of the
// tool whose marks are being set up, and sliders with live previews. Every
// change goes to [smartpen] at once; the overlays and the countdown timer
// are the window manager's, reached through the settings shell.
#include <array>
#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "ui/set_controls.h"
#include "ui/set_wnd.h"
#include "ui/settings_shell.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"
#include "uilib/slider_ui.h"

namespace {

// One presentation tool: its name (the markmode value and the suffix of its
// switch "option_<name>" and radio "radio_<name>"), its [smartpen] switch,
// and the slider panels and preview page shown while it is being set up.
struct PenTool {
  const wchar_t* name;
  bool (CAppConfig::*isOn)();
  void (CAppConfig::*setOn)(bool);
  std::array<const wchar_t*, 2> panels;  // null where the tool has one
  const wchar_t* page;
};

const std::array<PenTool, 4> kPenTools = {{
    {L"tuchu", &CAppConfig::GetTuchu, &CAppConfig::SetTuchu, {L"light_slider_panel", L"tuchu_slider_panel"},
     L"mark_tuchu_panel"},
    {L"shuma", &CAppConfig::GetShuma, &CAppConfig::SetShuma, {L"shuma_color_slider_panel", L"shuma_slider_panel"},
     L"mark_shuma_panel"},
    {L"fangdajing", &CAppConfig::GetFangdajing, &CAppConfig::SetFangdajing, {L"fangdajing_slider_panel", nullptr},
     L"mark_fangdajing_panel"},
    {L"huabi", &CAppConfig::GetHuabi, &CAppConfig::SetHuabi, {L"huabi_color_slider_panel", L"huabi_slider_panel"},
     L"mark_huabi_panel"},
}};

constexpr std::array<const wchar_t*, 7> kSliderPanels = {
    L"light_slider_panel",      L"tuchu_slider_panel",      L"shuma_color_slider_panel", L"shuma_slider_panel",
    L"fangdajing_slider_panel", L"huabi_color_slider_panel", L"huabi_slider_panel"};

// The countdown options with the minutes each stands for (the layout's
// option names predate the times); 0 is the user's own time in the edit.
struct CountdownOption {
  const wchar_t* name;
  int minutes;
};
constexpr std::array<CountdownOption, 4> kCountdownOptions = {{
    {L"option_shijian40", 15},
    {L"option_shijian60", 30},
    {L"option_shijian120", 60},
    {L"option_shijian0", 0},
}};

// The tool whose switch or radio is prefix + its name; null for none.
const PenTool* ToolNamed(const CDuiString& name, const std::wstring& prefix) {
  for (const PenTool& tool : kPenTools) {
    if (name.str() == prefix + tool.name) return &tool;
  }
  return nullptr;
}

const PenTool* ToolNamed(const std::string& markMode) {
  for (const PenTool& tool : kPenTools) {
    if (AnsiToWide(markMode) == tool.name) return &tool;
  }
  return nullptr;
}

template <typename T>
T* Find(const CPaintManagerUI& pm, const wchar_t* name, const wchar_t* interfaceName) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<T*>(control->GetInterface(interfaceName)) : nullptr;
}

COptionUI* FindOption(const CPaintManagerUI& pm, const std::wstring& name) {
  return Find<COptionUI>(pm, name.c_str(), L"Option");
}

void SetEnabled(const CPaintManagerUI& pm, const std::wstring& name, bool enabled) {
  if (CControlUI* control = pm.FindControl(name.c_str())) control->SetEnabled(enabled);
}

void SetSliderValue(const CPaintManagerUI& pm, const wchar_t* name, int value) {
  if (auto* slider = Find<CSliderUI>(pm, name, L"Slider")) slider->SetValue(value);
}

// A positive decimal number and nothing else; none otherwise.
std::optional<int> PositiveNumber(const CDuiString& text) {
  if (text.IsEmpty() || text.GetLength() > 9) return std::nullopt;
  int value = 0;
  for (const wchar_t ch : text.str()) {
    if (ch < L'0' || ch > L'9') return std::nullopt;
    value = value * 10 + (ch - L'0');
  }
  return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The integer a text starts with (leading blanks and a sign allowed), 0
// when it starts with none; kept inside the range of int.
int LeadingInteger(const CDuiString& text) {
  const wchar_t* start = text.GetData();
  wchar_t* end = nullptr;
  const long long value = std::wcstoll(start, &end, 10);
  if (end == start) return 0;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// An ARGB colour of the pen colour table as the library stores colours.
DWORD Argb(int colour) { return static_cast<DWORD>(colour); }

// A round preview of the diameter.
void ShapeRound(CControlUI& preview, int diameter) {
  preview.SetFixedHeight(diameter);
  preview.SetFixedWidth(diameter);
  preview.SetBorderRound(CDuiSize(diameter, diameter));
}

// Hides every slider panel, then shows the panels of the tool (none for a
// name that is no tool's).
void ShowToolPanels(const CPaintManagerUI& pm, const PenTool* tool) {
  for (const wchar_t* panel : kSliderPanels) {
    if (CControlUI* control = pm.FindControl(panel)) control->SetVisible(false);
  }
  if (tool == nullptr) return;
  for (const wchar_t* panel : tool->panels) {
    if (panel == nullptr) continue;
    if (CControlUI* control = pm.FindControl(panel)) control->SetVisible(true);
  }
}

void SelectMarkPage(const CPaintManagerUI& pm, const CDuiString& page) {
  auto* tabs = Find<CTabLayoutUI>(pm, L"mark_tablayout", L"TabLayout");
  CControlUI* target = pm.FindControl(page.GetData());
  if (tabs != nullptr && target != nullptr) tabs->SelectItem(target);
}

// The countdown option that shows a stored time; null for a time of the
// user's own. A time of 0 or less shows the first option although no
// countdown then runs: the page offers no "none".
const wchar_t* CountdownOptionShowing(int minutes) {
  if (minutes <= 0) return kCountdownOptions[0].name;
  for (const CountdownOption& option : kCountdownOptions) {
    if (option.minutes == minutes) return option.name;
  }
  return nullptr;
}

}  // namespace

void UpdateSwitchLabel(COptionUI& option) {
  const bool on = option.IsSelected();
  option.SetText(on ? L"开" : L"关");
  option.SetTextPadding(on ? CDuiRect(20, 0, 0, 0) : CDuiRect(0, 0, 20, 0));
}

COptionUI* FindGroupOption(const CPaintManagerUI& pm, const wchar_t* group, const std::wstring& userData) {
  const std::vector<CControlUI*>* members = pm.GetOptionGroup(group);
  if (members == nullptr) return nullptr;
  for (CControlUI* member : *members) {
    if (member->GetUserData().CompareNoCase(userData.c_str()) == 0) {
      return static_cast<COptionUI*>(member->GetInterface(L"Option"));
    }
  }
  return nullptr;
}

void CSetWnd::ShowPenPage() {
  CAppConfig* config = CAppConfig::Instance();
  auto* mainTabs = Find<CTabLayoutUI>(m_pm, L"main_tablayout", L"TabLayout");
  CControlUI* penPage = m_pm.FindControl(L"tab_pen");
  if (config->GetMouseType() != "202") {
    if (penPage != nullptr) penPage->SetVisible(false);
    CControlUI* basicPage = m_pm.FindControl(L"tab_jichu");
    if (basicPage != nullptr) basicPage->SetVisible(true);
    if (mainTabs != nullptr && basicPage != nullptr) mainTabs->SelectItem(basicPage);
    return;
  }
  if (mainTabs != nullptr && penPage != nullptr) {
    if (COptionUI* tab = FindGroupOption(m_pm, L"main_group", L"tab_pen")) {
      tab->SetVisible(true);
      tab->Selected(true, true);
    }
    mainTabs->SelectItem(penPage);
  }

  for (const PenTool& tool : kPenTools) {
    const bool on = (config->*tool.isOn)();
    if (COptionUI* option = FindOption(m_pm, std::wstring(L"option_") + tool.name)) {
      option->Selected(on, false);
      UpdateSwitchLabel(*option);
    }
    SetEnabled(m_pm, std::wstring(L"radio_") + tool.name, on);
  }
  const std::string markMode = config->GetMarkMode();
  if (COptionUI* radio = FindOption(m_pm, L"radio_" + AnsiToWide(markMode))) radio->Selected(true, false);

  SetSliderValue(m_pm, L"light_slider", config->GetMarkLight());
  SetSliderValue(m_pm, L"tuchu_slider", config->GetMarkSizeTuchu());
  SetSliderValue(m_pm, L"shuma_slider", config->GetMarkSizeShuma());
  SetSliderValue(m_pm, L"fangdajing_slider", config->GetMarkSizeFangdajing());
  SetSliderValue(m_pm, L"huabi_slider", config->GetMarkSizeHuabi());
  if (CControlUI* preview = m_pm.FindControl(L"mark_huabi")) preview->SetBkColor(Argb(config->GetMarkColorHuabi()));
  if (CControlUI* preview = m_pm.FindControl(L"mark_shuma")) preview->SetBkColor(Argb(config->GetMarkColorShuma()));

  COptionUI* mic = FindOption(m_pm, L"option_maikefeng");
  if (mic != nullptr) {
    mic->Selected(config->GetMic(), false);
    UpdateSwitchLabel(*mic);
  }
  COptionUI* countdown = FindOption(m_pm, L"option_daojishi");
  if (countdown != nullptr) {
    countdown->Selected(config->GetDaojishi(), false);
    UpdateSwitchLabel(*countdown);
  }
  SetEnabled(m_pm, L"daojishi_panel", countdown != nullptr && countdown->IsSelected());

  const int minutes = config->GetPenTime();
  if (const wchar_t* shown = CountdownOptionShowing(minutes)) {
    if (COptionUI* option = FindOption(m_pm, shown)) option->Selected(true, false);
  } else {
    if (COptionUI* own = FindOption(m_pm, L"option_shijian0")) own->Selected(true, true);
    if (CControlUI* edit = m_pm.FindControl(L"edit_shijian")) edit->SetText(IntToWString(minutes).c_str());
  }

  const PenTool* tool = ToolNamed(markMode);
  ShowToolPanels(m_pm, tool);
  if (tool != nullptr) SelectMarkPage(m_pm, tool->page);
}

bool CSetWnd::RoutePenOption(const CDuiString& name, bool selected) {
  CAppConfig* config = CAppConfig::Instance();
  if (const PenTool* tool = ToolNamed(name, L"radio_")) {
    if (CControlUI* radio = m_pm.FindControl(name.GetData())) SelectMarkPage(m_pm, radio->GetUserData());
    ShowToolPanels(m_pm, tool);
    config->SetMarkMode(WideToAnsi(tool->name));
    return true;
  }
  if (const PenTool* tool = ToolNamed(name, L"option_")) {
    if (COptionUI* option = FindOption(m_pm, name.str())) UpdateSwitchLabel(*option);
    (config->*tool->setOn)(selected);
    SetEnabled(m_pm, std::wstring(L"radio_") + tool->name, selected);
    GetSettingsShell().ResetPresentationModes();
    return true;
  }
  if (name == L"option_maikefeng") {
    if (COptionUI* option = FindOption(m_pm, name.str())) UpdateSwitchLabel(*option);
    config->SetMic(selected);
    return true;
  }
  if (name == L"option_daojishi") {
    if (COptionUI* option = FindOption(m_pm, name.str())) UpdateSwitchLabel(*option);
    config->SetDaojishi(selected);
    SetEnabled(m_pm, L"daojishi_panel", selected);
    if (!selected) {
      GetSettingsShell().StopPenCountdown();
      return true;
    }
    for (const CountdownOption& countdown : kCountdownOptions) {
      const COptionUI* option = FindOption(m_pm, countdown.name);
      if (option == nullptr || !option->IsSelected()) continue;
      config->SetPenTime(countdown.minutes);
      if (countdown.minutes > 0) {
        GetSettingsShell().RestartPenCountdown();
      } else {
        GetSettingsShell().StopPenCountdown();
      }
      break;
    }
    return true;
  }
  if (name.Find(L"option_shijian") >= 0) {
    if (CControlUI* edit = m_pm.FindControl(L"edit_shijian")) {
      const bool own = name == L"option_shijian0";
      edit->SetEnabled(own && selected);
      if (!own || !selected) edit->SetText(L"");
    }
    const CControlUI* option = m_pm.FindControl(name.GetData());
    if (const std::optional<int> minutes = option != nullptr ? PositiveNumber(option->GetUserData()) : std::nullopt) {
      config->SetPenTime(*minutes);
      GetSettingsShell().RestartPenCountdown();
    }
    return true;
  }
  return false;
}

bool CSetWnd::RoutePenSlider(const CDuiString& name, int value) {
  CAppConfig* config = CAppConfig::Instance();
  if (name == L"huabi_color_slider") {
    config->SetMarkColorHuabi(value);
    if (CControlUI* preview = m_pm.FindControl(L"mark_huabi")) preview->SetBkColor(Argb(config->GetMarkColorHuabi()));
  } else if (name == L"shuma_color_slider") {
    config->SetMarkColorShuma(value);
    if (CControlUI* preview = m_pm.FindControl(L"mark_shuma")) {
      preview->SetBkColor(Argb(config->GetMarkColorShuma()));
      preview->SetBorderColor(Argb(config->GetMarkColorShuma()));
    }
  } else if (name == L"light_slider") {
    config->SetMarkLight(value);
    // The darker the spotlight, the less of the backdrop shows through.
    if (CControlUI* preview = m_pm.FindControl(L"mark_tuchu_panel")) {
      preview->SetBkColor(static_cast<DWORD>(255 - value) << 24);
    }
  } else if (name == L"tuchu_slider") {
    config->SetMarkSizeTuchu(value);
    if (auto* spot = dynamic_cast<CImageMaskUI*>(m_pm.FindControl(L"mark_tuchu"))) {
      spot->offset = CDuiSize(0, 70);
      ShapeRound(*spot, value / 3);
    }
  } else if (name == L"shuma_slider") {
    config->SetMarkSizeShuma(value);
    if (CControlUI* preview = m_pm.FindControl(L"mark_shuma")) ShapeRound(*preview, value);
  } else if (name == L"fangdajing_slider") {
    config->SetMarkSizeFangdajing(value);
    if (CControlUI* preview = m_pm.FindControl(L"mark_fangdajing")) ShapeRound(*preview, value / 3);
  } else if (name == L"huabi_slider") {
    config->SetMarkSizeHuabi(value);
    if (CControlUI* preview = m_pm.FindControl(L"mark_huabi")) preview->SetFixedHeight(value);
  } else {
    return false;
  }
  return true;
}

void CSetWnd::OnValueChanged(TNotifyUI& msg) {
  const CDuiString name = SenderName(msg);
  if (name.IsEmpty()) return;
  const auto* slider = static_cast<CProgressUI*>(msg.pSender->GetInterface(L"Progress"));
  if (slider == nullptr) return;
  const int value = slider->GetValue();
  if (RoutePenSlider(name, value)) return;
  RouteLightingSlider(name, value);
}

void CSetWnd::OnTextChanged(TNotifyUI& msg) {
  if (SenderName(msg) != L"edit_shijian") return;
  const int minutes = LeadingInteger(msg.pSender->GetText());
  if (minutes < 0) return;
  CAppConfig::Instance()->SetPenTime(minutes);
  GetSettingsShell().RestartPenCountdown();
}
