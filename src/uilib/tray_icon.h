// The notification-area icon, as recorded state: the window its notices go
// to, the icon resource, the tooltip and whether it is shown. The system's
// click notices are the callback message posted to that window with the
// mouse message as lParam (SimulateClick stands for the user).
#pragma once

#include "uilib/dui_string.h"
#include "uilib/ui_defs.h"

// The default callback message of the icon.
inline constexpr UINT UIMSG_TRAYICON = os::WM_USER + 1;

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon() { DeleteTrayIcon(); }
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Adds the icon (hidden until SetShowIcon); a second call replaces the first.
  void CreateTrayIcon(HWND _RecvHwnd, UINT _IconIDResource, const wchar_t* _ToolTipText = nullptr,
                      UINT _Message = UIMSG_TRAYICON);
  void DeleteTrayIcon();
  // False when there is no icon.
  bool SetTooltipText(const wchar_t* _ToolTipText);
  CDuiString GetTooltipText() const { return m_sToolTip; }
  bool SetIcon(UINT _IconIDResource);
  UINT GetIconId() const { return m_uIconId; }
  void SetShowIcon();
  void SetHideIcon();
  bool IsVisible() const { return m_bEnabled && m_bVisible; }
  bool Enabled() const { return m_bEnabled; }
  HWND GetRecvHwnd() const { return m_hRecvWnd; }
  UINT GetMessageId() const { return m_uMessage; }

  // The user clicking the shown icon: posts the callback message with
  // wParam 0 and lParam the mouse message (WM_LBUTTONUP, WM_RBUTTONUP);
  // false when the icon is not shown or the window is gone.
  bool SimulateClick(UINT mouseMessage) const;

 private:
  bool m_bEnabled = false;
  bool m_bVisible = false;
  HWND m_hRecvWnd = nullptr;
  UINT m_uIconId = 0;
  UINT m_uMessage = UIMSG_TRAYICON;
  CDuiString m_sToolTip;
};
