#include "uilib/menu_wnd.h"

#include <algorithm>
#include <mutex>

#include "os/thread_annotations.h"

namespace {

struct OpenMenus {
  os::Mutex mutex;
  std::vector<HWND> windows GUARDED_BY(mutex);
};

OpenMenus& Menus() {
  static OpenMenus menus;
  return menus;
}

}  // namespace

CMenuWnd::~CMenuWnd() {
  if (m_hWnd == nullptr) return;
  os::MutexLock lock(Menus().mutex);
  auto& windows = Menus().windows;
  windows.erase(std::remove(windows.begin(), windows.end(), m_hWnd), windows.end());
}

ContextMenuObserver& CMenuWnd::GetGlobalContextMenuObserver() {
  static ContextMenuObserver observer;
  return observer;
}

void CMenuWnd::DestroyMenu() {
  std::vector<HWND> windows;
  {
    os::MutexLock lock(Menus().mutex);
    windows.swap(Menus().windows);
  }
  for (HWND window : windows) os::DestroyWindow(window);
}

bool CMenuWnd::Init(CControlUI* pOwner, STRINGorID xml, CDuiPoint point, CPaintManagerUI* pMainPaintManager,
                    CStdStringPtrMap* pMenuCheckInfo, DWORD dwAlignment) {
  if (xml.IsId() || xml.m_lpstr == nullptr) return false;
  m_sXml = xml.m_lpstr;
  m_ptBase = point;
  m_dwAlignment = dwAlignment;
  m_pMainManager = pMainPaintManager;
  m_pOwner = pOwner;
  if (pMenuCheckInfo != nullptr) GetGlobalContextMenuObserver().SetMenuCheckInfo(pMenuCheckInfo);
  const HWND parent = pMainPaintManager != nullptr ? pMainPaintManager->GetPaintWindow() : nullptr;
  if (Create(parent, L"CMenuWnd", os::WS_POPUP, os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST, 0, 0, 0, 0) == nullptr) {
    return false;
  }
  {
    os::MutexLock lock(Menus().mutex);
    Menus().windows.push_back(m_hWnd);
  }
  Place();
  ShowWindow(true, true);
  return true;
}

void CMenuWnd::Place() {
  const CDuiSize size(m_pm.ScaleValue(static_cast<int>(m_pm.GetInitSize().cx)),
                      m_pm.ScaleValue(static_cast<int>(m_pm.GetInitSize().cy)));
  long x = (m_dwAlignment & eMenuAlignment_Right) != 0 ? m_ptBase.x - size.cx : m_ptBase.x;
  long y = (m_dwAlignment & eMenuAlignment_Bottom) != 0 ? m_ptBase.y - size.cy : m_ptBase.y;
  x = std::max(0L, std::min(x, os::GetScreenWidth() - size.cx));
  y = std::max(0L, std::min(y, os::GetScreenHeight() - size.cy));
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, static_cast<int>(x), static_cast<int>(y), static_cast<int>(size.cx),
                   static_cast<int>(size.cy), os::SWP_NOACTIVATE);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK || msg.sType == DUI_MSGTYPE_ITEMCLICK) {
    // The control lives until the menu's window goes, after this returns.
    if (m_pMainManager != nullptr) m_pMainManager->SendNotify(msg.pSender, DUI_MSGTYPE_MENU);
    Close();
    return;
  }
  WindowImplBase::Notify(msg);
}

LRESULT CMenuWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_KILLFOCUS) Close();
  bHandled = false;
  return 0;
}

void CMenuWnd::OnFinalMessage(HWND hWnd) {
  {
    os::MutexLock lock(Menus().mutex);
    auto& windows = Menus().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), hWnd), windows.end());
  }
  WindowImplBase::OnFinalMessage(hWnd);
}
