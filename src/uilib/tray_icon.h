// The notification-area icon: the window its notices go to, the icon
// resource, the tooltip and whether it is shown. The system's click notices
// are the callback message posted to that window with the mouse message as
// lParam (SimulateClick stands for the user).
//
// CTrayIcon keeps the icon's state and tells the tray area in force
// (ITrayArea) what to show: the in-process twin unless a desktop backend (a
// StatusNotifierItem on the session bus) installed itself; such a backend
// posts the callback message when the user clicks the icon.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "os/seam.h"
#include "os/thread_annotations.h"
#include "uilib/dui_string.h"
#include "uilib/ui_defs.h"

// The default callback message of the icon.
inline constexpr UINT UIMSG_TRAYICON = os::WM_USER + 1;

// What the tray area is told of one shown icon.
struct TrayIconData {
  HWND recvWnd = nullptr;  // where the callback message goes
  UINT message = UIMSG_TRAYICON;
  UINT iconId = 0;
  CDuiString tooltip;
};

class ITrayArea {
 public:
  virtual ~ITrayArea() = default;
  // Shows the icon named by key (one per CTrayIcon), or updates it when it is
  // shown already.
  virtual void ShowIcon(const void* key, const TrayIconData& data) = 0;
  // Takes it away; no error when it is not shown.
  virtual void HideIcon(const void* key) = 0;
  // The tray menu's entries (uilib/tray_menu_model.h) changed: an area that
  // exports the menu tells its host. Any thread; returns at once.
  virtual void MenuChanged() {}
};

// The in-process twin and default: remembers the shown icons.
class InProcessTrayArea final : public ITrayArea {
 public:
  void ShowIcon(const void* key, const TrayIconData& data) override;
  void HideIcon(const void* key) override;
  std::vector<TrayIconData> ShownIcons() const;

 private:
  mutable os::Mutex m_mutex;
  std::map<const void*, TrayIconData> m_shown GUARDED_BY(m_mutex);
};

InProcessTrayArea& GetInProcessTrayArea();

ITrayArea& GetTrayArea();
// Returns the area it replaces (nullptr: the in-process twin); nullptr puts
// the twin back.
ITrayArea* InstallTrayArea(ITrayArea* area);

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
  // Tells the tray area what it shows now.
  void Publish() const;

  bool m_bEnabled = false;
  bool m_bVisible = false;
  HWND m_hRecvWnd = nullptr;
  UINT m_uIconId = 0;
  UINT m_uMessage = UIMSG_TRAYICON;
  CDuiString m_sToolTip;
};
