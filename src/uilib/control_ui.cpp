#include "uilib/control_ui.h"

#include <cwchar>
#include <string>

#include "uilib/draw_info.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace {

// A text of the form "%[id]" names a language text.
bool IsTextIdForm(const CDuiString& text) {
  return text.GetLength() > 3 && text.Left(2) == L"%[" && text.Right(1) == L"]";
}

// Reads one name="value" pair of an attribute list; false at the end or on
// a malformed list.
bool NextAttribute(const wchar_t*& p, std::wstring& name, std::wstring& value) {
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') ++p;
  if (*p == L'\0') return false;
  name.clear();
  value.clear();
  while (*p != L'\0' && *p != L'=' && *p != L' ') name.push_back(*p++);
  while (*p == L' ') ++p;
  if (*p++ != L'=') return false;
  while (*p == L' ') ++p;
  const wchar_t quote = *p;
  if (quote != L'"' && quote != L'\'') return false;
  ++p;
  while (*p != L'\0' && *p != quote) value.push_back(*p++);
  if (*p != quote) return false;
  ++p;
  return !name.empty();
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

void CControlUI::SetName(const wchar_t* pstrName) {
  const CDuiString old = m_sName;
  m_sName = pstrName;
  if (m_pManager != nullptr && old != m_sName) m_pManager->RenameControl(this, old, m_sName);
}

void* CControlUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"Control") == 0) return this;
  return nullptr;
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  m_pManager = pManager;
  m_pParent = pParent;
  if (bInit && m_pManager != nullptr) m_pManager->InitControls(this, pParent);
}

CDuiString CControlUI::GetText() const {
  if (!m_bResourceText) return m_sText;
  const std::optional<CDuiString> text = CResourceManager::GetInstance()->FindText(m_sText.GetData(), GetClass());
  return text ? *text : m_sText;
}

void CControlUI::SetText(const wchar_t* pstrText) {
  CDuiString text(pstrText);
  if (IsTextIdForm(text)) {
    text = text.Mid(2, text.GetLength() - 3);
    m_bResourceText = true;
  }
  if (text == m_sText) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetResourceText(bool bResource) {
  if (m_bResourceText == bResource) return;
  m_bResourceText = bResource;
  Invalidate();
}

CDuiString CControlUI::GetToolTip() const {
  if (!IsTextIdForm(m_sToolTip)) return m_sToolTip;
  const CDuiString id = m_sToolTip.Mid(2, m_sToolTip.GetLength() - 3);
  const std::optional<CDuiString> text = CResourceManager::GetInstance()->FindText(id.GetData(), GetClass());
  return text ? *text : id;
}

void CControlUI::SetToolTip(const wchar_t* pstrText) { m_sToolTip = pstrText; }

void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  const bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  if (m_bFocused && !bVisible) m_bFocused = false;
  if (wasVisible != IsVisible()) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}

void CControlUI::SetFocus() {
  if (m_pManager != nullptr) {
    m_pManager->SetFocus(this);
  } else {
    m_bFocused = true;
  }
}

void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}

void CControlUI::SetBkColor(DWORD dwBackColor) {
  if (m_dwBackColor == dwBackColor) return;
  m_dwBackColor = dwBackColor;
  Invalidate();
}

void CControlUI::SetBkImage(const wchar_t* pStrImage) {
  const CDuiString image(pStrImage);
  if (m_sBkImage == image) return;
  m_sBkImage = image;
  Invalidate();
}

void CControlUI::SetBorderColor(DWORD dwBorderColor) {
  m_dwBorderColor = dwBorderColor;
  Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD dwBorderColor) {
  m_dwFocusBorderColor = dwBorderColor;
  Invalidate();
}

void CControlUI::SetBorderSize(int nSize) {
  m_nBorderSize = nSize < 0 ? 0 : nSize;
  Invalidate();
}

void CControlUI::SetBorderRound(CDuiSize cxyRound) {
  m_cxyBorderRound = cxyRound;
  Invalidate();
}

void CControlUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  rc.Normalize();
  if (bNeedInvalidate) Invalidate();
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (bNeedInvalidate) Invalidate();
}

void CControlUI::SetPadding(CDuiRect rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}

int CControlUI::Scale(int value) const { return m_pManager != nullptr ? m_pManager->ScaleValue(value) : value; }

CDuiSize CControlUI::GetFixedXY() const {
  return CDuiSize(Scale(static_cast<int>(m_cXY.cx)), Scale(static_cast<int>(m_cXY.cy)));
}

void CControlUI::SetFixedXY(CDuiSize szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const { return Scale(static_cast<int>(m_cxyFixed.cx)); }

void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const { return Scale(static_cast<int>(m_cxyFixed.cy)); }

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

int CControlUI::GetMinWidth() const { return Scale(static_cast<int>(m_cxyMin.cx)); }
void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return Scale(static_cast<int>(m_cxyMax.cx)); }
void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return Scale(static_cast<int>(m_cxyMin.cy)); }
void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return Scale(static_cast<int>(m_cxyMax.cy)); }
void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

CDuiSize CControlUI::EstimateSize(CDuiSize) { return CDuiSize(GetFixedWidth(), GetFixedHeight()); }

void CControlUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const CDuiString name(pstrName);
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (name == L"pos") {
    const CDuiRect rc = ParseRect(v).value_or(CDuiRect());
    SetFixedXY(CDuiSize(rc.left, rc.top));
    SetFixedWidth(static_cast<int>(rc.right - rc.left));
    SetFixedHeight(static_cast<int>(rc.bottom - rc.top));
  } else if (name == L"padding") {
    SetPadding(ParseRect(v).value_or(CDuiRect()));
  } else if (name == L"bkcolor" || name == L"bkcolor1") {
    SetBkColor(ParseColor(v).value_or(0));
  } else if (name == L"bordercolor") {
    SetBorderColor(ParseColor(v).value_or(0));
  } else if (name == L"focusbordercolor") {
    SetFocusBorderColor(ParseColor(v).value_or(0));
  } else if (name == L"bordersize") {
    SetBorderSize(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"borderround") {
    SetBorderRound(ParseSize(v).value_or(CDuiSize()));
  } else if (name == L"bkimage") {
    SetBkImage(v);
  } else if (name == L"width") {
    SetFixedWidth(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"height") {
    SetFixedHeight(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"minwidth") {
    SetMinWidth(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"minheight") {
    SetMinHeight(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"maxwidth") {
    SetMaxWidth(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"maxheight") {
    SetMaxHeight(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (name == L"name") {
    SetName(v);
  } else if (name == L"text") {
    SetText(v);
  } else if (name == L"resourcetext") {
    SetResourceText(ParseBool(v));
  } else if (name == L"tooltip") {
    SetToolTip(v);
  } else if (name == L"userdata") {
    SetUserData(v);
  } else if (name == L"tag") {
    SetTag(static_cast<std::uintptr_t>(ParseLong(v).value_or(0)));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(v));
  } else if (name == L"mouse") {
    SetMouseEnabled(ParseBool(v));
  } else if (name == L"visible") {
    SetVisible(ParseBool(v));
  } else if (name == L"float") {
    SetFloat(ParseBool(v));
  } else if (name == L"style") {
    const wchar_t* style = m_pManager != nullptr ? m_pManager->GetStyle(v) : nullptr;
    if (style != nullptr) ApplyAttributeList(style);
  } else {
    AddCustomAttribute(pstrName, v);
  }
}

CControlUI* CControlUI::ApplyAttributeList(const wchar_t* pstrList) {
  if (pstrList == nullptr) return this;
  const wchar_t* p = pstrList;
  std::wstring name;
  std::wstring value;
  while (NextAttribute(p, name, value)) SetAttribute(name.c_str(), value.c_str());
  return this;
}

void CControlUI::AddCustomAttribute(const wchar_t* pstrName, const wchar_t* pstrAttr) {
  if (pstrName == nullptr || *pstrName == L'\0') return;
  m_customAttributes[CDuiString(pstrName)] = CDuiString(pstrAttr);
}

const wchar_t* CControlUI::GetCustomAttribute(const wchar_t* pstrName) const {
  const auto it = m_customAttributes.find(CDuiString(pstrName));
  return it == m_customAttributes.end() ? nullptr : it->second.GetData();
}

CControlUI* CControlUI::FindControl(const FindControlProc& proc, unsigned uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) != 0 && !m_bMouseEnabled) return nullptr;
  return proc(this);
}

void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      break;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      break;
    case UIEVENT_MOUSEENTER:
      SendNotify(DUI_MSGTYPE_MOUSEENTER);
      break;
    case UIEVENT_MOUSELEAVE:
      SendNotify(DUI_MSGTYPE_MOUSELEAVE);
      break;
    case UIEVENT_TIMER:
      SendNotify(DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      break;
    default:
      if (m_pParent != nullptr) m_pParent->DoEvent(event);
      break;
  }
}

void CControlUI::Invalidate() {
  if (m_pManager != nullptr && IsVisible()) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  if (m_pParent != nullptr) {
    m_pParent->NeedUpdate();
  } else {
    NeedUpdate();
  }
}

void CControlUI::SendNotify(const wchar_t* pstrType, WPARAM wParam, LPARAM lParam) {
  if (m_pManager != nullptr) m_pManager->SendNotify(this, pstrType, wParam, lParam);
}

void CControlUI::DoPaint(HDC hDC, const CDuiRect& rcPaint) {
  if (hDC == nullptr || !IsVisible()) return;
  const bool overlaps = rcPaint.left < m_rcItem.right && m_rcItem.left < rcPaint.right &&
                        rcPaint.top < m_rcItem.bottom && m_rcItem.top < rcPaint.bottom;
  if (!overlaps) return;
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor != 0) CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (!m_sBkImage.IsEmpty()) DrawImage(hDC, m_sBkImage.GetData());
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
  const DWORD color = m_bFocused && m_dwFocusBorderColor != 0 ? m_dwFocusBorderColor : m_dwBorderColor;
  if (m_nBorderSize > 0 && color != 0) CRenderEngine::DrawRect(hDC, m_rcItem, Scale(m_nBorderSize), color);
}

bool CControlUI::DrawImage(HDC hDC, const wchar_t* pStrImage, const wchar_t* pStrModify) {
  if (hDC == nullptr || m_pManager == nullptr || pStrImage == nullptr) return false;
  CDuiString text(pStrImage);
  if (pStrModify != nullptr && *pStrModify != L'\0') {
    if (text.Find(L'\'') < 0) text = CDuiString(L"file='") + text + L"'";
    text += L" ";
    text += pStrModify;
  }
  const TDrawInfo info = ParseDrawInfo(text);
  if (info.IsEmpty()) return false;
  const TImageInfo* image = m_pManager->GetImageEx(info.sImageName.GetData());
  if (image == nullptr || !image->bitmap) return false;
  CDuiRect dest = m_rcItem;
  if (!info.rcDest.IsNull()) {
    dest = CDuiRect(m_rcItem.left + Scale(static_cast<int>(info.rcDest.left)),
                    m_rcItem.top + Scale(static_cast<int>(info.rcDest.top)),
                    m_rcItem.left + Scale(static_cast<int>(info.rcDest.right)),
                    m_rcItem.top + Scale(static_cast<int>(info.rcDest.bottom)));
  }
  if (!info.rcCorner.IsNull() || info.bHole) {
    const CDuiRect destCorner(Scale(static_cast<int>(info.rcCorner.left)), Scale(static_cast<int>(info.rcCorner.top)),
                              Scale(static_cast<int>(info.rcCorner.right)),
                              Scale(static_cast<int>(info.rcCorner.bottom)));
    return CRenderEngine::DrawNineGrid(hDC, *image->bitmap, dest, info.rcSource, info.rcCorner, destCorner,
                                       info.bHole, info.uFade);
  }
  return CRenderEngine::DrawBitmap(hDC, *image->bitmap, dest, info.rcSource, info.uFade);
}
