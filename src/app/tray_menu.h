// The tray menu: the pop-up a right click on the tray icon opens. A new menu
// window is created for every opening; it deletes itself when it closes.
#pragma once

#include "uilib/window_impl_base.h"

class CTrayMenu : public WindowImplBase {
 public:
  CTrayMenu() = default;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"TrayMenu"; }
  CDuiString GetSkinFile() override { return L"traymenu.xml"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  virtual void OnSelectChanged(TNotifyUI& msg);
};
