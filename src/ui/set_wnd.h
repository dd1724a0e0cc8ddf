// CSetWnd: the settings window. One top-level window of class
// "NorbrookMouse", created hidden while the main window starts and shown on
// request; other threads and windows find it by its class and post it the
// notices of what it shows. The object deletes itself when its window goes.
#pragma once

#include "uilib/window_impl_base.h"

class CSetWnd : public WindowImplBase {
 public:
  CSetWnd() = default;

  // Page refreshes that the shell calls when it brings the window up.
  void ShowVersionInfo();
  void InitSwitches();
  void ShowLightingPage();
  void LoadCustomCommands();
  void LoadReciteWords();
  void LoadSoftwareList();
  void FillReportRateCombo();
  void ShowLogo();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"NorbrookMouse"; }
  CDuiString GetSkinFile() override { return L"set.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnFinalMessage(HWND hWnd) override;
};
