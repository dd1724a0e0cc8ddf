// The AI-chat window: the chat page and the presentation page in two hosted
// browsers, tab buttons between them and an edit box; spoken, key-action
// and typed text reaches the chat page as scripts ("clientMsg").
//
// Everything runs on the program's UI thread but the owner callbacks of the
// two browsers, which arrive on the engine's UI thread; the one with an
// effect (a presentation popup) hands its work to this window's thread.
#pragma once

#include <string>

#include "chat/browser_host.h"
#include "uilib/container_ui.h"
#include "uilib/window_impl_base.h"

// The layout tag "Wnd": gives a child window a place in the layout.
class CWndUI : public CContainerUI {
 public:
  const wchar_t* GetClass() const override { return L"WndUI"; }
  void Attach(HWND window) { m_hWnd = window; }
  HWND GetHWND() const { return m_hWnd; }
  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // Moves the window onto the control's rectangle, shown while both the
  // paint window and the control are; a maximised window stays as it is.
  void Place();

 private:
  void ShowHosted();

  HWND m_hWnd = nullptr;
};

class CChatCefWnd : public WindowImplBase, public ICefBrowserHandler {
 public:
  CChatCefWnd();

  // The page "chat_body" shows: 0 chat, 1 presentation, 2 paint, 3 kimi.
  int GetCurTab();
  // Loads both pages; after the first time only when forced.
  void NavigateTab(bool force);
  // Shows the window and puts the text into the page's input box.
  void InputText(const std::wstring& text, bool maximize);
  // Brings the window to the front and sends the text from the chat tab.
  void SendText(const std::wstring& text, bool maximize);
  void HideWindow();

  CBrowserWnd* GetChatBrowser() const { return m_chatBrowser; }
  CBrowserWnd* GetPresentationBrowser() const { return m_pptBrowser; }

  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, cef_window_open_disposition_t disposition, bool userGesture,
                     const CefPopupFeatures& features, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue>& extraInfo,
                     bool* noJavascriptAccess) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"ChatCefWnd"; }
  CDuiString GetSkinFile() override { return L"chatcef.xml"; }
  void InitWindow() override;
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  const MessageMap* GetMessageMap() const override;
  void OnClick(TNotifyUI& msg) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void OnReturn(TNotifyUI& msg);
  void OnSelectChanged(TNotifyUI& msg);
  void OnValueChanged(TNotifyUI& msg);
  void OnTextChanged(TNotifyUI&) {}
  void OnItemSelect(TNotifyUI&) {}
  CBrowserWnd* CreateBrowserWindow(const std::wstring& url, bool visible, const wchar_t* place);
  void SendEditText();
  void Clear();
  void ShowPresentation(const std::wstring& url);
  // As "clientMsg" to the target's page (the chat page when none).
  void RunScript(const std::wstring& script, CBrowserWnd* target = nullptr);
  void PlaceBrowsers();

  CBrowserWnd* m_chatBrowser = nullptr;
  CWndUI* m_chatPlace = nullptr;
  CBrowserWnd* m_pptBrowser = nullptr;
  CWndUI* m_pptPlace = nullptr;
  bool m_loaded = false;
};
