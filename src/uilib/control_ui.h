// The base of every control of a layout: identity, text, state, geometry,
// attributes, events and painting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "uilib/dui_string.h"
#include "uilib/dui_types.h"
#include "uilib/render_engine.h"
#include "uilib/ui_defs.h"

// FindControl flags.
inline constexpr unsigned UIFIND_ALL = 0x00;
inline constexpr unsigned UIFIND_VISIBLE = 0x01;
inline constexpr unsigned UIFIND_ENABLED = 0x02;
inline constexpr unsigned UIFIND_HITTEST = 0x04;
inline constexpr unsigned UIFIND_TOP_FIRST = 0x08;  // children later in order first (they lie on top)
inline constexpr unsigned UIFIND_ME_FIRST = 0x80;   // test the container before its children

// Returns the control when it is the one looked for, else null.
using FindControlProc = std::function<CControlUI*(CControlUI*)>;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // ---- identity ----
  virtual CDuiString GetName() const { return m_sName; }
  // Renames the control; the paint manager finds it by the new name from now on.
  virtual void SetName(const wchar_t* pstrName);
  virtual const wchar_t* GetClass() const { return L"ControlUI"; }
  // This object viewed as the named interface ("Control", "Label", ...); null
  // when it is not one.
  virtual void* GetInterface(const wchar_t* pstrName);
  virtual unsigned GetControlFlags() const { return 0; }
  // The user's activation (a click): false when the control is hidden or disabled.
  virtual bool Activate();

  virtual CPaintManagerUI* GetManager() const { return m_pManager; }
  // Attaches the control (and, for containers, its children) to a window;
  // with bInit the manager learns its name, group and so on.
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const { return m_pParent; }

  // ---- text ----
  // The text shown: for a resource text the language text of its id.
  virtual CDuiString GetText() const;
  virtual void SetText(const wchar_t* pstrText);
  // The text as set (the text id of a resource text).
  CDuiString GetTextRaw() const { return m_sText; }
  // A resource text is a text id resolved through CResourceManager.
  bool IsResourceText() const { return m_bResourceText; }
  void SetResourceText(bool bResource);
  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(const wchar_t* pstrText);

  // ---- user data ----
  CDuiString GetUserData() const { return m_sUserData; }
  void SetUserData(const wchar_t* pstrText) { m_sUserData = pstrText; }
  std::uintptr_t GetTag() const { return m_pTag; }
  void SetTag(std::uintptr_t pTag) { m_pTag = pTag; }

  // ---- state ----
  // Visible when its own flag and its parents' allow.
  virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
  bool IsOwnVisible() const { return m_bVisible; }
  virtual void SetVisible(bool bVisible = true);
  // Visibility given by the parent (a hidden parent hides its children).
  virtual void SetInternVisible(bool bVisible = true);
  virtual bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const { return m_bMouseEnabled; }
  virtual void SetMouseEnabled(bool bEnable = true) { m_bMouseEnabled = bEnable; }
  virtual bool IsFocused() const { return m_bFocused; }
  virtual void SetFocus();
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool bFloat = true);

  // ---- look ----
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  CDuiString GetBkImage() const { return m_sBkImage; }
  void SetBkImage(const wchar_t* pStrImage);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int nSize);
  CDuiSize GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(CDuiSize cxyRound);

  // ---- geometry (fixed sizes are given at 96 DPI and read scaled) ----
  virtual const CDuiRect& GetPos() const { return m_rcItem; }
  virtual void SetPos(CDuiRect rc, bool bNeedInvalidate = true);
  virtual CDuiRect GetPadding() const { return m_rcPadding; }
  virtual void SetPadding(CDuiRect rcPadding);
  // Position of a float control, relative to its parent.
  virtual CDuiSize GetFixedXY() const;
  virtual void SetFixedXY(CDuiSize szXY);
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The size a layout should give the control (its fixed size; 0 = share).
  virtual CDuiSize EstimateSize(CDuiSize szAvailable);

  // ---- attributes ----
  // One layout attribute; unknown names are kept as custom attributes.
  virtual void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue);
  // A list in the form name="value" name2="value2" (the form of <Style>
  // and <Default> values).
  CControlUI* ApplyAttributeList(const wchar_t* pstrList);
  void AddCustomAttribute(const wchar_t* pstrName, const wchar_t* pstrAttr);
  // Null when absent.
  const wchar_t* GetCustomAttribute(const wchar_t* pstrName) const;

  // ---- searching ----
  // Visits the control (and a container's children) under the flags; the
  // first non-null result of proc.
  virtual CControlUI* FindControl(const FindControlProc& proc, unsigned uFlags);

  // ---- events and updates ----
  // Handles an event from the paint manager or a parent.
  virtual void DoEvent(TEventUI& event);
  // Hands the event to DoEvent (the entry point the paint manager uses).
  void Event(TEventUI& event) { DoEvent(event); }
  virtual void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  virtual void NeedUpdate();
  virtual void NeedParentUpdate();
  // Sends a notification of this control through its manager.
  void SendNotify(const wchar_t* pstrType, WPARAM wParam = 0, LPARAM lParam = 0);

  // ---- painting ----
  virtual void DoPaint(HDC hDC, const CDuiRect& rcPaint);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  // Draws an image attribute (with its modifiers) into the control; false
  // when the image is not loaded.
  bool DrawImage(HDC hDC, const wchar_t* pStrImage, const wchar_t* pStrModify = nullptr);

 protected:
  int Scale(int value) const;

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sUserData;
  std::uintptr_t m_pTag = 0;
  bool m_bResourceText = false;
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bUpdateNeeded = true;

  DWORD m_dwBackColor = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  CDuiSize m_cxyBorderRound;
  CDuiString m_sBkImage;

  CDuiRect m_rcItem;
  CDuiRect m_rcPadding;
  CDuiSize m_cXY;
  CDuiSize m_cxyFixed;
  CDuiSize m_cxyMin;
  CDuiSize m_cxyMax{9999, 9999};

  std::map<CDuiString, CDuiString> m_customAttributes;
};
