// Text and clickable controls: labels, texts, buttons, options (switches and
// radio groups) and check boxes.
#pragma once

#include "uilib/control_ui.h"

// Horizontal and vertical text alignment (SetTextStyle).
inline constexpr unsigned DT_LEFT_UI = 0x0000;
inline constexpr unsigned DT_CENTER_UI = 0x0001;
inline constexpr unsigned DT_RIGHT_UI = 0x0002;
inline constexpr unsigned DT_VCENTER_UI = 0x0004;
inline constexpr unsigned DT_BOTTOM_UI = 0x0008;
inline constexpr unsigned DT_WORDBREAK_UI = 0x0010;
inline constexpr unsigned DT_SINGLELINE_UI = 0x0020;

class CLabelUI : public CControlUI {
 public:
  const wchar_t* GetClass() const override { return L"LabelUI"; }
  void* GetInterface(const wchar_t* pstrName) override;

  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetDisabledTextColor(DWORD dwTextColor) { m_dwDisabledTextColor = dwTextColor; }
  int GetFont() const { return m_iFont; }
  void SetFont(int index);
  unsigned GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(unsigned uStyle);
  CDuiRect GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(CDuiRect rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true) { m_bShowHtml = bShowHtml; }
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;
  // The text, inside the padding, through the text engine in force.
  void PaintText(HDC hDC) override;

 protected:
  // The colour the text has in the control's state now (black when none is set).
  virtual DWORD PaintTextColor() const;

  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  unsigned m_uTextStyle = DT_VCENTER_UI | DT_SINGLELINE_UI;
  CDuiRect m_rcTextPadding;
  bool m_bShowHtml = false;
};

// A label whose text may wrap.
class CTextUI : public CLabelUI {
 public:
  CTextUI() { m_uTextStyle = DT_WORDBREAK_UI; }
  const wchar_t* GetClass() const override { return L"TextUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
};

// A label that sends "click" when the user presses and releases the mouse
// on it (or Activate is called); state images for hot, pushed, focused and
// disabled.
class CButtonUI : public CLabelUI {
 public:
  const wchar_t* GetClass() const override { return L"ButtonUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  unsigned GetControlFlags() const override { return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | UIFLAG_SETCURSOR; }
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
  void SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
  bool IsHot() const { return m_bHot; }
  bool IsPushed() const { return m_bPushed; }
  CDuiString GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(const wchar_t* pStrImage);
  CDuiString GetHotImage() const { return m_sHotImage; }
  void SetHotImage(const wchar_t* pStrImage);
  CDuiString GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(const wchar_t* pStrImage);
  CDuiString GetFocusedImage() const { return m_sFocusedImage; }
  void SetFocusedImage(const wchar_t* pStrImage);
  CDuiString GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(const wchar_t* pStrImage);
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetHotTextColor(DWORD dwColor) { m_dwHotTextColor = dwColor; }

 protected:
  DWORD PaintTextColor() const override;

  bool m_bKeyboardEnabled = true;
  bool m_bHot = false;
  bool m_bPushed = false;
  DWORD m_dwHotTextColor = 0;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
};

// A button with a selected state. In a group (radio buttons) activating it
// selects it and deselects the others of the group; alone (a switch)
// activating it toggles it. A notifying selection that changes the state
// sends "selectchanged" (wParam 1 when now selected); the options a group
// deselects on the way change silently, and a silent selection sends
// nothing.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  const wchar_t* GetClass() const override { return L"OptionUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  CDuiString GetGroup() const { return m_sGroupName; }
  // Moves the option to another group (empty: none).
  void SetGroup(const wchar_t* pStrGroupName = nullptr);
  bool IsSelected() const { return m_bSelected; }
  // Changes the selected state; with bTriggerEvent and a change, sends
  // "selectchanged".
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);
  CDuiString GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedImage(const wchar_t* pStrImage);
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedTextColor(DWORD dwTextColor) { m_dwSelectedTextColor = dwTextColor; }

 protected:
  DWORD PaintTextColor() const override;

  bool m_bSelected = false;
  CDuiString m_sGroupName;
  CDuiString m_sSelectedImage;
  CDuiString m_sSelectedHotImage;
  DWORD m_dwSelectedTextColor = 0;
};

// An option that is a check box (never grouped by default).
class CCheckBoxUI : public COptionUI {
 public:
  const wchar_t* GetClass() const override { return L"CheckBoxUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  bool GetCheck() const { return IsSelected(); }
  void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
};
