// The tray menu: the pop-up a right click on the tray icon opens. A new menu
// window is created for every opening; it deletes itself when it closes. Its
// command items go to the main window's hub; its three options (start with
// the system, word capture, screen translation) it applies itself.
#pragma once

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
