#include "uilib/window_wnd.h"

#include <algorithm>

namespace {

// The window object being created on this thread: its window's first
// message (WM_CREATE, before CreateWindowW returns) attaches the two.
thread_local CWindowWnd* t_creating = nullptr;

}  // namespace

CWindowWnd::~CWindowWnd() {
  if (m_hWnd == nullptr) return;
  const HWND hwnd = m_hWnd;
  m_hWnd = nullptr;
  if (os::IsWindow(hwnd)) {
    os::SetWindowUserData(hwnd, nullptr);
    os::DestroyWindow(hwnd);
  }
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y,
                        int cx, int cy, void*) {
  if (m_hWnd != nullptr && os::IsWindow(m_hWnd)) return nullptr;  // one window per object at a time
  os::WindowCreateParams params;
  params.className = GetWindowClassName() != nullptr ? GetWindowClassName() : L"";
  params.title = pstrName != nullptr ? pstrName : L"";
  params.style = dwStyle;
  params.exStyle = dwExStyle;
  params.parent = hwndParent;
  params.x = x;
  params.y = y;
  params.width = cx;
  params.height = cy;
  params.proc = &CWindowWnd::WindowProc;
  CWindowWnd* const outer = t_creating;
  t_creating = this;
  const HWND hwnd = os::CreateWindowW(params);
  t_creating = outer;
  if (hwnd == nullptr || !os::IsWindow(hwnd)) return nullptr;
  return m_hWnd;
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle,
                        const CDuiRect& rc, void* hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, static_cast<int>(rc.left), static_cast<int>(rc.top),
                static_cast<int>(rc.GetWidth()), static_cast<int>(rc.GetHeight()), hMenu);
}

LRESULT CWindowWnd::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CWindowWnd*>(os::GetWindowUserData(hWnd));
  if (self == nullptr && t_creating != nullptr && t_creating->m_hWnd == nullptr) {
    self = t_creating;
    t_creating = nullptr;
    self->m_hWnd = hWnd;
    os::SetWindowUserData(hWnd, self);
  }
  if (self == nullptr) return DefWindowProc(hWnd, uMsg, wParam, lParam);
  if (uMsg == os::WM_CLOSE && self->m_pModalResult != nullptr) *self->m_pModalResult = static_cast<UINT>(wParam);
  if (uMsg != os::WM_NCDESTROY) return self->HandleMessage(uMsg, wParam, lParam);
  const LRESULT result = self->HandleMessage(uMsg, wParam, lParam);
  os::SetWindowUserData(hWnd, nullptr);
  self->m_hWnd = nullptr;
  self->m_pModalResult = nullptr;
  self->OnFinalMessage(hWnd);  // may delete the object
  return result;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return os::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (m_hWnd == nullptr) return;
  os::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? os::SW_SHOWNORMAL : os::SW_SHOWNOACTIVATE) : os::SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  const HWND hwnd = m_hWnd;
  if (hwnd == nullptr || !os::IsWindow(hwnd)) return 0;
  UINT result = 0;
  m_pModalResult = &result;
  const HWND owner = os::GetParent(hwnd);
  const bool ownerWasEnabled = owner != nullptr && os::IsWindowEnabled(owner);
  if (ownerWasEnabled) os::EnableWindow(owner, false);
  ShowWindow(true, true);
  os::RunModalLoop([hwnd] { return !os::IsWindow(hwnd); });
  // The object may be gone now (a self-deleting window); only locals are used.
  if (os::IsWindow(hwnd)) m_pModalResult = nullptr;
  if (ownerWasEnabled && os::IsWindow(owner)) {
    os::EnableWindow(owner, true);
    os::SetFocus(owner);
  }
  return result;
}

void CWindowWnd::Close(UINT nRet) {
  if (m_hWnd != nullptr) os::PostMessageW(m_hWnd, os::WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
  if (m_hWnd == nullptr) return;
  const os::Rect window = os::GetWindowRect(m_hWnd);
  const os::Rect screen{0, 0, os::GetScreenWidth(), os::GetScreenHeight()};
  const HWND owner = os::GetParent(m_hWnd);
  const os::Rect area = owner != nullptr && os::IsWindowVisible(owner) && !os::IsIconic(owner)
                            ? os::GetWindowRect(owner)
                            : screen;
  long x = area.left + (area.Width() - window.Width()) / 2;
  long y = area.top + (area.Height() - window.Height()) / 2;
  // Keep it on the screen.
  x = std::max(screen.left, std::min(x, screen.right - window.Width()));
  y = std::max(screen.top, std::min(y, screen.bottom - window.Height()));
  os::SetWindowPos(m_hWnd, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                   os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (m_hWnd == nullptr) return;
  const os::Rect client = os::GetClientRect(m_hWnd);
  os::SetWindowPos(m_hWnd, nullptr, 0, 0, cx < 0 ? static_cast<int>(client.Width()) : cx,
                   cy < 0 ? static_cast<int>(client.Height()) : cy,
                   os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return os::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return os::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}
