// CFunctionTip: the small picture with a function's name that the main
// window shows near the bottom centre of the screen for one second when the
// user switches a presentation tool or a voice function with the mouse keys.
// One per process: created hidden on the first ShowFunctionTip, shown by each
// Popup and hidden again 1000 ms after the last one. It deletes itself when
// its window goes, and the next ShowFunctionTip then makes a new one.
//
// UI thread only (the close timer's procedure runs there too).
#pragma once

#include <cstdint>
#include <string>

#include "uilib/window_impl_base.h"

class CLabelUI;

// What the main window calls on the tip.
class IFunctionTip {
 public:
  virtual ~IFunctionTip() = default;
  // Shows the picture and name of kind 0 to 9; any other kind keeps the
  // ones shown before. The text is not shown (callers pass an empty one).
  virtual void Popup(int kind, const std::string& utf8Text) = 0;
};

class CFunctionTip : public WindowImplBase, public IFunctionTip {
 public:
  CFunctionTip() = default;

  void Popup(int kind, const std::string& utf8Text) override;
  // Timer 1 of the tip: hides it; other ids are ignored.
  static void CloseTimerProc(HWND window, UINT message, std::uintptr_t id, std::uint32_t time);

 protected:
  ~CFunctionTip() override = default;

  const wchar_t* GetWindowClassName() const override { return L"FunTipsDlg"; }
  CDuiString GetSkinFile() override { return L"functionTips.xml"; }
  void InitWindow() override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  CLabelUI* m_icon = nullptr;
  CLabelUI* m_text = nullptr;
};

// The one function tip, created hidden (owned by parent) on first use; null
// when its window cannot be built.
IFunctionTip* ShowFunctionTip(HWND parent);

// Where ShowFunctionTip finds the tip: the tip window by default; tests
// install a recording twin.
class IFunctionTips {
 public:
  virtual ~IFunctionTips() = default;
  virtual IFunctionTip* ShowFunctionTip(HWND parent) = 0;
};

IFunctionTips& GetFunctionTips();
IFunctionTips* InstallFunctionTips(IFunctionTips* tips);
