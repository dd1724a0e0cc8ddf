#include "uilib/paint_manager.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <sstream>

#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/thread_annotations.h"
#include "os/window_system.h"
#include "uilib/label_ui.h"
#include "uilib/present_surface.h"
#include "uilib/skin_archive.h"

namespace {

// Window timer ids of control timers start here, away from the ids windows
// use for their own timers.
constexpr std::uintptr_t kControlTimerBase = 0x7FFF0000;

struct SharedState {
  os::Mutex mutex;
  void* instance GUARDED_BY(mutex) = nullptr;
  void* resourceDll GUARDED_BY(mutex) = nullptr;
  CDuiString resourcePath GUARDED_BY(mutex);
  int resourceType GUARDED_BY(mutex) = UILIB_FILE;
  std::unique_ptr<SkinArchive> zip GUARDED_BY(mutex);
  int allDpi GUARDED_BY(mutex) = 0;  // 0: not set
  std::vector<CPaintManagerUI*> managers GUARDED_BY(mutex);
  std::map<CDuiString, TImageInfo> images GUARDED_BY(mutex);
  std::map<CDuiString, CDuiString> styles GUARDED_BY(mutex);
  std::map<CDuiString, CDuiString> defaults GUARDED_BY(mutex);
  std::map<int, TFontInfo> fonts GUARDED_BY(mutex);
};

SharedState& Shared() {
  static SharedState state;
  return state;
}

CDuiString WithTrailingSlash(CDuiString path) {
  if (!path.IsEmpty() && path.Right(1) != L"/" && path.Right(1) != L"\\") path += L"/";
  return path;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  return os::ReadRegularFile(file, SkinArchive::kMaxEntrySize);
}


template <typename T>
bool AddUnique(std::vector<T*>& list, T* item) {
  if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

template <typename T>
bool RemoveItem(std::vector<T*>& list, T* item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

bool IsCaptionPress(CDuiPoint pt, const CDuiRect& client, const CDuiRect& caption, CControlUI* control) {
  const CDuiRect area(client.left + caption.left, client.top + caption.top, client.right - caption.right,
                      client.top + caption.bottom);
  if (!Contains(area, pt)) return false;
  if (control == nullptr || !control->IsEnabled()) return true;
  // Buttons (options, check boxes), edits, combos and enabled sliders ask for
  // their cursor or the keyboard; list items select on a press.
  const bool takesMouse = (control->GetControlFlags() & (UIFLAG_TABSTOP | UIFLAG_SETCURSOR)) != 0 ||
                          control->GetInterface(L"ListItem") != nullptr;
  return !takesMouse;
}

// ---- process-wide settings ---------------------------------------------------

void CPaintManagerUI::SetInstance(void* hInst) {
  os::MutexLock lock(Shared().mutex);
  Shared().instance = hInst;
}

void* CPaintManagerUI::GetInstance() {
  os::MutexLock lock(Shared().mutex);
  return Shared().instance;
}

CDuiString CPaintManagerUI::GetInstancePath() { return WithTrailingSlash(os::PathToWide(os::ProgramFolder())); }

void CPaintManagerUI::SetResourceDll(void* hInst) {
  os::MutexLock lock(Shared().mutex);
  Shared().resourceDll = hInst;
}

void* CPaintManagerUI::GetResourceDll() {
  os::MutexLock lock(Shared().mutex);
  return Shared().resourceDll != nullptr ? Shared().resourceDll : Shared().instance;
}

void CPaintManagerUI::SetResourcePath(const wchar_t* pStrPath) {
  os::MutexLock lock(Shared().mutex);
  Shared().resourcePath = WithTrailingSlash(CDuiString(pStrPath));
}

CDuiString CPaintManagerUI::GetResourcePath() {
  os::MutexLock lock(Shared().mutex);
  return Shared().resourcePath;
}

void CPaintManagerUI::SetResourceType(int nType) {
  os::MutexLock lock(Shared().mutex);
  Shared().resourceType = nType;
}

int CPaintManagerUI::GetResourceType() {
  os::MutexLock lock(Shared().mutex);
  return Shared().resourceType;
}

bool CPaintManagerUI::SetResourceZip(const wchar_t* pstrZip, bool, const char* password) {
  if (pstrZip == nullptr || *pstrZip == L'\0') return false;
  std::filesystem::path file = os::PathFromWide(pstrZip);
  if (file.is_relative()) file = os::PathFromWide(GetResourcePath().str()) / file;
  std::unique_ptr<SkinArchive> zip = SkinArchive::OpenFile(file, password);
  os::MutexLock lock(Shared().mutex);
  Shared().zip = std::move(zip);
  return Shared().zip != nullptr;
}

bool CPaintManagerUI::SetResourceZip(const void* pVoid, unsigned len, const char* password) {
  std::unique_ptr<SkinArchive> zip;
  if (pVoid != nullptr && len > 0) {
    zip = SkinArchive::OpenMemory(std::string(static_cast<const char*>(pVoid), len), password);
  }
  os::MutexLock lock(Shared().mutex);
  Shared().zip = std::move(zip);
  return Shared().zip != nullptr;
}

bool CPaintManagerUI::IsResourceZipOpen() {
  os::MutexLock lock(Shared().mutex);
  return Shared().zip != nullptr;
}

std::optional<std::string> CPaintManagerUI::LoadSkinFile(const CDuiString& name) {
  if (name.IsEmpty()) return std::nullopt;
  const std::filesystem::path direct = os::PathFromWide(name.str());
  if (direct.is_absolute()) return ReadWholeFile(direct);
  os::MutexLock lock(Shared().mutex);
  if (Shared().zip != nullptr) return Shared().zip->Read(os::EncodeUtf8(name.str()));
  if (Shared().resourcePath.IsEmpty()) return std::nullopt;
  return ReadWholeFile(os::PathFromWide(Shared().resourcePath.str()) / direct);
}

int CPaintManagerUI::MessageLoop() { return os::RunMessageLoop(); }

void CPaintManagerUI::Term() {
  os::MutexLock lock(Shared().mutex);
  Shared().zip.reset();
  Shared().images.clear();
  Shared().styles.clear();
  Shared().defaults.clear();
  Shared().fonts.clear();
}

void CPaintManagerUI::SetAllDPI(int iDPI) {
  std::vector<CPaintManagerUI*> managers;
  {
    os::MutexLock lock(Shared().mutex);
    Shared().allDpi = iDPI;
    managers = Shared().managers;
  }
  for (CPaintManagerUI* manager : managers) manager->ApplyNewDpi(iDPI);
}

void CPaintManagerUI::ForEachPaintManager(const std::function<void(CPaintManagerUI&)>& fn) {
  std::vector<CPaintManagerUI*> managers;
  {
    os::MutexLock lock(Shared().mutex);
    managers = Shared().managers;
  }
  for (CPaintManagerUI* manager : managers) fn(*manager);
}

// ---- the window ----------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI() : m_nextTimerId(kControlTimerBase) {
  os::MutexLock lock(Shared().mutex);
  if (Shared().allDpi > 0) m_dpi.SetDPI(Shared().allDpi);
  Shared().managers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
  {
    os::MutexLock lock(Shared().mutex);
    RemoveItem(Shared().managers, this);
  }
  RemoveAllTimers();
  // A dispatch still under way (its handler destroyed the window) frees
  // nothing when it ends: everything goes now.
  m_dispatch->managerGone = true;
  m_dispatch->depth = 0;
  delete m_pRoot;
  m_pRoot = nullptr;
  FreeReleasedControls();
}

void CPaintManagerUI::Init(HWND hWnd, const wchar_t* pstrName) {
  m_hWndPaint = hWnd;
  m_sName = pstrName;
}

void CPaintManagerUI::SetDPI(int iDPI) { ApplyNewDpi(iDPI); }

void CPaintManagerUI::ApplyNewDpi(int iDPI) {
  if (!m_bNeedDPI) return;
  m_dpi.SetDPI(iDPI);
  NeedUpdate();
  Invalidate();
}

void CPaintManagerUI::SetOpacity(std::uint8_t nOpacity) {
  m_nOpacity = nOpacity;
  if (m_hWndPaint != nullptr) os::SetWindowOpacity(m_hWndPaint, nOpacity);
}

void CPaintManagerUI::SetLayeredOpacity(std::uint8_t nOpacity) {
  m_nLayeredOpacity = nOpacity;
  Invalidate();
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = CDuiSize(cx, cy);
  if (m_hWndPaint != nullptr && os::IsWindow(m_hWndPaint)) {
    os::SetWindowPos(m_hWndPaint, nullptr, 0, 0, ScaleValue(cx), ScaleValue(cy),
                     os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  }
  NeedUpdate();
}

CDuiPoint PointFromLparam(LPARAM lParam) {
  return CDuiPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

bool Contains(const CDuiRect& rc, const CDuiPoint& pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

unsigned SizeEdgeAt(CDuiPoint pt, const CDuiRect& client, const CDuiRect& sizeBox) {
  if (!Contains(client, pt)) return 0;
  const bool left = pt.x < client.left + sizeBox.left;
  const bool right = !left && pt.x >= client.right - sizeBox.right;
  const bool top = pt.y < client.top + sizeBox.top;
  const bool bottom = !top && pt.y >= client.bottom - sizeBox.bottom;
  if (top) return left ? os::HTTOPLEFT : right ? os::HTTOPRIGHT : os::HTTOP;
  if (bottom) return left ? os::HTBOTTOMLEFT : right ? os::HTBOTTOMRIGHT : os::HTBOTTOM;
  return left ? os::HTLEFT : right ? os::HTRIGHT : 0;
}

unsigned CPaintManagerUI::SizeEdgeAt(CDuiPoint pt) {
  if (m_hWndPaint == nullptr || !os::IsWindow(m_hWndPaint) || os::IsZoomed(m_hWndPaint)) return 0;
  return ::SizeEdgeAt(pt, ClientRect(), ScaleRect(m_rcSizeBox));
}

bool CPaintManagerUI::IsCaptionAt(CDuiPoint pt) {
  if (m_hWndPaint == nullptr || !os::IsWindow(m_hWndPaint)) return false;
  const CDuiRect caption = ScaleRect(m_rcCaption);
  if (caption.bottom <= caption.top) return false;  // no caption: no need to find the control
  return IsCaptionPress(pt, ClientRect(), caption, FindControl(pt));
}

CDuiRect CPaintManagerUI::ScaleRect(const CDuiRect& rc) const {
  return CDuiRect(ScaleValue(static_cast<int>(rc.left)), ScaleValue(static_cast<int>(rc.top)),
                  ScaleValue(static_cast<int>(rc.right)), ScaleValue(static_cast<int>(rc.bottom)));
}

CDuiRect CPaintManagerUI::ClientRect() const {
  const os::Rect rc = os::GetClientRect(m_hWndPaint);
  return CDuiRect(rc.left, rc.top, rc.right, rc.bottom);
}

void CPaintManagerUI::SetWindowAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  if (pstrName == nullptr) return;
  m_windowAttributes[CDuiString(pstrName)] = CDuiString(pstrValue);
}

const wchar_t* CPaintManagerUI::GetWindowAttribute(const wchar_t* pstrName) const {
  const auto it = m_windowAttributes.find(CDuiString(pstrName));
  return it == m_windowAttributes.end() ? nullptr : it->second.GetData();
}

// ---- the control tree ----------------------------------------------------------

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (pControl == m_pRoot) return pControl != nullptr;
  CControlUI* old = m_pRoot;
  m_pRoot = nullptr;
  delete old;
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  if (pControl == nullptr) return false;
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  m_bFirstLayout = true;
  return InitControls(pControl, nullptr);
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (pControl == nullptr) return false;
  pControl->SetManager(this, pParent != nullptr ? pParent : pControl->GetParent(), false);
  RegisterTree(pControl);
  return true;
}

void CPaintManagerUI::RegisterTree(CControlUI* pControl) {
  pControl->FindControl(
      [this](CControlUI* control) -> CControlUI* {
        const CDuiString name = control->GetName();
        if (!name.IsEmpty()) AddUnique(m_names[name], control);
        if (auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"))) {
          if (!option->GetGroup().IsEmpty()) AddOptionGroup(option->GetGroup().GetData(), control);
        }
        return nullptr;
      },
      UIFIND_ALL);
}

void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (pControl == nullptr) return;
  pControl->FindControl(
      [this](CControlUI* control) -> CControlUI* {
        // The index holds a control under its current name only (RenameControl
        // keeps it so), so one lookup finds it however many names there are.
        const auto named = m_names.find(control->GetName());
        if (named != m_names.end() && RemoveItem(named->second, control) && named->second.empty()) {
          m_names.erase(named);
        }
        for (auto it = m_optionGroups.begin(); it != m_optionGroups.end();) {
          RemoveItem(it->second, control);
          it = it->second.empty() ? m_optionGroups.erase(it) : std::next(it);
        }
        KillTimer(control);
        if (m_pFocus == control) m_pFocus = nullptr;
        if (m_pEventHover == control) m_pEventHover = nullptr;
        if (m_pEventClick == control) m_pEventClick = nullptr;
        if (m_pRoot == control) m_pRoot = nullptr;
        return nullptr;
      },
      UIFIND_ALL);
}

class CPaintManagerUI::DispatchScope {
 public:
  explicit DispatchScope(CPaintManagerUI& manager) : m_manager(manager), m_state(manager.m_dispatch) {
    ++m_state->depth;
  }
  ~DispatchScope() {
    if (m_state->managerGone) return;
    if (--m_state->depth == 0) m_manager.FreeReleasedControls();
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  CPaintManagerUI& m_manager;
  const std::shared_ptr<DispatchState> m_state;
};

void CPaintManagerUI::ReleaseControl(CControlUI* pControl) {
  if (pControl == nullptr) return;
  if (m_dispatch->depth == 0) {
    delete pControl;
    return;
  }
  // Out of every index now, so nothing finds it, sends it events or ticks
  // its timers; it keeps this manager, so its own code may still call it.
  ReapObjects(pControl);
  pControl->SetManager(this, nullptr, false);
  m_releasedControls.push_back(pControl);
}

void CPaintManagerUI::FreeReleasedControls() {
  // Freeing runs outside any dispatch, so what it removes in turn goes at once.
  while (!m_releasedControls.empty()) {
    std::vector<CControlUI*> released;
    released.swap(m_releasedControls);
    for (CControlUI* control : released) delete control;
  }
}

void CPaintManagerUI::RenameControl(CControlUI* pControl, const CDuiString& oldName, const CDuiString& newName) {
  const auto it = m_names.find(oldName);
  if (it == m_names.end() || !RemoveItem(it->second, pControl)) return;  // not registered yet
  if (it->second.empty()) m_names.erase(it);
  if (!newName.IsEmpty()) AddUnique(m_names[newName], pControl);
}

CControlUI* CPaintManagerUI::FindControl(const wchar_t* pstrName) const {
  const auto it = m_names.find(CDuiString(pstrName));
  return it == m_names.end() || it->second.empty() ? nullptr : it->second.front();
}

CControlUI* CPaintManagerUI::FindControl(CDuiPoint pt) {
  if (m_pRoot == nullptr) return nullptr;
  if (m_bUpdateNeeded) UpdateLayout();
  return m_pRoot->FindControl(
      [pt](CControlUI* control) { return Contains(control->GetPos(), pt) ? control : nullptr; },
      UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, const wchar_t* pstrName) const {
  if (pParent == nullptr) pParent = m_pRoot;
  if (pParent == nullptr) return nullptr;
  const CDuiString name(pstrName);
  return pParent->FindControl([&name](CControlUI* c) { return c->GetName() == name ? c : nullptr; }, UIFIND_ALL);
}

void CPaintManagerUI::UpdateLayout() {
  if (m_pRoot == nullptr) return;
  CDuiRect client(0, 0, ScaleValue(static_cast<int>(m_szInitWindowSize.cx)),
                  ScaleValue(static_cast<int>(m_szInitWindowSize.cy)));
  if (m_hWndPaint != nullptr && os::IsWindow(m_hWndPaint)) {
    const os::Rect rc = os::GetClientRect(m_hWndPaint);
    if (rc.Width() > 0 && rc.Height() > 0) client = CDuiRect(rc.left, rc.top, rc.right, rc.bottom);
  }
  m_bUpdateNeeded = false;
  m_pRoot->SetPos(client, false);
  Invalidate();
  if (m_bFirstLayout) {
    m_bFirstLayout = false;
    SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
  }
}

void CPaintManagerUI::Invalidate() {
  if (m_pRoot != nullptr) Invalidate(m_pRoot->GetPos());
}

void CPaintManagerUI::Invalidate(const CDuiRect& rcItem) {
  if (rcItem.GetWidth() <= 0 || rcItem.GetHeight() <= 0) return;
  if (m_rcInvalid.GetWidth() <= 0 || m_rcInvalid.GetHeight() <= 0) {
    m_rcInvalid = rcItem;
  } else {
    m_rcInvalid.Join(rcItem);
  }  if (m_hWndPaint != nullptr) GetPresentSurface().RequestPaint(m_hWndPaint);
}

void CPaintManagerUI::Paint(HDC hDC) {
  if (hDC == nullptr || m_pRoot == nullptr) return;
  if (m_bUpdateNeeded) UpdateLayout();
  m_pRoot->DoPaint(hDC, CDuiRect(0, 0, hDC->GetWidth(), hDC->GetHeight()));
  m_rcInvalid.Empty();
}

void CPaintManagerUI::PaintToSurface() {
  if (m_hWndPaint == nullptr) return;
  const os::Rect client = os::GetClientRect(m_hWndPaint);
  const std::shared_ptr<CArgbBitmap> bitmap =
      CRenderEngine::CreateARGB32Bitmap(static_cast<int>(client.Width()), static_cast<int>(client.Height()));
  if (bitmap == nullptr) return;  // an empty (or absurd) client area shows nothing
  if (m_bUpdateNeeded) UpdateLayout();
  // What changed since the last frame; a paint nobody asked for shows it all.
  CDuiRect damage = m_rcInvalid;
  if (damage.GetWidth() <= 0 || damage.GetHeight() <= 0) damage = CDuiRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
  Paint(bitmap.get());
  GetPresentSurface().Present(m_hWndPaint, *bitmap, damage);
}

// ---- focus and events ----------------------------------------------------------

// A child window holding the keyboard (a hosted browser) gives it back when
// this window's own area is pressed, as the desktop's windows take it; a
// press never takes it from another window.
void CPaintManagerUI::TakeFocusFromChild() {
  const HWND focus = os::GetFocus();
  if (focus == nullptr || focus == m_hWndPaint || !os::IsChildWindow(focus)) return;
  for (HWND at = os::GetParent(focus); at != nullptr; at = os::GetParent(at)) {
    if (at == m_hWndPaint) {
      os::SetFocus(m_hWndPaint);
      return;
    }
    if (!os::IsChildWindow(at)) return;
  }
}

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  if (pControl == m_pFocus) return;
  CControlUI* old = m_pFocus;
  m_pFocus = pControl;
  if (old != nullptr) {
    SendEvent(old, UIEVENT_KILLFOCUS, m_ptLastMousePos);
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
  }
  if (pControl != nullptr && pControl == m_pFocus) {
    SendEvent(pControl, UIEVENT_SETFOCUS, m_ptLastMousePos);
    SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SendEvent(CControlUI* pControl, int type, CDuiPoint pt, WPARAM wParam, LPARAM lParam) {
  if (pControl == nullptr) return;
  const DispatchScope dispatch(*this);
  TEventUI event;
  event.Type = type;
  event.pSender = pControl;
  event.ptMouse = pt;
  event.wParam = wParam;
  event.lParam = lParam;
  event.dwTimestamp = static_cast<std::uint32_t>(os::GetClock().NowMs());
  if (type == UIEVENT_KEYDOWN || type == UIEVENT_KEYUP || type == UIEVENT_CHAR) {
    event.chKey = static_cast<wchar_t>(wParam);
  }
  pControl->Event(event);
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  const std::vector<IMessageFilterUI*> filters = m_preMessageFilters;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = result;
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  const std::vector<IMessageFilterUI*> filters = m_messageFilters;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = result;
      return true;
    }
  }
  switch (uMsg) {
    case os::WM_PAINT:
      PaintToSurface();
      lRes = 0;
      return true;
    case os::WM_SIZE:
      NeedUpdate();
      UpdateLayout();
      return false;
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONDBLCLK: {
      TakeFocusFromChild();
      m_ptLastMousePos = PointFromLparam(lParam);
      CControlUI* control = FindControl(m_ptLastMousePos);
      if (control == nullptr || !control->IsEnabled()) return false;
      m_pEventClick = control;
      if ((control->GetControlFlags() & UIFLAG_TABSTOP) != 0) SetFocus(control);
      SendEvent(control, uMsg == os::WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, m_ptLastMousePos,
                wParam, lParam);
      return false;
    }
    case os::WM_LBUTTONUP: {
      m_ptLastMousePos = PointFromLparam(lParam);
      CControlUI* control = m_pEventClick;
      m_pEventClick = nullptr;
      SendEvent(control, UIEVENT_BUTTONUP, m_ptLastMousePos, wParam, lParam);
      return false;
    }
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP: {
      m_ptLastMousePos = PointFromLparam(lParam);
      CControlUI* control = FindControl(m_ptLastMousePos);
      if (control == nullptr || !control->IsEnabled()) return false;
      SendEvent(control, uMsg == os::WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN : UIEVENT_RBUTTONUP, m_ptLastMousePos,
                wParam, lParam);
      return false;
    }
    case os::WM_MOUSEMOVE: {
      m_ptLastMousePos = PointFromLparam(lParam);
      CControlUI* control = FindControl(m_ptLastMousePos);
      if (control != m_pEventHover) {
        CControlUI* left = m_pEventHover;
        m_pEventHover = control;
        SendEvent(left, UIEVENT_MOUSELEAVE, m_ptLastMousePos);
        SendEvent(m_pEventHover, UIEVENT_MOUSEENTER, m_ptLastMousePos);
      }
      SendEvent(m_pEventClick != nullptr ? m_pEventClick : m_pEventHover, UIEVENT_MOUSEMOVE, m_ptLastMousePos,
                wParam, lParam);
      return false;
    }
    case os::WM_SETCURSOR: {
      // Controls that ask for it choose the cursor at the pointer's position.
      if ((lParam & 0xFFFF) != os::HTCLIENT || m_hWndPaint == nullptr) return false;
      const os::Point client = os::ScreenToClient(m_hWndPaint, os::GetCursorPos());
      CControlUI* control = FindControl(CDuiPoint(client.x, client.y));
      if (control == nullptr || (control->GetControlFlags() & UIFLAG_SETCURSOR) == 0) return false;
      SendEvent(control, UIEVENT_SETCURSOR, CDuiPoint(client.x, client.y), wParam, lParam);
      lRes = 1;
      return true;
    }
    case os::WM_MOUSEWHEEL: {
      const os::Point client = m_hWndPaint != nullptr
                                   ? os::ScreenToClient(m_hWndPaint, os::Point{PointFromLparam(lParam).x,
                                                                               PointFromLparam(lParam).y})
                                   : os::Point{PointFromLparam(lParam).x, PointFromLparam(lParam).y};
      CControlUI* control = FindControl(CDuiPoint(client.x, client.y));
      SendEvent(control, UIEVENT_SCROLLWHEEL, CDuiPoint(client.x, client.y), wParam, lParam);
      return false;
    }
    case os::WM_KEYDOWN:
    case os::WM_KEYUP:
    case os::WM_CHAR:
      if (m_pFocus == nullptr) return false;
      SendEvent(m_pFocus,
                uMsg == os::WM_KEYDOWN ? UIEVENT_KEYDOWN : (uMsg == os::WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR),
                m_ptLastMousePos, wParam, lParam);
      return false;
    default:
      return false;
  }
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) { return AddUnique(m_preMessageFilters, pFilter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
  return RemoveItem(m_preMessageFilters, pFilter);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) { return AddUnique(m_messageFilters, pFilter); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) { return RemoveItem(m_messageFilters, pFilter); }

// ---- notifications -------------------------------------------------------------

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl) { return AddUnique(m_notifiers, pControl); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl) { return RemoveItem(m_notifiers, pControl); }

void CPaintManagerUI::SendNotify(TNotifyUI& Msg) {
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = static_cast<std::uint32_t>(os::GetClock().NowMs());
  const DispatchScope dispatch(*this);
  // A notifier may add or remove notifiers while it runs.
  const std::vector<INotifyUI*> notifiers = m_notifiers;
  for (INotifyUI* notifier : notifiers) {
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) notifier->Notify(Msg);
  }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, const wchar_t* pstrMessage, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = pstrMessage;
  msg.pSender = pControl;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

// ---- option groups ---------------------------------------------------------------

bool CPaintManagerUI::AddOptionGroup(const wchar_t* pStrGroupName, CControlUI* pControl) {
  if (pStrGroupName == nullptr || *pStrGroupName == L'\0' || pControl == nullptr) return false;
  return AddUnique(m_optionGroups[CDuiString(pStrGroupName)], pControl);
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(const wchar_t* pStrGroupName) const {
  const auto it = m_optionGroups.find(CDuiString(pStrGroupName));
  return it == m_optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(const wchar_t* pStrGroupName, CControlUI* pControl) {
  const auto it = m_optionGroups.find(CDuiString(pStrGroupName));
  if (it == m_optionGroups.end()) return;
  RemoveItem(it->second, pControl);
  if (it->second.empty()) m_optionGroups.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() { m_optionGroups.clear(); }

// ---- control timers --------------------------------------------------------------

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (pControl == nullptr || m_hWndPaint == nullptr) return false;
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const TimerInfo& t) { return t.control == pControl && t.localId == nTimerID; });
  std::uintptr_t windowId = it != m_timers.end() ? it->windowId : m_nextTimerId++;
  const std::uintptr_t set = os::SetTimer(m_hWndPaint, windowId, uElapse,
                                          [this](HWND, unsigned, std::uintptr_t id, std::uint32_t) { OnTimerTick(id); });
  if (set == 0) return false;
  if (it == m_timers.end()) m_timers.push_back(TimerInfo{pControl, nTimerID, windowId});
  return true;
}

void CPaintManagerUI::OnTimerTick(std::uintptr_t windowId) {
  const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [&](const TimerInfo& t) { return t.windowId == windowId; });
  if (it == m_timers.end()) return;
  SendEvent(it->control, UIEVENT_TIMER, m_ptLastMousePos, it->localId, 0);
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [&](const TimerInfo& t) { return t.control == pControl && t.localId == nTimerID; });
  if (it == m_timers.end()) return false;
  if (m_hWndPaint != nullptr) os::KillTimer(m_hWndPaint, it->windowId);
  m_timers.erase(it);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->control != pControl) {
      ++it;
      continue;
    }
    if (m_hWndPaint != nullptr) os::KillTimer(m_hWndPaint, it->windowId);
    it = m_timers.erase(it);
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  if (m_hWndPaint != nullptr) {
    for (const TimerInfo& timer : m_timers) os::KillTimer(m_hWndPaint, timer.windowId);
  }
  m_timers.clear();
}

