#include "uilib/list_ui.h"

#include <cwchar>

#include "uilib/draw_info.h"
#include "uilib/paint_manager.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

IListItemUI* AsListItem(CControlUI* control) {
  return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(L"ListItem")) : nullptr;
}

// The press on an item: "itemclick", then selection in the owner.
bool HandleItemPress(CControlUI& item, IListItemUI& listItem, TEventUI& event) {
  if (event.Type != UIEVENT_BUTTONDOWN && event.Type != UIEVENT_RBUTTONDOWN) return false;
  if (!item.IsEnabled()) return true;
  item.SendNotify(DUI_MSGTYPE_ITEMCLICK);
  if (listItem.GetOwner() != nullptr) listItem.GetOwner()->SelectItem(listItem.GetIndex(), true, true);
  return true;
}

}  // namespace

bool SelectListItem(CContainerUI& items, CControlUI& sender, int& curSel, int iIndex, bool bTriggerEvent) {
  if (iIndex < -1 || iIndex >= items.GetCount()) return false;
  if (iIndex == curSel) return true;
  const int old = curSel;
  if (IListItemUI* previous = AsListItem(items.GetItemAt(old))) previous->SetSelectedState(false);
  curSel = iIndex;
  if (IListItemUI* current = AsListItem(items.GetItemAt(iIndex))) current->SetSelectedState(true);
  sender.Invalidate();
  if (bTriggerEvent) sender.SendNotify(DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(iIndex), old);
  return true;
}

void* CListElementUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListItem")) return static_cast<IListItemUI*>(this);
  if (Is(pstrName, L"ListElement")) return static_cast<CListElementUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CListElementUI::SetSelectedState(bool bSelected) {
  m_bSelected = bSelected;
  Invalidate();
}

bool CListElementUI::Select(bool bSelect, bool bTriggerEvent) {
  if (m_pOwner == nullptr) {
    SetSelectedState(bSelect);
    return true;
  }
  if (!bSelect) return m_bSelected ? m_pOwner->SelectItem(-1, false, bTriggerEvent) : true;
  return m_pOwner->SelectItem(m_iIndex, false, bTriggerEvent);
}

void CListElementUI::DoEvent(TEventUI& event) {
  if (HandleItemPress(*this, *this, event)) return;
  CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  if (Is(pstrName, L"selected")) {
    if (ParseBool(pstrValue)) Select(true, false);
    return;
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

void* CListLabelElementUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListLabelElement")) return static_cast<CListLabelElementUI*>(this);
  return CListElementUI::GetInterface(pstrName);
}

void* CListTextElementUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListTextElement")) return static_cast<CListTextElementUI*>(this);
  return CListLabelElementUI::GetInterface(pstrName);
}

CDuiString CListTextElementUI::GetText(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_columns.size())) return CDuiString();
  return m_columns[static_cast<std::size_t>(iIndex)];
}

void CListTextElementUI::SetText(int iIndex, const wchar_t* pstrText) {
  // Columns are few; a huge index from bad input is refused.
  constexpr int kMaxColumns = 256;
  if (iIndex < 0 || iIndex >= kMaxColumns) return;
  if (iIndex >= static_cast<int>(m_columns.size())) m_columns.resize(static_cast<std::size_t>(iIndex) + 1);
  m_columns[static_cast<std::size_t>(iIndex)] = pstrText;
  if (iIndex == 0) m_sText = pstrText;
  Invalidate();
}

void CListTextElementUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}

void* CListContainerElementUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListItem")) return static_cast<IListItemUI*>(this);
  if (Is(pstrName, L"ListContainerElement")) return static_cast<CListContainerElementUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CListContainerElementUI::SetSelectedState(bool bSelected) {
  m_bSelected = bSelected;
  Invalidate();
}

bool CListContainerElementUI::Select(bool bSelect, bool bTriggerEvent) {
  if (m_pOwner == nullptr) {
    SetSelectedState(bSelect);
    return true;
  }
  if (!bSelect) return m_bSelected ? m_pOwner->SelectItem(-1, false, bTriggerEvent) : true;
  return m_pOwner->SelectItem(m_iIndex, false, bTriggerEvent);
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (HandleItemPress(*this, *this, event)) return;
  CHorizontalLayoutUI::DoEvent(event);
}

void* CListHeaderUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListHeader")) return static_cast<CListHeaderUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void* CListHeaderItemUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"ListHeaderItem")) return static_cast<CListHeaderItemUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

void* CListUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"List")) return static_cast<CListUI*>(this);
  if (Is(pstrName, L"IListOwner")) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

CControlUI* CListUI::GetItemAt(int iIndex) const {
  if (iIndex < 0) return nullptr;
  return CVerticalLayoutUI::GetItemAt(iIndex + Offset());
}

int CListUI::GetItemIndex(CControlUI* pControl) const {
  if (pControl == nullptr || pControl == m_pHeader) return -1;
  const int index = CVerticalLayoutUI::GetItemIndex(pControl);
  return index < 0 ? -1 : index - Offset();
}

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  if (pControl == m_pHeader || iIndex < 0) return false;
  if (!CVerticalLayoutUI::SetItemIndex(pControl, iIndex + Offset())) return false;
  Reindex();
  return true;
}

int CListUI::GetCount() const { return CVerticalLayoutUI::GetCount() - Offset(); }

bool CListUI::Add(CControlUI* pControl) {
  if (pControl == nullptr) return false;
  if (auto* header = static_cast<CListHeaderUI*>(pControl->GetInterface(L"ListHeader"))) {
    if (m_pHeader != nullptr) CVerticalLayoutUI::RemoveAt(0);
    m_pHeader = nullptr;
    if (!CVerticalLayoutUI::AddAt(pControl, 0)) return false;
    m_pHeader = header;
    return true;
  }
  return AddAt(pControl, GetCount());
}

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == nullptr || iIndex < 0 || iIndex > GetCount()) return false;
  if (pControl->GetInterface(L"ListHeader") != nullptr) return Add(pControl);
  if (!CVerticalLayoutUI::AddAt(pControl, iIndex + Offset())) return false;
  if (IListItemUI* item = AsListItem(pControl)) item->SetOwner(this);
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (pControl != nullptr && pControl == m_pHeader) {
    m_pHeader = nullptr;
    return CVerticalLayoutUI::RemoveAt(0, bDoNotDestroy);
  }
  const int index = GetItemIndex(pControl);
  return index >= 0 && RemoveAt(index, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr) return false;
  if (IListItemUI* item = AsListItem(control)) item->SetOwner(nullptr);
  if (!CVerticalLayoutUI::RemoveAt(iIndex + Offset(), bDoNotDestroy)) return false;
  if (iIndex == m_iCurSel) {
    m_iCurSel = -1;
  } else if (iIndex < m_iCurSel) {
    --m_iCurSel;
  }
  Reindex();
  return true;
}

void CListUI::RemoveAll() {
  while (GetCount() > 0) RemoveAt(GetCount() - 1);
  m_iCurSel = -1;
}

bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (!SelectListItem(*this, *this, m_iCurSel, iIndex, bTriggerEvent)) return false;
  if (bTakeFocus && m_pManager != nullptr) SetFocus();
  return true;
}

void CListUI::Reindex() {
  for (int i = 0; i < GetCount(); ++i) {
    if (IListItemUI* item = AsListItem(GetItemAt(i))) item->SetIndex(i);
  }
}
