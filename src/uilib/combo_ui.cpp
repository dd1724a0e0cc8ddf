#include "uilib/combo_ui.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "os/input.h"
#include "uilib/draw_info.h"
#include "uilib/label_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/text_engine.h"
#include "uilib/window_impl_base.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

IListItemUI* AsListItem(CControlUI* control) {
  return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(L"ListItem")) : nullptr;
}

}  // namespace

// The open drop-down: a row per item of the combo, below it (above it where
// the screen ends), as wide as the combo. A press anywhere on the combo's
// window closes it too (one on the combo itself only closes it): a desktop
// without a window manager moves no keyboard focus on a click.
class CComboWnd final : public WindowImplBase {
 public:
  explicit CComboWnd(CComboUI* combo) : m_combo(combo), m_ownerPresses(this) {}

  bool Open() {
    m_owner = m_combo->GetManager();
    const HWND parent = m_owner->GetPaintWindow();
    if (Create(parent, L"ComboWnd", os::WS_POPUP, os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST, 0, 0, 0, 0) == nullptr) {
      return false;
    }
    m_owner->AddPreMessageFilter(&m_ownerPresses);
    const CDuiRect rc = m_combo->GetPos();
    const os::Point corner =
        os::ClientToScreen(parent, os::Point{static_cast<int>(rc.left), static_cast<int>(rc.bottom)});
    const int rowHeight = m_owner->ScaleValue(kRowHeight);
    const int height = rowHeight * std::min(m_combo->GetCount(), kMostRows) + 2;
    int y = corner.y;
    if (y + height > os::GetScreenHeight()) y = corner.y - static_cast<int>(rc.GetHeight()) - height;
    os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, corner.x, std::max(0, y), static_cast<int>(rc.GetWidth()), height, 0);
    ShowWindow(true, true);
    return true;
  }
  // The combo is going, or closes it: the window closes without it.
  void Forget() {
    m_combo = nullptr;
    LeaveOwner();
    Close();
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"ComboWnd"; }
  CDuiString GetSkinFile() override {
    return L"<Window><VerticalLayout name=\"combo_rows\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
           L"bordercolor=\"#FF999999\" inset=\"1,1,1,1\" vscrollbar=\"true\"/></Window>";
  }
  void InitWindow() override {
    auto* rows = static_cast<CContainerUI*>(m_pm.FindControl(L"combo_rows")->GetInterface(L"Container"));
    for (int i = 0; rows != nullptr && i < m_combo->GetCount(); ++i) {
      auto* row = new CButtonUI;
      row->SetText(m_combo->GetItemAt(i)->GetText().GetData());
      row->SetTag(static_cast<std::uintptr_t>(i));
      row->SetFixedHeight(kRowHeight);
      row->SetTextStyle(DT_VCENTER_UI | DT_SINGLELINE_UI);
      row->SetTextPadding(m_combo->m_rcTextPadding);
      row->SetFont(m_combo->m_iFont);
      row->SetTextColor(m_combo->m_dwTextColor);
      if (!rows->Add(row)) delete row;
    }
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_CLICK && m_combo != nullptr) {
      // The selection closes this window, which forgets the combo meanwhile.
      m_combo->SelectItem(static_cast<int>(msg.pSender->GetTag()), false, true);
      return;
    }
    WindowImplBase::Notify(msg);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
    if (uMsg == os::WM_KILLFOCUS || (uMsg == os::WM_KEYDOWN && wParam == os::VK_ESCAPE)) {
      if (m_combo != nullptr) m_combo->CloseDropDown();
    }
    bHandled = false;
    return 0;
  }
  void OnFinalMessage(HWND hWnd) override {
    if (m_combo != nullptr && m_combo->m_pWindow == this) m_combo->m_pWindow = nullptr;
    LeaveOwner();
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
  }

 private:
  // Presses on the combo's window while the drop-down is open.
  class OwnerPresses final : public IMessageFilterUI {
   public:
    explicit OwnerPresses(CComboWnd* window) : m_window(window) {}
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM lParam, bool& bHandled) override {
      CComboUI* combo = m_window->m_combo;
      if (combo == nullptr) return 0;
      if (uMsg != os::WM_LBUTTONDOWN && uMsg != os::WM_RBUTTONDOWN && uMsg != os::WM_NCLBUTTONDOWN) return 0;
      // A press on the combo would open it again.
      bHandled = uMsg != os::WM_NCLBUTTONDOWN && Contains(combo->GetPos(), PointFromLparam(lParam));
      combo->CloseDropDown();
      return 0;
    }

   private:
    CComboWnd* m_window;
  };

  void LeaveOwner() {
    if (m_owner != nullptr) m_owner->RemovePreMessageFilter(&m_ownerPresses);
    m_owner = nullptr;
  }

  static constexpr int kRowHeight = 28;
  static constexpr int kMostRows = 10;
  CComboUI* m_combo;                  // null once the combo is gone
  CPaintManagerUI* m_owner = nullptr;  // the combo's, while this filters its presses
  OwnerPresses m_ownerPresses;
};

