// Text entry: the single-line edit and the rich edit.
#pragma once

#include "uilib/label_ui.h"
#include "uilib/text_measure.h"

// Typing reaches the edit as UIEVENT_CHAR events while it has the focus:
// characters are appended, Backspace removes the last one, and each change
// sends "textchanged"; Enter sends "return". SetText changes the text
// without a notification.
class CEditUI : public CLabelUI {
 public:
  CEditUI();
  const wchar_t* GetClass() const override { return L"EditUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  unsigned GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool bReadOnly);
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetPasswordMode(bool bPasswordMode);
  wchar_t GetPasswordChar() const { return m_cPasswordChar; }
  void SetPasswordChar(wchar_t cPasswordChar) { m_cPasswordChar = cPasswordChar; }
  // The text as shown: masked in password mode.
  CDuiString GetDisplayText() const;
  int GetMaxChar() const { return m_iMaxChar; }
  void SetMaxChar(int uMax) { m_iMaxChar = uMax > 0 ? uMax : 0; }
  bool IsNumberOnly() const { return m_bNumberOnly; }
  void SetNumberOnly(bool bNumberOnly) { m_bNumberOnly = bNumberOnly; }
  CDuiString GetTipValue() const { return m_sTipValue; }
  void SetTipValue(const wchar_t* pStrTipValue) { m_sTipValue = pStrTipValue; }

 protected:
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bNumberOnly = false;
  bool m_bWantReturn = false;
  wchar_t m_cPasswordChar = L'*';
  int m_iMaxChar = 255;
  CDuiString m_sTipValue;
};

// A multi-line edit; Enter adds a line unless "wantreturn" is off.
class CRichEditUI : public CEditUI {
 public:
  CRichEditUI();
  const wchar_t* GetClass() const override { return L"RichEditUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  // The size of the whole text laid out at the wrap width, in the control's
  // font (uilib/text_measure.h).
  CDuiSize CalcTextSize(int wrapWidth) const;
};
