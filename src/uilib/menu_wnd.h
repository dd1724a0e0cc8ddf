// Context menus: a popup window built from a menu layout, placed at a point,
// closed when it loses the focus or an item is chosen. Choosing an item (a
// click on a button or an item of the menu) sends a "menu" notification from
// that control to the window that opened the menu.
#pragma once

#include <vector>

#include "uilib/dui_string.h"
#include "uilib/window_impl_base.h"

// Which corner of the menu sits at the point (combine one of each pair).
inline constexpr DWORD eMenuAlignment_Left = 1 << 1;
inline constexpr DWORD eMenuAlignment_Top = 1 << 2;
inline constexpr DWORD eMenuAlignment_Right = 1 << 3;
inline constexpr DWORD eMenuAlignment_Bottom = 1 << 4;

// Holds the check states the menus show (item name to state), shared by
// every menu of the process.
class ContextMenuObserver {
 public:
  void SetMenuCheckInfo(CStdStringPtrMap* pInfo) { m_pMenuCheckInfo = pInfo; }
  CStdStringPtrMap* GetMenuCheckInfo() const { return m_pMenuCheckInfo; }

 private:
  CStdStringPtrMap* m_pMenuCheckInfo = nullptr;  // not owned
};

class CMenuWnd : public WindowImplBase {
 public:
  CMenuWnd() = default;
  ~CMenuWnd() override;

  static ContextMenuObserver& GetGlobalContextMenuObserver();
  // Destroys every open menu window (the objects stay with their owners).
  static void DestroyMenu();

  // Builds the menu from the layout and shows it at the point (screen
  // coordinates), kept on the screen; its notifications go to the
  // notifiers of pMainPaintManager. False when the layout cannot be built.
  bool Init(CControlUI* pOwner, STRINGorID xml, CDuiPoint point, CPaintManagerUI* pMainPaintManager,
            CStdStringPtrMap* pMenuCheckInfo = nullptr,
            DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);

  void Notify(TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"MenuWnd"; }
  CDuiString GetSkinFile() override { return m_sXml; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void Place();

  CDuiString m_sXml;
  CDuiPoint m_ptBase;
  DWORD m_dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top;
  CPaintManagerUI* m_pMainManager = nullptr;
  CControlUI* m_pOwner = nullptr;
};
