// Lists: the list control with its header and its items (label, text with
// columns, container rows).
#pragma once

#include <vector>

#include "uilib/container_ui.h"
#include "uilib/label_ui.h"

// What owns selectable items: a list or a combo.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual int GetCurSel() const = 0;
  // Selects the item (-1 clears the selection). A change sends "itemselect"
  // (wParam new index, lParam old index) unless bTriggerEvent is false;
  // selecting the current item changes nothing. False for a bad index.
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() const = 0;
  virtual void SetOwner(IListOwnerUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  // Sets the selected look only; owners call it from SelectItem.
  virtual void SetSelectedState(bool bSelected) = 0;
};

// The common part of an item: a click sends "itemclick" and selects it in
// its owner.
class CListElementUI : public CControlUI, public IListItemUI {
 public:
  const wchar_t* GetClass() const override { return L"ListElementUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() const override { return m_pOwner; }
  void SetOwner(IListOwnerUI* pOwner) override { m_pOwner = pOwner; }
  bool IsSelected() const override { return m_bSelected; }
  void SetSelectedState(bool bSelected) override;
  // Selects the item in its owner.
  bool Select(bool bSelect = true, bool bTriggerEvent = true);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

 protected:
  int m_iIndex = -1;
  IListOwnerUI* m_pOwner = nullptr;
  bool m_bSelected = false;
};

// An item showing one text (the items of a combo).
class CListLabelElementUI : public CListElementUI {
 public:
  const wchar_t* GetClass() const override { return L"ListLabelElementUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
};

// An item with a text per column.
class CListTextElementUI : public CListLabelElementUI {
 public:
  const wchar_t* GetClass() const override { return L"ListTextElementUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  using CListLabelElementUI::GetText;
  using CListLabelElementUI::SetText;
  // Column texts; empty for a column never set.
  CDuiString GetText(int iIndex) const;
  void SetText(int iIndex, const wchar_t* pstrText);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(DWORD dwTextColor);

 private:
  std::vector<CDuiString> m_columns;
  DWORD m_dwTextColor = 0;
};

// A row that is a layout of controls (a row layout of its own).
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
 public:
  const wchar_t* GetClass() const override { return L"ListContainerElementUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() const override { return m_pOwner; }
  void SetOwner(IListOwnerUI* pOwner) override { m_pOwner = pOwner; }
  bool IsSelected() const override { return m_bSelected; }
  void SetSelectedState(bool bSelected) override;
  bool Select(bool bSelect = true, bool bTriggerEvent = true);
  void DoEvent(TEventUI& event) override;

 private:
  int m_iIndex = -1;
  IListOwnerUI* m_pOwner = nullptr;
  bool m_bSelected = false;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  const wchar_t* GetClass() const override { return L"ListHeaderUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
};

class CListHeaderItemUI : public CLabelUI {
 public:
  const wchar_t* GetClass() const override { return L"ListHeaderItemUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
};

// A vertical list of items under an optional header. The header is not an
// item: indexes and counts are of the items only.
class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  const wchar_t* GetClass() const override { return L"ListUI"; }
  void* GetInterface(const wchar_t* pstrName) override;

  CListHeaderUI* GetHeader() const { return m_pHeader; }
  int GetColumnCount() const { return m_pHeader != nullptr ? m_pHeader->GetCount() : 1; }

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  // Removes the items; the header stays.
  void RemoveAll() override;

  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;

 private:
  int Offset() const { return m_pHeader != nullptr ? 1 : 0; }
  void Reindex();

  CListHeaderUI* m_pHeader = nullptr;
  int m_iCurSel = -1;
};

// The owners' shared selection step: updates the items' looks and the
// current index, and sends "itemselect" from sender when asked.
bool SelectListItem(CContainerUI& items, CControlUI& sender, int& curSel, int iIndex, bool bTriggerEvent);
