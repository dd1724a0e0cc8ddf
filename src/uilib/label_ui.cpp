#include "uilib/label_ui.h"

#include <cwchar>
#include <vector>

#include "uilib/draw_info.h"
#include "uilib/paint_manager.h"
#include "uilib/text_engine.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

// "left", "center", "right", "top", "vcenter", "bottom" words of an align
// attribute.
unsigned ApplyAlign(unsigned style, const CDuiString& value, bool vertical) {
  if (vertical) {
    style &= ~(DT_VCENTER_UI | DT_BOTTOM_UI);
    if (value.Find(L"center") >= 0) style |= DT_VCENTER_UI;
    if (value.Find(L"bottom") >= 0) style |= DT_BOTTOM_UI;
    return style;
  }
  style &= ~(DT_CENTER_UI | DT_RIGHT_UI);
  if (value.Find(L"center") >= 0) style |= DT_CENTER_UI;
  if (value.Find(L"right") >= 0) style |= DT_RIGHT_UI;
  return style;
}

}  // namespace

void* CLabelUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Label")) return static_cast<CLabelUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}

void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}

void CLabelUI::SetTextStyle(unsigned uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}

void CLabelUI::SetTextPadding(CDuiRect rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CLabelUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"textcolor")) {
    SetTextColor(ParseColor(v).value_or(0));
  } else if (Is(pstrName, L"disabledtextcolor")) {
    SetDisabledTextColor(ParseColor(v).value_or(0));
  } else if (Is(pstrName, L"font")) {
    SetFont(static_cast<int>(ParseLong(v).value_or(-1)));
  } else if (Is(pstrName, L"align")) {
    SetTextStyle(ApplyAlign(m_uTextStyle, v, false));
  } else if (Is(pstrName, L"valign")) {
    SetTextStyle(ApplyAlign(m_uTextStyle, v, true));
  } else if (Is(pstrName, L"textpadding")) {
    SetTextPadding(ParseRect(v).value_or(CDuiRect()));
  } else if (Is(pstrName, L"showhtml")) {
    SetShowHtml(ParseBool(v));
  } else if (Is(pstrName, L"multiline") || Is(pstrName, L"wordbreak")) {
    SetTextStyle(ParseBool(v) ? (m_uTextStyle | DT_WORDBREAK_UI) & ~DT_SINGLELINE_UI
                              : (m_uTextStyle | DT_SINGLELINE_UI) & ~DT_WORDBREAK_UI);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void* CTextUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Text")) return static_cast<CTextUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

void* CButtonUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Button")) return static_cast<CButtonUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

bool CButtonUI::Activate() {
  if (!CLabelUI::Activate()) return false;
  SendNotify(DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::SetEnabled(bool bEnable) {
  CLabelUI::SetEnabled(bEnable);
  if (!bEnable) m_bHot = m_bPushed = false;
}

void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled() && Contains(m_rcItem, event.ptMouse)) {
        m_bPushed = true;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_BUTTONUP:
      if (m_bPushed) {
        m_bPushed = false;
        Invalidate();
        if (Contains(m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && (event.chKey == L' ' || event.chKey == VK_RETURN_UI)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_bHot = true;
        Invalidate();
      }
      break;
    case UIEVENT_MOUSELEAVE:
      m_bHot = false;
      Invalidate();
      break;
    case UIEVENT_SETCURSOR:
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CButtonUI::SetNormalImage(const wchar_t* pStrImage) {
  m_sNormalImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetHotImage(const wchar_t* pStrImage) {
  m_sHotImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetPushedImage(const wchar_t* pStrImage) {
  m_sPushedImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetFocusedImage(const wchar_t* pStrImage) {
  m_sFocusedImage = pStrImage;
  Invalidate();
}
void CButtonUI::SetDisabledImage(const wchar_t* pStrImage) {
  m_sDisabledImage = pStrImage;
  Invalidate();
}

void CButtonUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"normalimage")) {
    SetNormalImage(v);
  } else if (Is(pstrName, L"hotimage")) {
    SetHotImage(v);
  } else if (Is(pstrName, L"pushedimage")) {
    SetPushedImage(v);
  } else if (Is(pstrName, L"focusedimage")) {
    SetFocusedImage(v);
  } else if (Is(pstrName, L"disabledimage")) {
    SetDisabledImage(v);
  } else if (Is(pstrName, L"hottextcolor")) {
    SetHotTextColor(ParseColor(v).value_or(0));
  } else if (Is(pstrName, L"keyboard")) {
    SetKeyboardEnabled(ParseBool(v));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled() && !m_sDisabledImage.IsEmpty()) {
    image = &m_sDisabledImage;
  } else if (m_bPushed && !m_sPushedImage.IsEmpty()) {
    image = &m_sPushedImage;
  } else if (m_bHot && !m_sHotImage.IsEmpty()) {
    image = &m_sHotImage;
  } else if (IsFocused() && !m_sFocusedImage.IsEmpty()) {
    image = &m_sFocusedImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, image->GetData());
}

COptionUI::~COptionUI() {
  if (m_pManager != nullptr && !m_sGroupName.IsEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName.GetData(), this);
}

void* COptionUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Option")) return static_cast<COptionUI*>(this);
  return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (m_pManager != nullptr && m_pManager != pManager && !m_sGroupName.IsEmpty()) {
    m_pManager->RemoveOptionGroup(m_sGroupName.GetData(), this);
  }
  CButtonUI::SetManager(pManager, pParent, bInit);
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  Selected(m_sGroupName.IsEmpty() ? !m_bSelected : true, true);
  return true;
}

void COptionUI::SetEnabled(bool bEnable) { CButtonUI::SetEnabled(bEnable); }

void COptionUI::SetGroup(const wchar_t* pStrGroupName) {
  const CDuiString group(pStrGroupName);
  if (group == m_sGroupName) return;
  if (m_pManager != nullptr && !m_sGroupName.IsEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName.GetData(), this);
  m_sGroupName = group;
  if (m_pManager != nullptr && !m_sGroupName.IsEmpty()) m_pManager->AddOptionGroup(m_sGroupName.GetData(), this);
  // A group keeps at most one option selected.
  if (m_bSelected) {
    m_bSelected = false;
    Selected(true, false);
  }
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected && m_pManager != nullptr && !m_sGroupName.IsEmpty()) {
    const std::vector<CControlUI*>* group = m_pManager->GetOptionGroup(m_sGroupName.GetData());
    if (group != nullptr) {
      const std::vector<CControlUI*> members = *group;  // a handler must not change it under us
      for (CControlUI* member : members) {
        auto* option = static_cast<COptionUI*>(member->GetInterface(L"Option"));
        if (option != nullptr && option != this) option->Selected(false, false);
      }
    }
  }
  Invalidate();
  if (bTriggerEvent) SendNotify(DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0);
}

void COptionUI::SetSelectedImage(const wchar_t* pStrImage) {
  m_sSelectedImage = pStrImage;
  Invalidate();
}

void COptionUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"group")) {
    SetGroup(v);
  } else if (Is(pstrName, L"selected")) {
    Selected(ParseBool(v), false);
  } else if (Is(pstrName, L"selectedimage")) {
    SetSelectedImage(v);
  } else if (Is(pstrName, L"selectedhotimage")) {
    m_sSelectedHotImage = v;
  } else if (Is(pstrName, L"selectedtextcolor")) {
    SetSelectedTextColor(ParseColor(v).value_or(0));
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    const CDuiString& image = m_bHot && !m_sSelectedHotImage.IsEmpty() ? m_sSelectedHotImage : m_sSelectedImage;
    if (!image.IsEmpty() && DrawImage(hDC, image.GetData())) return;
  }
  CButtonUI::PaintStatusImage(hDC);
}

void* CCheckBoxUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"CheckBox")) return static_cast<CCheckBoxUI*>(this);
  return COptionUI::GetInterface(pstrName);
}

void CLabelUI::PaintText(HDC hDC) {
  const CDuiString text = GetText();
  if (hDC == nullptr || text.IsEmpty()) return;
  const CDuiRect padding = m_rcTextPadding;
  CDuiRect area(m_rcItem.left + Scale(padding.left), m_rcItem.top + Scale(padding.top),
                m_rcItem.right - Scale(padding.right), m_rcItem.bottom - Scale(padding.bottom));
  if (area.GetWidth() <= 0 || area.GetHeight() <= 0) return;
  uilib::GetTextEngine().Draw(*hDC, area, text.str(), uilib::FontOf(m_pManager, m_iFont), PaintTextColor(),
                              m_uTextStyle);
}

DWORD CLabelUI::PaintTextColor() const {
  if (!IsEnabled() && m_dwDisabledTextColor != 0) return m_dwDisabledTextColor;
  return m_dwTextColor != 0 ? m_dwTextColor : 0xFF000000u;
}

DWORD CButtonUI::PaintTextColor() const {
  if (IsEnabled() && m_bHot && m_dwHotTextColor != 0) return m_dwHotTextColor;
  return CLabelUI::PaintTextColor();
}

DWORD COptionUI::PaintTextColor() const {
  if (IsEnabled() && m_bSelected && m_dwSelectedTextColor != 0) return m_dwSelectedTextColor;
  return CButtonUI::PaintTextColor();
}