// ---- fonts, images, styles, default attributes ---------------------------------

int CPaintManagerUI::AddFont(int id, const wchar_t* pStrFontName, int nSize, bool bBold, bool bUnderline,
                             bool bItalic, bool bShared) {
  TFontInfo font{CDuiString(pStrFontName), nSize, bBold, bUnderline, bItalic};
  if (bShared) {
    os::MutexLock lock(Shared().mutex);
    Shared().fonts[id] = font;
  } else {
    m_fonts[id] = font;
  }
  return id;
}

const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
  const auto it = m_fonts.find(id);
  if (it != m_fonts.end()) return &it->second;
  os::MutexLock lock(Shared().mutex);
  const auto shared = Shared().fonts.find(id);
  return shared == Shared().fonts.end() ? nullptr : &shared->second;
}

void CPaintManagerUI::SetDefaultFont(const wchar_t* pStrFontName, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic) {
  m_defaultFont = TFontInfo{CDuiString(pStrFontName), nSize, bBold, bUnderline, bItalic};
}

const TImageInfo* CPaintManagerUI::GetImage(const wchar_t* bitmap) const {
  const CDuiString name(bitmap);
  const auto it = m_images.find(name);
  if (it != m_images.end()) return &it->second;
  os::MutexLock lock(Shared().mutex);
  const auto shared = Shared().images.find(name);
  return shared == Shared().images.end() ? nullptr : &shared->second;
}

