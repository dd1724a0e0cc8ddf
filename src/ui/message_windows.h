// The window manager's two message windows, both created once, hidden, at
// start-up and kept until the program ends; each deletes itself when its
// window goes.
//
// - GeneralMsg: a one-line strip at the bottom right of the screen that
//   hides itself after a period the caller chooses.
// - TalvexTipMsgWnd: a centred tip with a text and close, confirm and cancel
//   buttons, all of which (and Esc) simply hide it; no answer goes anywhere.
//
// A text given to either is shown through the UI language file when it is a
// text id there ("id_software_tip_network_error_text"), and as it stands
// otherwise, so a user never sees a raw id.
//
// UI thread only.
#pragma once

#include <string>

#include "uilib/window_impl_base.h"

class GeneralMsg : public WindowImplBase {
 public:
  GeneralMsg() = default;

  // Hides the strip.
  void ShowMsgWindow();
  // Shows the text in a strip of 500 by 40 (scaled for the DPI) at the
  // bottom right of the screen, topmost. The strip is placed with the height
  // it had before, so the first one after start-up sits by the layout's
  // height.
  void ShowText(const std::wstring& text);
  // Hides the strip after ms; a new start restarts the period.
  void StartCloseTimer(unsigned ms);
  void CloseMsg();

 protected:
  ~GeneralMsg() override = default;

  const wchar_t* GetWindowClassName() const override { return L"GeneralMsgWnd"; }
  CDuiString GetSkinFile() override { return L"GeneralMsg.xml"; }
  void InitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
};

class TalvexTipMsgWnd : public WindowImplBase {
 public:
  TalvexTipMsgWnd() = default;

  // Hides the tip.
  void ShowTip();
  void SetMessageText(const std::wstring& text);

  const MessageMap* GetMessageMap() const override;

 protected:
  ~TalvexTipMsgWnd() override = default;

  const wchar_t* GetWindowClassName() const override { return L"TipMsgWnd"; }
  CDuiString GetSkinFile() override { return L"tipMsg.xml"; }
  void OnFinalMessage(HWND hWnd) override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
};
