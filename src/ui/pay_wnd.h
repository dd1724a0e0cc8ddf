// CPayWnd: the payment panel the account page opens, modal: a list of
// payment methods and, once one is chosen, the payment QR code, both
// pictures of the layout. It makes no request and processes no payment.
// A click anywhere but on the QR code itself goes back to the list;
// "closebtn" ends the modal run with 1. The opener owns the object
// (CSetWnd::OpenPayWnd).
//
// UI thread only.
#pragma once

#include "uilib/window_impl_base.h"

class CPayWnd : public WindowImplBase {
 public:
  CPayWnd() = default;
  ~CPayWnd() override = default;

  const MessageMap* GetMessageMap() const override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"Talvex_Pay"; }
  CDuiString GetSkinFile() override { return L"pay.xml"; }
  void OnClick(TNotifyUI& msg) override;
  void OnSelectChanged(TNotifyUI& msg);
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void ShowQrPanel(bool show);
};
