// The connection diagnosis page: a check or a repair runs for four seconds
// on timer 1 of the window (a new run replaces the running one), then the
// whole chain from mouse to receiver to internet to the maker's server and
// the microphone is evaluated afresh. The probes run on the UI thread,
// bounded by their own time-outs. The microphone and server states also show
// on the window's status icons.
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/system_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/list_ui.h"
#include "voice/capture_devices.h"

namespace {

constexpr std::uintptr_t kDiagnosisTimer = 1;
constexpr unsigned kRunMs = 4000;
// The device's own microphone is the one whose name holds the product name.
constexpr const wchar_t* kProductName = L"Talvex";

// A state image at its fixed size, centred at the top.
std::wstring StateImage(const wchar_t* file) {
  return L"res='" + std::wstring(file) + L"' size='40,40' align='top,center'";
}

bool HasProductName(const CDuiString& text) { return text.str().find(kProductName) != std::wstring::npos; }

CComboUI* AsCombo(CControlUI* control) {
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

}  // namespace

void CSetWnd::SetBkImageOf(const wchar_t* name, const std::wstring& image) {
  if (CControlUI* control = m_pm.FindControl(name)) control->SetBkImage(image.c_str());
}

void CSetWnd::SetVisibleOf(const wchar_t* name, bool visible) {
  if (CControlUI* control = m_pm.FindControl(name)) control->SetVisible(visible);
}

void CSetWnd::ShowTipText(const wchar_t* name, const wchar_t* textId) {
  CControlUI* control = m_pm.FindControl(name);
  if (control == nullptr) return;
  // The id is looked up in the language file when the text is shown.
  control->SetText(textId);
  control->SetResourceText(true);
}

bool CSetWnd::RouteDiagnosisClick(const CDuiString& name) {
  if (name == L"btn_click") {
    StartCheckTimer(kRunMs);
    SetVisibleOf(L"btn_click_cancel", true);
    SetVisibleOf(L"btn_click", false);
    SetVisibleOf(L"btn_repair_cancel", false);
    return true;
  }
  if (name == L"btn_repair") {
    SetVisibleOf(L"btn_repair", false);
    SetVisibleOf(L"btn_repair_cancel", true);
    StartRepairTimer(kRunMs);
    FillDefaultMicCombo();
    if (const os::WindowHandle main = FindMainWindow()) os::PostMessageW(main, UM_RESTART_RECEIVER_READER, 0, 0);
    return true;
  }
  return false;
}

void CSetWnd::StartCheckTimer(unsigned ms) { os::SetTimer(m_hWnd, kDiagnosisTimer, ms, &CSetWnd::CheckTimerProc); }

void CSetWnd::StartRepairTimer(unsigned ms) { os::SetTimer(m_hWnd, kDiagnosisTimer, ms, &CSetWnd::RepairTimerProc); }

CSetWnd* CSetWnd::FromTimerWindow(HWND window, std::uintptr_t id) {
  if (id != kDiagnosisTimer) return nullptr;
  return dynamic_cast<CSetWnd*>(static_cast<CWindowWnd*>(os::GetWindowUserData(window)));
}

void CSetWnd::CheckTimerProc(HWND window, unsigned, std::uintptr_t id, std::uint32_t) {
  if (CSetWnd* settings = FromTimerWindow(window, id)) {
    settings->EndCheck();
    // Refills the microphone combo through UM_SET_CAPTURE_DEVICES.
    GetCaptureDeviceList()->Enumerate();
  }
}

void CSetWnd::RepairTimerProc(HWND window, unsigned, std::uintptr_t id, std::uint32_t) {
  if (CSetWnd* settings = FromTimerWindow(window, id)) settings->EndRepair();
}

void CSetWnd::EndCheck() {
  os::KillTimer(m_hWnd, kDiagnosisTimer);
  SetVisibleOf(L"btn_click_cancel", false);
  ShowConnectionState();
}

void CSetWnd::EndRepair() {
  os::KillTimer(m_hWnd, kDiagnosisTimer);
  SetVisibleOf(L"btn_repair_cancel", false);
  ShowConnectionState();
}

void CSetWnd::ShowConnectionState() {
  CAppConfig* config = CAppConfig::Instance();
  bool lineFailed = false;
  bool micFailed = false;

  SetBkImageOf(L"mouse_state", StateImage(L"set/mouse.png"));
  if (config->m_hidReceiver.IsOpen()) {
    SetBkImageOf(L"mouse_state_line", StateImage(L"set/s_line.png"));
    SetBkImageOf(L"jsq_state", StateImage(L"set/s_jsq.png"));
    SetVisibleOf(L"one_tip_one", false);
  } else {
    SetBkImageOf(L"mouse_state_line", StateImage(L"set/f_line.png"));
    SetBkImageOf(L"jsq_state", StateImage(L"set/f_jsq.png"));
    ShowTipText(L"one_tip_one", config->m_deviceConnected ? L"id_software_common_quesion_1_text"
                                                          : L"id_software_common_quesion_2_text");
    SetVisibleOf(L"one_tip_one", true);
    lineFailed = true;
  }

  if (IsInternetReachable()) {
    SetBkImageOf(L"internet_state_line", StateImage(L"set/s_line_-30.png"));
    SetBkImageOf(L"internet_state", StateImage(L"set/s_internet.png"));
    SetVisibleOf(L"one_tip_two", false);
    if (IsApiHostReachable()) {
      SetBkImageOf(L"talvex_state_line", StateImage(L"set/s_line_30.png"));
      SetBkImageOf(L"talvex_state", StateImage(L"set/s_talvex.png"));
      SetVisibleOf(L"one_tip_three", false);
    } else {
      SetBkImageOf(L"talvex_state_line", StateImage(L"set/f_line_30.png"));
      SetBkImageOf(L"talvex_state", StateImage(L"set/f_talvex.png"));
      ShowTipText(L"one_tip_three", L"id_software_common_quesion_3_text");
      SetVisibleOf(L"one_tip_three", true);
      lineFailed = true;
    }
  } else {
    // Without the internet the server is not probed.
    SetBkImageOf(L"talvex_state_line", StateImage(L"set/f_line_30.png"));
    SetBkImageOf(L"talvex_state", StateImage(L"set/f_talvex.png"));
    SetBkImageOf(L"internet_state_line", StateImage(L"set/f_line_-30.png"));
    SetBkImageOf(L"internet_state", StateImage(L"set/f_internet.png"));
    ShowTipText(L"one_tip_two", L"id_software_common_quesion_4_text");
    SetVisibleOf(L"one_tip_two", true);
    lineFailed = true;
  }
  SetVisibleOf(L"one_question_tip", lineFailed);

  if (config->GetMicState() == "1") {
    SetBkImageOf(L"open_mic_state", L"set/s_mic.png");
    SetVisibleOf(L"two_one_tip_layout", false);
  } else {
    SetBkImageOf(L"open_mic_state", L"set/f_mic.png");
    SetVisibleOf(L"two_one_tip_layout", true);
    ShowTipText(L"two_one_tip", L"id_software_common_quesion_5_text");
    micFailed = true;
  }

  bool anyDeviceMic = false;
  bool selectedDeviceMic = false;
  if (CComboUI* combo = AsCombo(m_pm.FindControl(L"combo_default_mic"))) {
    for (int i = 0; i < combo->GetCount(); ++i) {
      if (HasProductName(combo->GetItemAt(i)->GetText())) anyDeviceMic = true;
    }
    const int selected = combo->GetCurSel();
    selectedDeviceMic = selected >= 0 && HasProductName(combo->GetItemAt(selected)->GetText());
  }
  if (!anyDeviceMic) {
    SetVisibleOf(L"two_two_tip_layout", true);
    ShowTipText(L"two_two_tip", L"id_software_common_quesion_6_text");
    SetVisibleOf(L"btn_click_mic_jy_help", true);
    micFailed = true;
  } else if (!selectedDeviceMic) {
    SetVisibleOf(L"two_two_tip_layout", true);
    ShowTipText(L"two_two_tip", L"id_software_common_quesion_7_text");
    SetVisibleOf(L"btn_click_mic_jy_help", false);
    micFailed = true;
  } else {
    SetVisibleOf(L"two_two_tip_layout", false);
  }
  SetVisibleOf(L"two_question_tip", micFailed);

  const bool failed = lineFailed || micFailed;
  SetVisibleOf(L"btn_repair", failed);
  SetVisibleOf(L"btn_click", !failed);
  ShowTipText(L"current_info", failed ? L"id_software_common_quesion_8_text" : L"id_software_common_is_ok_text");
}

void CSetWnd::ShowMicState(bool ok) {
  SetBkImageOf(L"charge_icon", ok ? L"set/mic_s.png" : L"set/mic_f.png");
  SetBkImageOf(L"open_mic_state", ok ? L"set/s_mic.png" : L"set/f_mic.png");
  if (ok) {
    SetVisibleOf(L"two_one_tip_layout", false);
    SetVisibleOf(L"two_question_tip", false);
  } else {
    SetVisibleOf(L"two_one_tip_layout", true);
    ShowTipText(L"two_one_tip", L"id_software_common_quesion_5_text");
    SetVisibleOf(L"two_question_tip", true);
  }
}

void CSetWnd::ShowServerState() {
  CControlUI* icon = m_pm.FindControl(L"server_icon");
  if (icon == nullptr || !CAppConfig::Instance()->m_deviceConnected) return;
  const bool chinese = CAppConfig::Instance()->GetDisplayLanguage() == L"ZH_CN";
  if (IsApiHostReachable()) {
    icon->SetBkImage(L"set/charge/server.png");
    icon->SetToolTip(chinese ? L"AI服务器连接正常" : L"The AI server connection is normal");
  } else {
    icon->SetBkImage(L"set/charge/userver.png");
    icon->SetToolTip(chinese ? L"AI服务器连接异常" : L"The connection to the AI server is abnormal");
  }
}

void CSetWnd::FillDefaultMicCombo() {
  CComboUI* combo = AsCombo(m_pm.FindControl(L"combo_default_mic"));
  if (combo == nullptr) return;
  const std::vector<CaptureDevice> devices = GetCaptureDeviceList()->Devices();
  combo->RemoveAll();
  for (const CaptureDevice& device : devices) {
    auto* entry = new CListLabelElementUI;
    entry->SetName(device.friendlyName.c_str());
    entry->SetText(device.friendlyName.c_str());
    entry->SetMinHeight(34);
    combo->Add(entry);
  }
  // The names as listed: an entry's text may read differently (a name in
  // the form of a text id is looked up).
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (HasProductName(devices[i].friendlyName.c_str())) {
      combo->SelectItemEx(static_cast<int>(i), false);
      GetCaptureDeviceList()->SetDefaultByName(devices[i].friendlyName);
      return;
    }
  }
  if (combo->GetCount() > 0) combo->SelectItemEx(0, false);
}
