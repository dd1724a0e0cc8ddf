#include "uilib/combo_ui.h"

#include <cwchar>

#include "uilib/draw_info.h"
#include "uilib/label_ui.h"
#include "uilib/text_engine.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

IListItemUI* AsListItem(CControlUI* control) {
  return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(L"ListItem")) : nullptr;
}

}  // namespace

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
  if (iIndex == m_iCurSel) {
    m_iCurSel = -1;
  } else if (iIndex < m_iCurSel) {
    --m_iCurSel;
  }
  Reindex();
  return true;
}

void CComboUI::RemoveAll() {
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
  m_bDropped = false;
  if (!SelectListItem(*this, *this, m_iCurSel, iIndex, bTriggerEvent)) return false;
  if (bTakeFocus) SetFocus();
  return true;
}

bool CComboUI::Activate() {
  if (!CContainerUI::Activate()) return false;
  SendNotify(DUI_MSGTYPE_PREDROPDOWN);
  m_bDropped = true;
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
