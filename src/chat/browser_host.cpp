#include "chat/browser_host.h"

#include <map>

#include "chat/chat_urls.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/dialogs.h"
#include "os/window_system.h"
#include "uilib/paint_manager.h"

namespace {

constexpr DWORD kBrowserWindowStyle = 0x56010000;  // WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE
constexpr UINT kBrowserWindowIcon = 101;

struct BrowserTable {
  os::Mutex mutex;
  std::map<std::int64_t, CefRefPtr<CefBrowser>> browsers GUARDED_BY(mutex);
};

BrowserTable& Table() {
  static BrowserTable* table = new BrowserTable();  // used by the engine's thread up to its end
  return *table;
}

bool SameName(const wchar_t* name, const wchar_t* known) {
  return name != nullptr && os::AsciiLower(std::wstring_view(name)) == os::AsciiLower(std::wstring_view(known));
}

std::wstring ErrorPageUrl() {
  const std::string html = WideStringToUtf8(kLoadErrorPage);
  return L"data:text/html;charset=utf-8;base64," +
         Utf8StringToWide(Base64Encode(html.data(), static_cast<int32_t>(html.size())));
}

}  // namespace

namespace chat {

bool IsInBrowserTable(std::int64_t browserId) {
  os::MutexLock lock(Table().mutex);
  return Table().browsers.count(browserId) != 0;
}

std::size_t BrowserTableSize() {
  os::MutexLock lock(Table().mutex);
  return Table().browsers.size();
}

}  // namespace chat

// ---- CBrowserHandler ---------------------------------------------------------------

void CBrowserHandler::SetOwner(CCefBrowserUI* control, ICefBrowserHandler* owner) {
  os::MutexLock lock(m_lock);
  m_control = control;
  m_owner = owner;
}

CefRefPtr<CefBrowser> CBrowserHandler::GetBrowser() {
  os::MutexLock lock(m_lock);
  return m_browser;
}

bool CBrowserHandler::Serves(const CCefBrowserUI* control) {
  os::MutexLock lock(m_lock);
  return control != nullptr && m_control == control;
}

void CBrowserHandler::CloseBrowser(bool force) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefRefPtr<CBrowserHandler> self(this);
    CefPostTask(TID_UI, [self, force] { self->CloseBrowser(force); });
    return;
  }
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (browser) os::DestroyWindow(browser->GetHost()->GetWindowHandle());
}

void CBrowserHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  os::MutexLock lock(m_lock);
  m_browser = browser;
  m_browserId = browser->GetIdentifier();
  {
    os::MutexLock table(Table().mutex);
    Table().browsers[m_browserId] = browser;
  }
  // The control is the program's UI thread's: the browser reaches it there.
  if (m_control != nullptr && m_control->GetManager() != nullptr) {
    const HWND paintWindow = m_control->GetManager()->GetPaintWindow();
    CCefBrowserUI* control = m_control;
    CefRefPtr<CBrowserHandler> self(this);
    os::PostThreadTask(os::GetWindowThread(paintWindow), [self, control, browser] {
      if (self->Serves(control)) control->SetBrowser(browser);
    });
  }
  if (m_owner != nullptr) m_owner->OnAfterCreated(browser);
}

void CBrowserHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  os::MutexLock lock(m_lock);
  {
    os::MutexLock table(Table().mutex);
    if (Table().browsers.erase(browser->GetIdentifier()) == 0) return;
  }
  m_browser = nullptr;
}

bool CBrowserHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    const CefString& targetUrl, const CefString& targetFrameName,
                                    cef_window_open_disposition_t disposition, bool userGesture,
                                    const CefPopupFeatures& features, CefWindowInfo& windowInfo,
                                    CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                    CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  os::MutexLock lock(m_lock);
  if (m_owner == nullptr) return true;
  return m_owner->OnBeforePopup(browser, frame, targetUrl, targetFrameName, disposition, userGesture, features,
                                windowInfo, client, settings, extraInfo, noJavascriptAccess);
}

void CBrowserHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  cef_transition_type_t transition) {
  os::MutexLock lock(m_lock);
  if (m_owner != nullptr) m_owner->OnLoadStart(browser, frame, transition);
}

void CBrowserHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  os::MutexLock lock(m_lock);
  if (m_owner != nullptr) m_owner->OnLoadEnd(browser, frame, httpStatusCode);
}

void CBrowserHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, cef_errorcode_t code,
                                  const CefString&, const CefString&) {
  if (code == ERR_ABORTED || !frame) return;
  frame->LoadURL(ErrorPageUrl());
}

bool CBrowserHandler::OnRequestMediaAccessPermission(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                     const CefString& requestingOrigin,
                                                     std::uint32_t requestedPermissions,
                                                     CefRefPtr<CefMediaAccessCallback> callback) {
  // The engine's switches enable media streams; they are for the chat pages,
  // not for whatever page a link or a redirect brings.
  const std::string origin = requestingOrigin.ToString();
  const std::string domain = CAppConfig::Instance()->GetWebService(CAppConfig::WebService::kChatDomain);
  const bool chatPage = origin.rfind("https://", 0) == 0 && chat::IsHostOnDomain(chat::UrlHost(origin), domain);
  callback->Continue(chatPage ? requestedPermissions : static_cast<std::uint32_t>(CEF_MEDIA_PERMISSION_NONE));
  return true;
}

void CBrowserHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) {
  if (!model) return;
  model->Clear();
  const int flags = params ? params->GetEditStateFlags() : 0;
  if ((flags & CM_EDITFLAG_CAN_COPY) != 0) model->AddItem(kMenuCopy, L"复制");
  if ((flags & CM_EDITFLAG_CAN_PASTE) != 0) model->AddItem(kMenuPaste, L"粘贴");
}

bool CBrowserHandler::OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefContextMenuParams>, int commandId, int) {
  if (commandId == kMenuCopy) {
    if (frame) frame->Copy();
    return true;
  }
  if (commandId == kMenuPaste) {
    if (frame) frame->Paste();
    return true;
  }
  return false;
}

void CBrowserHandler::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                       const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) {
  os::SaveFileDialog dialog;
  dialog.title = L"请选择要保存的目录";
  dialog.filters = {{L"所有文件(*.*)", L"*.*"}};
  dialog.initialFolder = L"C:\\";
  dialog.fileName = suggestedName.ToWString();
  // Asking before an existing file is replaced: a download never overwrites
  // one silently.
  dialog.flags = os::OFN_EXPLORER | os::OFN_PATHMUSTEXIST | os::OFN_NOCHANGEDIR | os::OFN_OVERWRITEPROMPT;
  const std::optional<std::wstring> path = os::GetSaveFileNameW(dialog);
  // A callback never continued cancels the download.
  if (path && callback) callback->Continue(CefString(*path), false);
}

// ---- CCefBrowserUI -----------------------------------------------------------------

CCefBrowserUI::~CCefBrowserUI() {
  if (m_handler) m_handler->SetOwner(nullptr, nullptr);
}

bool CCefBrowserUI::CreateBrowser(ICefBrowserHandler* owner, const CDuiString& url) {
  if (m_handler) m_handler->SetOwner(nullptr, nullptr);
  m_handler = new CBrowserHandler();
  m_url = url;
  m_handler->SetOwner(this, owner);
  CefWindowInfo info;
  info.style = kBrowserWindowStyle;
  info.window_name = CefString(GetName().GetData());
  const CDuiRect& rc = GetPos();
  info.x = rc.left;
  info.y = rc.top;
  info.width = rc.right - rc.left;
  info.height = rc.bottom - rc.top;
  info.parent_window = GetManager() != nullptr ? GetManager()->GetPaintWindow() : nullptr;
  return CefBrowserHost::CreateBrowser(info, m_handler, CefString(url.GetData()), CefBrowserSettings(), nullptr,
                                       nullptr);
}

void CCefBrowserUI::SetBrowser(CefRefPtr<CefBrowser> browser) {
  m_browser = std::move(browser);
  if (m_browser && IsVisible()) ShowBrowserWindow(true);
  NeedParentUpdate();
}

void CCefBrowserUI::LoadURL(const CDuiString& url) {
  if (!m_browser) return;
  if (CefRefPtr<CefFrame> frame = m_browser->GetMainFrame()) frame->LoadURL(CefString(url.GetData()));
}

void CCefBrowserUI::CloseBrowser() {
  if (m_handler) m_handler->CloseBrowser(true);
}

void CCefBrowserUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (!m_browser) return;
  if (rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0) return;
  os::SetWindowPos(m_browser->GetHost()->GetWindowHandle(), nullptr, rc.left, rc.top, rc.right - rc.left,
                   rc.bottom - rc.top, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

void CCefBrowserUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  if (m_browser) ShowBrowserWindow(bVisible);
}

void CCefBrowserUI::SetInternVisible(bool bVisible) {
  if (m_browser) ShowBrowserWindow(bVisible);
}

void CCefBrowserUI::ShowBrowserWindow(bool show) {
  os::ShowWindow(m_browser->GetHost()->GetWindowHandle(), show ? os::SW_SHOWNOACTIVATE : os::SW_HIDE);
}

void* CCefBrowserUI::GetInterface(const wchar_t* pstrName) {
  if (SameName(pstrName, L"CefBrowser")) return this;
  return CControlUI::GetInterface(pstrName);
}

// ---- CBrowserWnd -------------------------------------------------------------------

void CBrowserWnd::Init(HWND parent, const CDuiString& url, ICefBrowserHandler* owner) {
  m_parent = parent;
  m_url = url;
  m_owner = owner;
}

void CBrowserWnd::InitWindow() {
  SetIcon(kBrowserWindowIcon);
  m_browserUI = static_cast<CCefBrowserUI*>(m_pm.FindControl(L"cefbrowser"));
  if (m_owner == nullptr) m_owner = this;
  if (m_browserUI != nullptr) m_browserUI->CreateBrowser(m_owner, m_url);
}

void CBrowserWnd::LoadURL(const CDuiString& url) {
  if (m_browserUI != nullptr) m_browserUI->LoadURL(url);
}

void CBrowserWnd::SendProcessMessage(CefProcessId process, CefRefPtr<CefProcessMessage> message) {
  if (m_browserUI == nullptr || !m_browserUI->GetBrowser()) return;
  if (CefRefPtr<CefFrame> frame = m_browserUI->GetBrowser()->GetMainFrame()) {
    frame->SendProcessMessage(process, std::move(message));
  }
}

CControlUI* CBrowserWnd::CreateControl(const wchar_t* pstrClass) {
  if (SameName(pstrClass, L"CefBrowser")) return new CCefBrowserUI();
  return nullptr;
}

LRESULT CBrowserWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (m_browserUI != nullptr) m_browserUI->CloseBrowser();
  m_browserUI = nullptr;
  return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

LRESULT CBrowserWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (wParam == os::SC_CLOSE) {
    bHandled = true;
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void CBrowserWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
