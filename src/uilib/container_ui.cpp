#include "uilib/container_ui.h"

#include <algorithm>
#include <cwchar>

#include "uilib/draw_info.h"
#include "uilib/paint_manager.h"

namespace {

long Clamp(long value, long low, long high) { return std::max(low, std::min(value, std::max(low, high))); }

// Splits `space` between the flexible items: equal shares, the last one
// taking what integer division leaves.
long ShareOf(long space, int flexibleCount, int flexibleIndex) {
  if (flexibleCount <= 0 || space <= 0) return 0;
  const long share = space / flexibleCount;
  return flexibleIndex == flexibleCount - 1 ? space - share * (flexibleCount - 1) : share;
}

}  // namespace

CContainerUI::~CContainerUI() { RemoveAll(); }

void* CContainerUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
  if (pstrName != nullptr && std::wcscmp(pstrName, L"Container") == 0) return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

// The base operations index m_items directly: derived containers (the
// list with its header) map their own indexes onto these.
CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<std::size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  const auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  const auto found = std::find(m_items.begin(), m_items.end(), pControl);
  const int from = found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
  if (from < 0 || iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + iIndex, pControl);
  NeedUpdate();
  return true;
}

bool CContainerUI::Add(CControlUI* pControl) { return AddAt(pControl, static_cast<int>(m_items.size())); }

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == nullptr || iIndex < 0 || iIndex > static_cast<int>(m_items.size())) return false;
  m_items.insert(m_items.begin() + iIndex, pControl);
  pControl->SetManager(m_pManager, this, m_pManager != nullptr);
  pControl->SetInternVisible(IsVisible());
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const auto found = std::find(m_items.begin(), m_items.end(), pControl);
  if (found == m_items.end()) return false;
  return RemoveAt(static_cast<int>(found - m_items.begin()), bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* control = CContainerUI::GetItemAt(iIndex);
  if (control == nullptr) return false;
  m_items.erase(m_items.begin() + iIndex);
  if (m_bAutoDestroy && !bDoNotDestroy) {
    if (m_pManager != nullptr) {
      m_pManager->ReleaseControl(control);  // freed after a dispatch that may still use it
    } else {
      delete control;
    }
  } else {
    // A control kept by its caller leaves this window's indexes.
    if (m_pManager != nullptr) m_pManager->ReapObjects(control);
    control->SetManager(nullptr, nullptr, false);
  }
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  while (!m_items.empty()) CContainerUI::RemoveAt(static_cast<int>(m_items.size()) - 1);
}

void CContainerUI::SetInset(CDuiRect rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) { CControlUI::SetEnabled(bEnable); }

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* item : m_items) item->SetManager(pManager, this, false);
  CControlUI::SetManager(pManager, pParent, bInit);
}

CDuiRect CContainerUI::InnerRect(const CDuiRect& rc) const {
  const int border = Scale(m_nBorderSize);
  CDuiRect inner(rc.left + border + Scale(static_cast<int>(m_rcInset.left)),
                 rc.top + border + Scale(static_cast<int>(m_rcInset.top)),
                 rc.right - border - Scale(static_cast<int>(m_rcInset.right)),
                 rc.bottom - border - Scale(static_cast<int>(m_rcInset.bottom)));
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  return inner;
}

void CContainerUI::SetFloatPos(CControlUI* pControl, const CDuiRect& rc) {
  const CDuiSize xy = pControl->GetFixedXY();
  const long left = rc.left + xy.cx;
  const long top = rc.top + xy.cy;
  const long width = pControl->GetFixedWidth();
  const long height = pControl->GetFixedHeight();
  pControl->SetPos(CDuiRect(left, top, width > 0 ? left + width : rc.right, height > 0 ? top + height : rc.bottom),
                   false);
}

std::vector<CControlUI*> CContainerUI::LaidOutItems() const {
  std::vector<CControlUI*> items;
  for (CControlUI* item : m_items) {
    if (item->IsOwnVisible() && !item->IsFloat()) items.push_back(item);
  }
  return items;
}

void CContainerUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const CDuiRect inner = InnerRect(m_rcItem);
  for (CControlUI* item : m_items) {
    if (!item->IsOwnVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(item, m_rcItem);
      continue;
    }
    const CDuiRect pad = item->GetPadding();
    CDuiRect place(inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom);
    const CDuiSize size = item->EstimateSize(CDuiSize(place.GetWidth(), place.GetHeight()));
    if (size.cx > 0) place.right = place.left + size.cx;
    if (size.cy > 0) place.bottom = place.top + size.cy;
    item->SetPos(place, false);
  }
}

void CContainerUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const CDuiString name(pstrName);
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (name == L"inset") {
    SetInset(ParseRect(v).value_or(CDuiRect()));
  } else if (name == L"childpadding") {
    SetChildPadding(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"autodestroy") {
    SetAutoDestroy(ParseBool(v));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

CControlUI* CContainerUI::FindControl(const FindControlProc& proc, unsigned uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  const bool hitTest = (uFlags & UIFIND_HITTEST) != 0;
  if ((uFlags & UIFIND_ME_FIRST) != 0 && (!hitTest || m_bMouseEnabled)) {
    if (CControlUI* found = proc(this)) return found;
  }
  auto visit = [&](CControlUI* item) { return item->FindControl(proc, uFlags); };
  // Float children lie over the laid-out ones, later children over earlier.
  if ((uFlags & UIFIND_TOP_FIRST) != 0) {
    for (int pass = 0; pass < 2; ++pass) {
      for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if ((*it)->IsFloat() != (pass == 0)) continue;
        if (CControlUI* found = visit(*it)) return found;
      }
    }
  } else {
    for (CControlUI* item : m_items) {
      if (CControlUI* found = visit(item)) return found;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) == 0 && (!hitTest || m_bMouseEnabled)) return proc(this);
  return nullptr;
}

void CContainerUI::DoPaint(HDC hDC, const CDuiRect& rcPaint) {
  if (hDC == nullptr || !IsVisible()) return;
  CControlUI::DoPaint(hDC, rcPaint);
  for (int pass = 0; pass < 2; ++pass) {
    for (CControlUI* item : m_items) {
      if (item->IsFloat() == (pass == 1)) item->DoPaint(hDC, rcPaint);
    }
  }
}

CControlUI* CContainerUI::FindSubControl(const wchar_t* pstrSubControlName) {
  const CDuiString name(pstrSubControlName);
  return FindControl([&name](CControlUI* c) { return c->GetName() == name ? c : nullptr; }, UIFIND_ALL);
}

void CContainerUI::LayOutInLine(const CDuiRect& rc, bool bNeedInvalidate, bool vertical) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const CDuiRect inner = InnerRect(m_rcItem);
  const CDuiSize available(inner.GetWidth(), inner.GetHeight());
  // Lengths along the line (main) and across it (cross).
  const auto main = [vertical](const CDuiSize& size) { return vertical ? size.cy : size.cx; };
  const auto padBefore = [vertical](const CDuiRect& pad) { return vertical ? pad.top : pad.left; };
  const auto padAfter = [vertical](const CDuiRect& pad) { return vertical ? pad.bottom : pad.right; };
  const std::vector<CControlUI*> items = LaidOutItems();

  // Items with a fixed length take it; the others share what is left.
  long fixedTotal = 0;
  int flexible = 0;
  for (CControlUI* item : items) {
    const CDuiRect pad = item->GetPadding();
    const long length = main(item->EstimateSize(available));
    fixedTotal += padBefore(pad) + padAfter(pad) + (length > 0 ? length : 0);
    if (length <= 0) ++flexible;
  }
  if (!items.empty()) fixedTotal += Scale(m_iChildPadding) * static_cast<long>(items.size() - 1);
  const long space = main(available) - fixedTotal;

  long position = vertical ? inner.top : inner.left;
  int flexIndex = 0;
  for (CControlUI* item : items) {
    const CDuiRect pad = item->GetPadding();
    const CDuiSize size = item->EstimateSize(available);
    long width = size.cx > 0 ? size.cx : inner.GetWidth() - pad.left - pad.right;
    long height = size.cy > 0 ? size.cy : inner.GetHeight() - pad.top - pad.bottom;
    if (main(size) <= 0) (vertical ? height : width) = ShareOf(space, flexible, flexIndex++);
    width = Clamp(width, item->GetMinWidth(), item->GetMaxWidth());
    height = Clamp(height, item->GetMinHeight(), item->GetMaxHeight());
    position += padBefore(pad);
    const long x = vertical ? inner.left + pad.left : position;
    const long y = vertical ? position : inner.top + pad.top;
    item->SetPos(CDuiRect(x, y, x + width, y + height), false);
    position += (vertical ? height : width) + padAfter(pad) + Scale(m_iChildPadding);
  }
  for (CControlUI* item : m_items) {
    if (item->IsOwnVisible() && item->IsFloat()) SetFloatPos(item, m_rcItem);
  }
}

void* CVerticalLayoutUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"VerticalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(CDuiRect rc, bool bNeedInvalidate) { LayOutInLine(rc, bNeedInvalidate, true); }

void* CHorizontalLayoutUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"HorizontalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(CDuiRect rc, bool bNeedInvalidate) { LayOutInLine(rc, bNeedInvalidate, false); }

void* CTabLayoutUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"TabLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel < 0) {
    m_iCurSel = 0;
  } else if (iIndex <= m_iCurSel) {
    ++m_iCurSel;
  }
  ShowOnly(m_iCurSel);
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  if (index < 0) return false;
  const bool ok = CContainerUI::RemoveAt(index, bDoNotDestroy);
  if (GetCount() == 0) {
    m_iCurSel = -1;
  } else if (index < m_iCurSel || m_iCurSel >= GetCount()) {
    m_iCurSel = std::max(0, m_iCurSel - 1);
  }
  if (m_iCurSel >= 0) ShowOnly(m_iCurSel);
  return ok;
}

void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  m_iCurSel = -1;
}

bool CTabLayoutUI::SelectItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  const int old = m_iCurSel;
  m_iCurSel = iIndex;
  ShowOnly(iIndex);
  NeedUpdate();
  SendNotify(DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(iIndex), old);
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl) { return SelectItem(GetItemIndex(pControl)); }

void CTabLayoutUI::ShowOnly(int iIndex) {
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
}

void CTabLayoutUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const CDuiRect inner = InnerRect(m_rcItem);
  CControlUI* page = GetItemAt(m_iCurSel);
  if (page == nullptr) return;
  const CDuiRect pad = page->GetPadding();
  page->SetPos(CDuiRect(inner.left + pad.left, inner.top + pad.top, inner.right - pad.right,
                        inner.bottom - pad.bottom),
               false);
}

void CTabLayoutUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"selectedid") == 0) {
    const long index = ParseLong(pstrValue).value_or(0);
    // Before the pages exist the choice waits for them.
    if (!SelectItem(static_cast<int>(index))) AddCustomAttribute(pstrName, pstrValue);
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}
