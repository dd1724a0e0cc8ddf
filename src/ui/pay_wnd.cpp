#include "ui/pay_wnd.h"

#include <memory>

#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "uilib/control_ui.h"

namespace {

// A popup with caption, system menu and window edge.
constexpr DWORD kPayStyle = os::WS_POPUP | 0x00C00000 | 0x00080000;  // WS_CAPTION, WS_SYSMENU
constexpr DWORD kPayExStyle = 0x00000100;                            // WS_EX_WINDOWEDGE

CDuiString LowerName(const CControlUI& control) {
  CDuiString name = control.GetName();
  name.MakeLower();
  return name;
}

}  // namespace

const CNotifyPump::MessageMap* CPayWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {MapEntry<CPayWnd>(DUI_MSGTYPE_CLICK, L"", &CPayWnd::OnClick),
                               MapEntry<CPayWnd>(DUI_MSGTYPE_SELECTCHANGED, L"", &CPayWnd::OnSelectChanged)}};
  return &map;
}

void CPayWnd::ShowQrPanel(bool show) {
  if (CControlUI* panel = m_pm.FindControl(L"qr_panel")) panel->SetVisible(show);
  if (CControlUI* list = m_pm.FindControl(L"pay_list")) list->SetEnabled(!show);
}

void CPayWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = LowerName(*msg.pSender);
  if (name == L"btn_weixin" || name == L"btn_alipay") {
    ShowQrPanel(true);
  } else if (name == L"closebtn") {
    Close(1);
  }
}

void CPayWnd::OnSelectChanged(TNotifyUI&) {}

LRESULT CPayWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  // Seen before the controls, so a payment button's own click shows the QR
  // code again right after this.
  if (uMsg != os::WM_LBUTTONUP) return 0;
  const os::Point at = os::ScreenToClient(m_hWnd, os::GetCursorPos());
  CControlUI* under = m_pm.FindControl(CDuiPoint(at.x, at.y));
  if (under != nullptr && LowerName(*under) != L"pay_panel") ShowQrPanel(false);
  return 0;
}

UINT CSetWnd::OpenPayWnd(HWND owner) {
  const auto pay = std::make_unique<CPayWnd>();
  if (pay->Create(owner, L"TalvexPayWnd", kPayStyle, kPayExStyle) == nullptr) return 0;
  pay->CenterWindow();
  return pay->ShowModal();
}
