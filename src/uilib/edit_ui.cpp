#include "uilib/edit_ui.h"

#include <cwchar>

#include "uilib/draw_info.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

}  // namespace

CEditUI::CEditUI() { m_uTextStyle = DT_VCENTER_UI | DT_SINGLELINE_UI; }

void* CEditUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Edit")) return static_cast<CEditUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

unsigned CEditUI::GetControlFlags() const {
  return IsEnabled() ? UIFLAG_SETCURSOR | UIFLAG_TABSTOP | (m_bWantReturn ? UIFLAG_WANTRETURN : 0) : 0;
}

void CEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  Invalidate();
}

void CEditUI::SetPasswordMode(bool bPasswordMode) {
  m_bPasswordMode = bPasswordMode;
  Invalidate();
}

CDuiString CEditUI::GetDisplayText() const {
  const CDuiString text = GetText();
  if (!m_bPasswordMode) return text;
  return CDuiString(std::wstring(static_cast<std::size_t>(text.GetLength()), m_cPasswordChar));
}

void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_CHAR || !IsEnabled()) {
    CLabelUI::DoEvent(event);
    return;
  }
  const wchar_t ch = event.chKey;
  if (ch == VK_RETURN_UI && !m_bWantReturn) {
    SendNotify(DUI_MSGTYPE_RETURN);
    return;
  }
  if (m_bReadOnly) return;
  std::wstring text = m_sText.str();
  if (ch == VK_BACK_UI) {
    if (text.empty()) return;
    text.pop_back();
  } else {
    const wchar_t typed = ch == VK_RETURN_UI ? L'\n' : ch;
    if (typed < L' ' && typed != L'\n') return;
    if (m_bNumberOnly && (typed < L'0' || typed > L'9')) return;
    if (m_iMaxChar > 0 && static_cast<int>(text.size()) >= m_iMaxChar) return;
    text.push_back(typed);
  }
  m_sText = CDuiString(text);
  m_bResourceText = false;
  Invalidate();
  SendNotify(DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"readonly")) {
    SetReadOnly(ParseBool(v));
  } else if (Is(pstrName, L"password")) {
    SetPasswordMode(ParseBool(v));
  } else if (Is(pstrName, L"passwordchar")) {
    if (*v != L'\0') SetPasswordChar(*v);
  } else if (Is(pstrName, L"maxchar")) {
    SetMaxChar(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (Is(pstrName, L"numberonly")) {
    SetNumberOnly(ParseBool(v));
  } else if (Is(pstrName, L"wantreturn")) {
    m_bWantReturn = ParseBool(v);
  } else if (Is(pstrName, L"tipvalue")) {
    SetTipValue(v);
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

CRichEditUI::CRichEditUI() {
  m_bWantReturn = true;
  m_iMaxChar = 0;
  m_uTextStyle = DT_WORDBREAK_UI;
}

void* CRichEditUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"RichEdit")) return static_cast<CRichEditUI*>(this);
  return CEditUI::GetInterface(pstrName);
}
