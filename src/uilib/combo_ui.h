// The drop-down list: its items are its children, shown in a drop-down (not
// laid out inside the combo). Its text is the current item's text, which it
// paints on one line.
#pragma once

#include "uilib/container_ui.h"
#include "uilib/list_ui.h"

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI() = default;
  ~CComboUI() override;
  CComboUI(const CComboUI&) = delete;
  CComboUI& operator=(const CComboUI&) = delete;

  const wchar_t* GetClass() const override { return L"ComboUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  unsigned GetControlFlags() const override { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }

  CDuiString GetText() const override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;

  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  // Selection with a choice of notification: false is a silent selection.
  bool SelectItemEx(int iIndex, bool bTriggerEvent) { return SelectItem(iIndex, false, bTriggerEvent); }

  // The user opening the drop-down: sends "predropdown"; on a window of the
  // desktop the items then show in a drop-down window below the combo, where
  // a click selects one (as the user's choice) and closes it, as do Escape,
  // the window losing the focus, a press on the combo's window and a change
  // of the items.
  bool Activate() override;
  bool IsDropped() const { return m_bDropped; }
  void CloseDropDown();
  void DoEvent(TEventUI& event) override;
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
  // The combo shows its current item's text; the items paint only in the
  // drop-down.
  void DoPaint(HDC hDC, const CDuiRect& rcPaint) override;
  void PaintText(HDC hDC) override;
  CControlUI* FindControl(const FindControlProc& proc, unsigned uFlags) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

 private:
  void Reindex();
  friend class CComboWnd;

  int m_iCurSel = -1;
  bool m_bDropped = false;
  CDuiRect m_rcTextPadding{4, 0, 4, 0};  // "textpadding"
  DWORD m_dwTextColor = 0xFF000000u;      // "textcolor"
  int m_iFont = -1;                       // "font": the default font
  CComboWnd* m_pWindow = nullptr;         // the open drop-down, which deletes itself
};
