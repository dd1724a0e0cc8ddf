#include "ui/message_windows.h"

#include "os/input.h"
#include "os/window_system.h"
#include "uilib/control_ui.h"
#include "uilib/resource_manager.h"

namespace {

constexpr std::uintptr_t kCloseTimer = 1;
// The strip's size at 96 DPI.
constexpr int kStripWidth = 500;
constexpr int kStripHeight = 40;

// The text of a text id in the UI language; any other text as it stands.
CDuiString LanguageText(const std::wstring& text) {
  return CResourceManager::GetInstance()->FindText(text.c_str()).value_or(CDuiString(text));
}

void SetControlText(CPaintManagerUI& pm, const wchar_t* name, const CDuiString& text) {
  if (CControlUI* control = pm.FindControl(name)) control->SetText(text.GetData());
}

}  // namespace

// ---- GeneralMsg --------------------------------------------------------------------

void GeneralMsg::InitWindow() { SetControlText(m_pm, L"GeneralMsg", CDuiString()); }

void GeneralMsg::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void GeneralMsg::ShowMsgWindow() { ShowWindow(false, false); }

void GeneralMsg::ShowText(const std::wstring& text) {
  const int width = m_pm.GetDPIObj()->Scale(kStripWidth);
  const int height = m_pm.GetDPIObj()->Scale(kStripHeight);
  // The bottom edge follows the height the strip had before this move.
  const long previousHeight = os::GetWindowRect(m_hWnd).Height();
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, os::GetScreenWidth() - width,
                   static_cast<int>(os::GetScreenHeight() - previousHeight), width, height, os::SWP_NOACTIVATE);
  SetControlText(m_pm, L"GeneralMsg", LanguageText(text));
  ShowWindow(true, true);
}

void GeneralMsg::StartCloseTimer(unsigned ms) { os::SetTimer(m_hWnd, kCloseTimer, ms); }

void GeneralMsg::CloseMsg() {
  os::KillTimer(m_hWnd, kCloseTimer);
  ShowWindow(false, false);
}

LRESULT GeneralMsg::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_TIMER) CloseMsg();
  return 0;
}

// ---- TalvexTipMsgWnd ---------------------------------------------------------------

const CNotifyPump::MessageMap* TalvexTipMsgWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {MapEntry<TalvexTipMsgWnd>(DUI_MSGTYPE_CLICK, L"", &TalvexTipMsgWnd::OnClick)}};
  return &map;
}

void TalvexTipMsgWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void TalvexTipMsgWnd::ShowTip() { ShowWindow(false, false); }

void TalvexTipMsgWnd::SetMessageText(const std::wstring& text) {
  SetControlText(m_pm, L"MessageText", LanguageText(text));
}

void TalvexTipMsgWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  if (name == L"closebtn" || name == L"confirm_btn" || name == L"cancel_btn") ShowTip();
}

LRESULT TalvexTipMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_KEYDOWN && wParam == os::VK_ESCAPE) {
    ShowTip();
    bHandled = true;
  }
  return 0;
}
