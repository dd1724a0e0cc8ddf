#include "ui/set_wnd.h"

#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "ui/set_controls.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"
// Only the message numbers and the block type are used: the block's owner
// type frees it, with nothing to link from the shell.
#include "messages/window_messages.h"

std::wstring IntToWString(int value) { return std::to_wstring(value); }

CDuiString CSetWnd::SenderName(const TNotifyUI& msg) {
  if (msg.pSender == nullptr) return CDuiString();
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  return name;
}

CControlUI* CSetWnd::CreateControl(const wchar_t* pstrClass) {
  const CDuiString tag(pstrClass);
  if (tag.CompareNoCase(L"ImagePanel") == 0) return new CImageMaskUI;
  if (tag.CompareNoCase(L"ClickLabel") == 0) return new CClickLabelUI;
  return nullptr;
}

const CNotifyPump::MessageMap* CSetWnd::GetMessageMap() const {
  // Every entry takes any control: the handlers tell the senders apart.
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_DBCLICK, L"", &CSetWnd::OnDbClick),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_CLICK, L"", &CSetWnd::OnClick),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_SELECTCHANGED, L"", &CSetWnd::OnSelectChanged),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_ITEMCLICK, L"", &CSetWnd::OnItemClick),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_PREDROPDOWN, L"", &CSetWnd::OnPreDropDown),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_ITEMSELECT, L"", &CSetWnd::OnItemSelect),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_TEXTCHANGED, L"", &CSetWnd::OnTextChanged),
                                  MapEntry<CSetWnd>(DUI_MSGTYPE_VALUECHANGED, L"", &CSetWnd::OnValueChanged),
                              }};
  return &map;
}

void CSetWnd::InitWindow() {
  CAppConfig::Instance()->m_keyResetRequested = false;
  ShowVersionInfo();
  InitOptions();
  LoadSoftwareList();
  InitSwitches();
  ShowPenPage();
  FillLanguageCombosByKind(2);
}

void CSetWnd::OnPreDropDown(TNotifyUI& msg) {
  // Nothing opens or refills on the way down.
  const CDuiString name = SenderName(msg);
  static_cast<void>(name);
}

LRESULT CSetWnd::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
  // Minimise, move and close from the system menu get the system's handling.
  bHandled = false;
  return 0;
}

LRESULT CSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;  // the library's default handling always follows
  switch (uMsg) {
    case UM_WORD_CAPTURE_SWITCH:
    case UM_AUTO_START_SWITCH:
    case UM_SCREEN_TRANS_SWITCH: {
      // The tray menu's change: the block is ours and freed on every path.
      ParamBlockPtr block(reinterpret_cast<MessageParamBlock*>(wParam));
      const bool on = block != nullptr && block->code == 1;
      if (uMsg == UM_WORD_CAPTURE_SWITCH) {
        OnGetwordSwitch(L"option_getword_switch", on, false);
      } else if (uMsg == UM_AUTO_START_SWITCH) {
        OnAutoStartSwitch(L"option_auto", on, false);
      } else {
        OnScreenTransSwitch(L"option_screen_trans_switch", on, false);
      }
      break;
    }
    case UM_SET_MODEL_INFO_LOADED:
      RefreshDevicePanel(true);
      ShowVersionInfo();
      break;
    case UM_SET_DPI_CHANGED:
      FillDpiCombo();
      break;
    case UM_SET_RECOGNITION_LANGUAGES:
      FillLanguageCombosByKind(0);
      break;
    case UM_SET_TRANSLATION_LANGUAGES:
      FillLanguageCombosByKind(1);
      break;
    case UM_SET_KEY_CONFIG_CHANGED:
      ShowMousePicture();
      break;
    case UM_SET_BATTERY_STATE:
      UpdateBatteryIcon();
      break;
    case UM_SET_SERVER_STATE:
      ShowServerState();
      break;
    case UM_SET_SELECT_TAB:
      // Sent, not posted: the sender's text outlives the case.
      SelectPage(reinterpret_cast<const wchar_t*>(wParam));
      break;
    case UM_MOUSE_OTA_FINISHED:
      // The mouse row stays as the upgrade left it until the window is built again.
      ShowVersionInfo();
      break;
    case UM_RECEIVER_OTA_FINISHED:
      ShowVersionInfo();
      SetVisibleOf(L"jsq_update_status", false);
      SetVisibleOf(L"jsq_check_update", true);
      break;
    case UM_MOUSE_OTA_PROGRESS:
      ShowOtaProgress(L"update_status");
      break;
    case UM_RECEIVER_OTA_PROGRESS:
      ShowOtaProgress(L"jsq_update_status");
      break;
    case UM_SET_CONNECTION_STATE:
      ShowConnectionPicture();
      ShowVersionInfo();
      break;
    case UM_SET_COMMANDS_CHANGED:
      LoadCustomCommands();
      LoadReciteWords();
      break;
    case UM_SET_MIC_OPENED:
      ShowMicState(true);
      break;
    case UM_SET_MIC_CLOSED:
      ShowMicState(false);
      break;
    case UM_SET_CAPTURE_DEVICES:
      FillDefaultMicCombo();
      break;
    default:
      if (uMsg >= UM_SET_KEY_SELECTION_FIRST && uMsg <= UM_SET_KEY_SELECTION_LAST) RunKeySelection(uMsg, wParam);
      break;
  }
  return 0;
}

void CSetWnd::SelectPage(const wchar_t* page) {
  if (page == nullptr) return;
  CControlUI* layout = m_pm.FindControl(L"main_tablayout");
  auto* tabs = layout != nullptr ? static_cast<CTabLayoutUI*>(layout->GetInterface(L"TabLayout")) : nullptr;
  CControlUI* target = m_pm.FindControl(page);
  if (tabs == nullptr || target == nullptr) return;
  if (const std::vector<CControlUI*>* group = m_pm.GetOptionGroup(L"main_group")) {
    for (CControlUI* control : *group) {
      auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
      if (option != nullptr && option->GetUserData() == page) {
        option->Selected(true, true);
        break;
      }
    }
  }
  tabs->SelectItem(target);
}

void CSetWnd::ShowOtaProgress(const wchar_t* label) {
  CControlUI* status = m_pm.FindControl(label);
  if (status == nullptr) return;
  // A copy taken under the settings object's lock: the block sender writes it.
  const std::string percent = CAppConfig::Instance()->m_otaProgressText.Get();
  status->SetText(AnsiToWide("update  " + percent + "%").c_str());
}

void CSetWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
