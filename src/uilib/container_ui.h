// Containers: a control holding child controls, and the vertical,
// horizontal and tab layouts.
#pragma once

#include <vector>

#include "uilib/control_ui.h"

class IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual CControlUI* GetItemAt(int iIndex) const = 0;
  virtual int GetItemIndex(CControlUI* pControl) const = 0;
  virtual bool SetItemIndex(CControlUI* pControl, int iIndex) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* pControl) = 0;
  virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
  virtual void RemoveAll() = 0;
};

// Owns its children (unless auto-destroy is off) and lays each one over its
// whole inner area; float children sit at their fixed position.
class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI() = default;
  ~CContainerUI() override;

  const wchar_t* GetClass() const override { return L"ContainerUI"; }
  void* GetInterface(const wchar_t* pstrName) override;

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override { return static_cast<int>(m_items.size()); }
  // Takes ownership; false for null.
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  // Deletes the child unless bDoNotDestroy (or auto-destroy is off); false
  // when it is not a child.
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  void SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
  bool IsAutoDestroy() const { return m_bAutoDestroy; }

  CDuiRect GetInset() const { return m_rcInset; }
  void SetInset(CDuiRect rcInset);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int iPadding);

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;
  CControlUI* FindControl(const FindControlProc& proc, unsigned uFlags) override;
  void DoPaint(HDC hDC, const CDuiRect& rcPaint) override;

  // The first control of that name in this tree (this container included).
  CControlUI* FindSubControl(const wchar_t* pstrSubControlName);

 protected:
  // The area left for the children: the position minus border and inset.
  CDuiRect InnerRect(const CDuiRect& rc) const;
  // Places a float child at its fixed position inside rc.
  void SetFloatPos(CControlUI* pControl, const CDuiRect& rc);
  // Children that take part in the layout (visible and not float).
  std::vector<CControlUI*> LaidOutItems() const;
  // Lays the items out one after another, top to bottom or left to right.
  void LayOutInLine(const CDuiRect& rc, bool bNeedInvalidate, bool vertical);

  std::vector<CControlUI*> m_items;
  bool m_bAutoDestroy = true;
  CDuiRect m_rcInset;
  int m_iChildPadding = 0;
};

// Children one below the other: fixed heights first, the rest share what is
// left; widths are fixed or fill the inner width.
class CVerticalLayoutUI : public CContainerUI {
 public:
  const wchar_t* GetClass() const override { return L"VerticalLayoutUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
};

// Children side by side, like CVerticalLayoutUI turned on its side.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  const wchar_t* GetClass() const override { return L"HorizontalLayoutUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
};

// Shows one child at a time, over the whole inner area. Selecting another
// page sends "tabselect" (wParam new index, lParam old index).
class CTabLayoutUI : public CContainerUI {
 public:
  const wchar_t* GetClass() const override { return L"TabLayoutUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const { return m_iCurSel; }
  // False when the index is out of range.
  bool SelectItem(int iIndex);
  bool SelectItem(CControlUI* pControl);
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

 private:
  void ShowOnly(int iIndex);

  int m_iCurSel = -1;
};
