#include "uilib/window_impl_base.h"

#include "os/input.h"

namespace {

// The pointer over an edge or a corner of the sizing frame.
os::CursorHandle SizingCursorOf(unsigned edge) {
  switch (edge) {
    case os::HTLEFT:
    case os::HTRIGHT:
      return os::IDC_SIZEWE;
    case os::HTTOP:
    case os::HTBOTTOM:
      return os::IDC_SIZENS;
    case os::HTTOPLEFT:
    case os::HTBOTTOMRIGHT:
      return os::IDC_SIZENWSE;
    default:
      return os::IDC_SIZENESW;
  }
}

// A point of the client area as a message's screen point.
LPARAM ScreenParam(HWND window, CDuiPoint pt) {
  const os::Point screen = os::ClientToScreen(window, os::Point{pt.x, pt.y});
  return os::PackPoint(screen.x, screen.y);
}

}  // namespace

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
  if (uMsg == os::WM_SETCURSOR && (lParam & 0xFFFF) == os::HTCLIENT && reinterpret_cast<HWND>(wParam) == m_hWnd) {
    // The edges of a resizable window's frame show which way it sizes.
    const os::Point at = os::ScreenToClient(m_hWnd, os::GetCursorPos());
    if (const unsigned edge = m_pm.SizeEdgeAt(CDuiPoint(at.x, at.y)); edge != 0) {
      os::SetCursor(SizingCursorOf(edge));
      return 1;
    }
  }
  if (uMsg == os::WM_LBUTTONDOWN || uMsg == os::WM_LBUTTONDBLCLK) {
    const CDuiPoint pt = PointFromLparam(lParam);
    // A press the desktop turns into sizing the window from an edge of its
    // frame or moving it by its caption, and a double click that maximizes or
    // restores a window with a maximize box, are the frame's: the window
    // hears of them as outside its client area, not as input to its controls.
    const bool press = uMsg == os::WM_LBUTTONDOWN;
    const unsigned edge = press ? m_pm.SizeEdgeAt(pt) : 0;
    const CDuiSize minimum = m_pm.GetMinInfo();
    unsigned hit = 0;
    if (edge != 0) {
      if (os::BeginWindowSize(m_hWnd, edge, minimum.cx, minimum.cy)) hit = edge;
    } else if (m_pm.IsCaptionAt(pt) &&
               (press ? os::BeginWindowMove(m_hWnd) : (os::GetWindowStyle(m_hWnd) & os::WS_MAXIMIZEBOX) != 0)) {
      hit = os::HTCAPTION;
    }
    if (hit != 0) {
      uMsg = press ? os::WM_NCLBUTTONDOWN : os::WM_NCLBUTTONDBLCLK;
      wParam = hit;
      lParam = ScreenParam(m_hWnd, pt);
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