const TImageInfo* CPaintManagerUI::AddImage(const wchar_t* bitmap, std::shared_ptr<CArgbBitmap> hBitmap, int iWidth,
                                            int iHeight, bool bAlpha, bool bShared) {
  if (bitmap == nullptr || *bitmap == L'\0' || !hBitmap) return nullptr;
  TImageInfo info{std::move(hBitmap), iWidth, iHeight, bAlpha, bShared};
  if (bShared) {
    os::MutexLock lock(Shared().mutex);
    TImageInfo& stored = Shared().images[CDuiString(bitmap)];
    stored = std::move(info);
    return &stored;
  }
  TImageInfo& stored = m_images[CDuiString(bitmap)];
  stored = std::move(info);
  Invalidate();
  return &stored;
}

bool CPaintManagerUI::RemoveImage(const wchar_t* bitmap, bool bShared) {
  if (bShared) {
    os::MutexLock lock(Shared().mutex);
    return Shared().images.erase(CDuiString(bitmap)) > 0;
  }
  // A file that could not be read before is tried again on its next use.
  m_undecodableImages.erase(CDuiString(bitmap));
  return m_images.erase(CDuiString(bitmap)) > 0;
}

namespace {

using NamedTexts = std::map<CDuiString, CDuiString>;

// Named texts (default attribute lists, styles) live in the window's own
// map or, when shared, in the process-wide one.
void SetNamedText(NamedTexts& own, NamedTexts SharedState::*shared, bool bShared, const wchar_t* name,
                  const wchar_t* text) {
  if (name == nullptr) return;
  if (bShared) {
    os::MutexLock lock(Shared().mutex);
    (Shared().*shared)[CDuiString(name)] = CDuiString(text);
  } else {
    own[CDuiString(name)] = CDuiString(text);
  }
}

// The window's own text first, then the shared one; null when neither exists.
const wchar_t* FindNamedText(const NamedTexts& own, NamedTexts SharedState::*shared, const wchar_t* name) {
  const auto it = own.find(CDuiString(name));
  if (it != own.end()) return it->second.GetData();
  os::MutexLock lock(Shared().mutex);
  const NamedTexts& texts = Shared().*shared;
  const auto found = texts.find(CDuiString(name));
  return found == texts.end() ? nullptr : found->second.GetData();
}

}  // namespace

void CPaintManagerUI::AddDefaultAttributeList(const wchar_t* pStrControlName, const wchar_t* pStrControlAttrList,
                                              bool bShared) {
  SetNamedText(m_defaultAttributes, &SharedState::defaults, bShared, pStrControlName, pStrControlAttrList);
}

const wchar_t* CPaintManagerUI::GetDefaultAttributeList(const wchar_t* pStrControlName) const {
  return FindNamedText(m_defaultAttributes, &SharedState::defaults, pStrControlName);
}

void CPaintManagerUI::AddStyle(const wchar_t* pName, const wchar_t* pStyle, bool bShared) {
  SetNamedText(m_styles, &SharedState::styles, bShared, pName, pStyle);
}

const wchar_t* CPaintManagerUI::GetStyle(const wchar_t* pName) const {
  return FindNamedText(m_styles, &SharedState::styles, pName);
}