CComboUI::~CComboUI() {
  if (m_pWindow != nullptr) m_pWindow->Forget();
}

void CComboUI::CloseDropDown() {
  m_bDropped = false;
  if (m_pWindow == nullptr) return;
  // The window goes once its message ends: a click on a row is still in it.
  CComboWnd* window = std::exchange(m_pWindow, nullptr);
  window->Forget();
}

void* CComboUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Combo")) return static_cast<CComboUI*>(this);
  if (Is(pstrName, L"IListOwner")) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

CDuiString CComboUI::GetText() const {
  const CControlUI* current = GetItemAt(m_iCurSel);
  return current != nullptr ? current->GetText() : CContainerUI::GetText();
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  CloseDropDown();  // its rows are the items it opened with
  if (IListItemUI* item = AsListItem(pControl)) item->SetOwner(this);
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr) return false;
  if (IListItemUI* item = AsListItem(control)) item->SetOwner(nullptr);
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  CloseDropDown();
  if (iIndex == m_iCurSel) {
    m_iCurSel = -1;
  } else if (iIndex < m_iCurSel) {
    --m_iCurSel;
  }
  Reindex();
  return true;
}

void CComboUI::RemoveAll() {
  CloseDropDown();
  CContainerUI::RemoveAll();
  m_iCurSel = -1;
}

bool CComboUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  CControlUI* current = GetItemAt(m_iCurSel);
  if (!CContainerUI::SetItemIndex(pControl, iIndex)) return false;
  Reindex();
  m_iCurSel = GetItemIndex(current);
  return true;
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  CloseDropDown();
  if (!SelectListItem(*this, *this, m_iCurSel, iIndex, bTriggerEvent)) return false;
  if (bTakeFocus) SetFocus();
  return true;
}

bool CComboUI::Activate() {
  if (!CContainerUI::Activate()) return false;
  SendNotify(DUI_MSGTYPE_PREDROPDOWN);
  m_bDropped = true;
  // Only a combo on a window of its own opens a drop-down window.
  if (m_pWindow == nullptr && GetCount() > 0 && m_pManager != nullptr &&
      os::IsWindow(m_pManager->GetPaintWindow())) {
    auto* window = new CComboWnd(this);
    if (window->Open()) {
      m_pWindow = window;
    } else {
      delete window;
    }
  }
  return true;
}

void CComboUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) Activate();
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_SETCURSOR:
      return;
    default:
      CContainerUI::DoEvent(event);
  }
}

void CComboUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  // The items live in the drop-down, not inside the combo.
  CControlUI::SetPos(rc, bNeedInvalidate);
}

void CComboUI::DoPaint(HDC hDC, const CDuiRect& rcPaint) { CControlUI::DoPaint(hDC, rcPaint); }

void CComboUI::PaintText(HDC hDC) {
  const CDuiString text = GetText();
  if (hDC == nullptr || text.IsEmpty()) return;
  const CDuiRect area(m_rcItem.left + Scale(m_rcTextPadding.left), m_rcItem.top + Scale(m_rcTextPadding.top),
                      m_rcItem.right - Scale(m_rcTextPadding.right), m_rcItem.bottom - Scale(m_rcTextPadding.bottom));
  if (area.GetWidth() <= 0 || area.GetHeight() <= 0) return;
  uilib::GetTextEngine().Draw(*hDC, area, text.str(), uilib::FontOf(m_pManager, m_iFont), m_dwTextColor,
                              DT_VCENTER_UI | DT_SINGLELINE_UI);
}

CControlUI* CComboUI::FindControl(const FindControlProc& proc, unsigned uFlags) {
  // A point on the combo is the combo: its items are not on the window.
  if ((uFlags & UIFIND_HITTEST) != 0) return CControlUI::FindControl(proc, uFlags);
  return CContainerUI::FindControl(proc, uFlags);
}

void CComboUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  if (Is(pstrName, L"selectedid")) {
    SelectItem(static_cast<int>(ParseLong(pstrValue).value_or(-1)), false, false);
    return;
  }
  if (Is(pstrName, L"textpadding")) {
    m_rcTextPadding = ParseRect(pstrValue).value_or(CDuiRect());
    return;
  }
  if (Is(pstrName, L"textcolor")) {
    if (const auto color = ParseColor(pstrValue)) m_dwTextColor = *color;
    return;
  }
  if (Is(pstrName, L"font")) {
    m_iFont = static_cast<int>(ParseLong(pstrValue).value_or(-1));
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CComboUI::Reindex() {
  for (int i = 0; i < GetCount(); ++i) {
    if (IListItemUI* item = AsListItem(GetItemAt(i))) item->SetIndex(i);
  }
}
