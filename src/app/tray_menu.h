// The tray menu: the pop-up a right click on the tray icon opens. A new menu
// window is created for every opening; it deletes itself when it closes. Its
// command items go to the main window's hub; its three options (start with
// the system, word capture, screen translation) it applies itself.
//
// CTrayMenuExport gives the same menu to a tray host that draws the menu
// itself (uilib/tray_menu_model.h): its entries are read from a tray menu
// made on the main window's thread and never shown, and a host's click is
// that item clicked in such a menu, so both take one code path.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "os/thread_annotations.h"
#include "uilib/tray_menu_model.h"
#include "uilib/window_impl_base.h"

class COptionUI;

class CTrayMenu : public WindowImplBase {
 public:
  CTrayMenu() = default;

  // Each applies one option: the option's control name and its new state;
  // nothing when the layout has no such option.
  void OnAutoStartOption(const CDuiString& name, bool on);
  void OnWordCaptureOption(const CDuiString& name, bool on);
  void OnScreenTransOption(const CDuiString& name, bool on);

  // The menu's entries in order, each with the control it shows (none for
  // a separator): options, command items, and a separator for each plain
  // control between them; hidden controls are left out.
  std::vector<std::pair<TrayMenuEntry, CControlUI*>> Entries();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"TrayMenu"; }
  CDuiString GetSkinFile() override { return L"traymenu.xml"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;  // every system command goes to the default procedure
    return 0;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  const MessageMap* GetMessageMap() const override;
  virtual void OnSelectChanged(TNotifyUI& msg);

 private:
  COptionUI* FindOption(const wchar_t* name) const;
};

class CTrayMenuExport final : public ITrayMenuModel {
 public:
  std::vector<TrayMenuEntry> Entries() override;
  void Refresh() override;
  void Click(std::size_t index) override;

 private:
  // On the main window's thread.
  void Read();

  os::Mutex m_mutex;
  std::vector<TrayMenuEntry> m_entries GUARDED_BY(m_mutex);
  std::atomic<bool> m_readPending{false};  // one reading queued covers every ask before it runs
};
