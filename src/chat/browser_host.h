// One hosted browser inside a window of the UI library: the control that
// creates the browser and keeps its window in step (CCefBrowserUI), the
// browser's client (CBrowserHandler), which tells an owner of creation,
// loads and popups (ICefBrowserHandler), and the child window whose layout
// holds one such control (CBrowserWnd).
//
// Threads: the client's callbacks arrive on the engine's UI thread; the
// control, the window and the owner's window belong to the program's UI
// thread, and the client hands what touches the control to that thread.
#pragma once

#include <cstdint>

#include "browser/cef.h"
#include "os/thread_annotations.h"
#include "uilib/control_ui.h"
#include "uilib/window_impl_base.h"

// What the owner of a hosted browser hears; the bodies here do nothing, and
// OnBeforePopup cancels every popup. Called on the engine's UI thread.
class ICefBrowserHandler {
 public:
  virtual ~ICefBrowserHandler() = default;
  virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_transition_type_t) {}
  virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int /*httpStatusCode*/) {}
  virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
  // True cancels the popup.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& /*targetUrl*/,
                             const CefString& /*targetFrameName*/, cef_window_open_disposition_t,
                             bool /*userGesture*/, const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                             CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool* /*noJavascriptAccess*/) {
    return true;
  }
};

class CCefBrowserUI;

inline constexpr int kMenuCopy = 113;
inline constexpr int kMenuPaste = 114;
// The page a frame shows when it could not be loaded.
inline constexpr const wchar_t* kLoadErrorPage =
    L"<html><body><h2>页面加载失败，请重启软件重试！\n</h2></body></html>";

class CBrowserHandler : public CefClient,
                        public CefContextMenuHandler,
                        public CefDisplayHandler,
                        public CefDownloadHandler,
                        public CefDialogHandler,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefRequestHandler,
                        public CefPermissionHandler {
 public:
  // The control and owner are not owned; either may be null. The control
  // clears itself when it goes.
  void SetOwner(CCefBrowserUI* control, ICefBrowserHandler* owner);
  CefRefPtr<CefBrowser> GetBrowser();
  // Destroys the browser's window on the engine's UI thread (from another
  // thread the call is posted there).
  void CloseBrowser(bool force);
  // The control still is the one this handler serves (program's UI thread).
  bool Serves(const CCefBrowserUI* control);

  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDialogHandler> GetDialogHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefPermissionHandler> GetPermissionHandler() override { return this; }
  // The microphone and camera only for https pages on the chat domain.
  bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& requestingOrigin, std::uint32_t requestedPermissions,
                                      CefRefPtr<CefMediaAccessCallback> callback) override;

  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int commandId, int eventFlags) override;
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                        const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, cef_window_open_disposition_t disposition, bool userGesture,
                     const CefPopupFeatures& features, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue>& extraInfo,
                     bool* noJavascriptAccess) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser>) override { return false; }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   cef_transition_type_t transition) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t code,
                   const CefString& text, const CefString& failedUrl) override;

 private:
  // Held while the owner is called, so a control or owner that goes waits
  // for a callback already inside it.
  os::Mutex m_lock;
  CefRefPtr<CefBrowser> m_browser GUARDED_BY(m_lock);
  std::int64_t m_browserId GUARDED_BY(m_lock) = 0;
  CCefBrowserUI* m_control GUARDED_BY(m_lock) = nullptr;
  ICefBrowserHandler* m_owner GUARDED_BY(m_lock) = nullptr;
  IMPLEMENT_REFCOUNTING(CBrowserHandler);
};

// The layout tag "CefBrowser": a browser as a child window of the control's
// paint window, placed and shown with the control.
class CCefBrowserUI : public CControlUI {
 public:
  ~CCefBrowserUI() override;
  // Asks the engine for the browser; it arrives later through SetBrowser.
  bool CreateBrowser(ICefBrowserHandler* owner, const CDuiString& url);
  void SetBrowser(CefRefPtr<CefBrowser> browser);
  CefRefPtr<CefBrowser> GetBrowser() const { return m_browser; }
  CDuiString GetURL() const { return m_url; }
  // Into the main frame; nothing before the browser exists.
  void LoadURL(const CDuiString& url);
  void CloseBrowser();

  void SetPos(CDuiRect rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  const wchar_t* GetClass() const override { return L"CefBrowserUI"; }
  void* GetInterface(const wchar_t* pstrName) override;

 private:
  void ShowBrowserWindow(bool show);

  CefRefPtr<CefBrowser> m_browser;
  CefRefPtr<CBrowserHandler> m_handler;
  CDuiString m_url;
};

// A child window ("browser.xml") holding one hosted browser, "cefbrowser".
// Its owner hears of the browser's events; without one the window itself
// is the owner and does nothing with them.
class CBrowserWnd : public WindowImplBase, public ICefBrowserHandler {
 public:
  void Init(HWND parent, const CDuiString& url, ICefBrowserHandler* owner);
  void LoadURL(const CDuiString& url);
  // To the render process of the browser's main frame; dropped before the
  // browser exists.
  void SendProcessMessage(CefProcessId process, CefRefPtr<CefProcessMessage> message);
  CCefBrowserUI* GetBrowserControl() const { return m_browserUI; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"Talvex_BrowserWnd"; }
  CDuiString GetSkinFile() override { return L"browser.xml"; }
  void InitWindow() override;
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  HWND m_parent = nullptr;
  CDuiString m_url;
  ICefBrowserHandler* m_owner = nullptr;
  CCefBrowserUI* m_browserUI = nullptr;
};

namespace chat {
// The browser table: every hosted browser from its creation to its close.
bool IsInBrowserTable(std::int64_t browserId);
std::size_t BrowserTableSize();
}  // namespace chat
