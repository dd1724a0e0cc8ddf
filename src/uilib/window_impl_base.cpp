#include "uilib/window_impl_base.h"

void WindowImplBase::OnFinalMessage(HWND) {
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(this);
  m_pm.RemoveAllTimers();
}

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

const CNotifyPump::MessageMap* WindowImplBase::GetMessageMap() const {
  static const MessageMap map{CNotifyPump::GetMessageMap(),
                              {MapEntry<WindowImplBase>(DUI_MSGTYPE_CLICK, L"", &WindowImplBase::OnClick)}};
  return &map;
}

CControlUI* WindowImplBase::CreateControl(const wchar_t*) { return nullptr; }

const wchar_t* WindowImplBase::QueryControlText(const wchar_t*, const wchar_t*) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == os::WM_LBUTTONDOWN || uMsg == os::WM_LBUTTONDBLCLK) {
    const CDuiPoint pt(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
    // A press the desktop turns into a move of the window, and a double click
    // that maximizes or restores a window with a maximize box, are the
    // caption's: the window hears of them as outside its client area, not as
    // input to its controls.
    const bool caption =
        m_pm.IsCaptionAt(pt) && (uMsg == os::WM_LBUTTONDOWN ? os::BeginWindowMove(m_hWnd)
                                                            : (os::GetWindowStyle(m_hWnd) & os::WS_MAXIMIZEBOX) != 0);
    if (caption) {
      const os::Point screen = os::ClientToScreen(m_hWnd, os::Point{pt.x, pt.y});
      uMsg = uMsg == os::WM_LBUTTONDOWN ? os::WM_NCLBUTTONDOWN : os::WM_NCLBUTTONDBLCLK;
      wParam = os::HTCAPTION;
      lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(screen.x) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(screen.y) & 0xFFFFu) << 16));
    }
  }
  LRESULT lRes = 0;
  bool bHandled = true;
  switch (uMsg) {
    case os::WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case UI_WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case os::WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    default:
      bHandled = false;
      break;
  }
  if (bHandled) return lRes;
  bHandled = false;
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.PreMessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  os::SetWindowStyle(m_hWnd, GetStyle());
  m_pm.Init(m_hWnd);
  m_pm.AddPreMessageFilter(this);
  if (CPaintManagerUI::GetResourcePath().IsEmpty() && !GetSkinFolder().IsEmpty()) {
    CPaintManagerUI::SetResourcePath((CPaintManagerUI::GetInstancePath() + GetSkinFolder()).GetData());
  }
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile().GetData(), nullptr, this, &m_pm);
  // Without its layout the window cannot work: creation fails.
  if (root == nullptr) return -1;
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  InitWindow();
  m_pm.UpdateLayout();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
  if (info == nullptr) return 0;
  const CDuiSize minSize = m_pm.GetMinInfo();
  const CDuiSize maxSize = m_pm.GetMaxInfo();
  if (minSize.cx > 0) info->ptMinTrackSize.x = m_pm.ScaleValue(static_cast<int>(minSize.cx));
  if (minSize.cy > 0) info->ptMinTrackSize.y = m_pm.ScaleValue(static_cast<int>(minSize.cy));
  if (maxSize.cx > 0) info->ptMaxTrackSize.x = m_pm.ScaleValue(static_cast<int>(maxSize.cx));
  if (maxSize.cy > 0) info->ptMaxTrackSize.y = m_pm.ScaleValue(static_cast<int>(maxSize.cy));
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

DWORD WindowImplBase::GetStyle() { return os::GetWindowStyle(m_hWnd); }

void WindowImplBase::OnClick(TNotifyUI&) {}
