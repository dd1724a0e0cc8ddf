// CQuickKeyWnd: the modal editor of one named keystroke (a global hot key or
// the keystroke a mouse key sends). It shows the stored combination, takes a
// new one from the keyboard and stores it in custom.ini only on
// confirmation. It deletes itself when its window goes.
//
// UI thread only.
#pragma once

#include "uilib/window_impl_base.h"

class CQuickKeyWnd : public WindowImplBase {
 public:
  CQuickKeyWnd() = default;

  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  const MessageMap* GetMessageMap() const override;

  // The display name of a virtual key in the keyboard layout of the calling
  // thread; extended is unused (the key itself decides).
  static CDuiString GetKeyName(int virtualKey, bool extended);

  CDuiString m_name;  // the keystroke's name, set by the opener
  CDuiString m_text;  // the display text of the captured combination
  int m_modifiers = 0;  // 1 Ctrl, 2 Shift, 4 Alt
  int m_vk = 0;         // 0: no key

 protected:
  ~CQuickKeyWnd() override = default;

  const wchar_t* GetWindowClassName() const override { return L"QuickKeyWnd"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  CDuiString GetSkinFile() override { return L"QuickKey.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void UpdateLabel();
};

// Keys a hot key may end with: letters, digits, the keypad and F1-F12, and
// space to help.
bool IsAcceptedHotKey(int virtualKey);
