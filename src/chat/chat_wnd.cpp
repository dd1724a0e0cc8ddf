#include "chat/chat_wnd.h"

#include "chat/browser_app.h"
#include "chat/chat_script.h"
#include "chat/chat_urls.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/dialogs.h"
#include "os/input.h"
#include "os/window_system.h"
#include "uilib/edit_ui.h"
#include "uilib/label_ui.h"
#include "uilib/slider_ui.h"

namespace {

constexpr DWORD kChildVisibleStyle = os::WS_CHILD | os::WS_VISIBLE;
constexpr int kTabCount = 4;
constexpr const wchar_t* kTabNames[kTabCount] = {L"tab_aigc", L"tab_ppt", L"tab_paint", L"tab_kimi"};

std::wstring LowerName(const CDuiString& name) { return os::AsciiLower(std::wstring_view(name.GetData())); }

bool SameName(const wchar_t* name, const wchar_t* known) {
  return name != nullptr && os::AsciiLower(std::wstring_view(name)) == os::AsciiLower(std::wstring_view(known));
}

}  // namespace

// ---- CWndUI --------------------------------------------------------------------

void CWndUI::SetPos(CDuiRect rc, bool bNeedInvalidate) {
  CContainerUI::SetPos(rc, bNeedInvalidate);
  Place();
}

void CWndUI::SetVisible(bool bVisible) {
  CContainerUI::SetVisible(bVisible);
  ShowHosted();
}

void CWndUI::SetInternVisible(bool bVisible) {
  CContainerUI::SetInternVisible(bVisible);
  ShowHosted();
}

void CWndUI::ShowHosted() {
  if (m_hWnd != nullptr) os::ShowWindow(m_hWnd, IsVisible() ? os::SW_SHOWNORMAL : os::SW_HIDE);
  Place();
}

void CWndUI::Place() {
  if (m_hWnd == nullptr || GetManager() == nullptr || os::IsZoomed(m_hWnd)) return;
  const HWND paint = GetManager()->GetPaintWindow();
  const CDuiRect& rc = GetPos();
  os::Point origin{rc.left, rc.top};
  if ((os::GetWindowStyle(m_hWnd) & os::WS_CHILD) == 0) origin = os::ClientToScreen(paint, origin);
  const bool shown = os::IsWindowVisible(paint) && IsVisible();
  os::SetWindowPos(m_hWnd, nullptr, static_cast<int>(origin.x), static_cast<int>(origin.y), rc.right - rc.left,
                   rc.bottom - rc.top,
                   os::SWP_NOZORDER | os::SWP_NOACTIVATE | (shown ? os::SWP_SHOWWINDOW : os::SWP_HIDEWINDOW));
}

// ---- CChatCefWnd ---------------------------------------------------------------

CChatCefWnd::CChatCefWnd() { m_pm.SetNeedDPI(false); }

const CNotifyPump::MessageMap* CChatCefWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CChatCefWnd>(DUI_MSGTYPE_RETURN, L"", &CChatCefWnd::OnReturn),
                                  MapEntry<CChatCefWnd>(DUI_MSGTYPE_SELECTCHANGED, L"", &CChatCefWnd::OnSelectChanged),
                                  MapEntry<CChatCefWnd>(DUI_MSGTYPE_VALUECHANGED, L"", &CChatCefWnd::OnValueChanged),
                                  MapEntry<CChatCefWnd>(DUI_MSGTYPE_TEXTCHANGED, L"", &CChatCefWnd::OnTextChanged),
                                  MapEntry<CChatCefWnd>(DUI_MSGTYPE_ITEMSELECT, L"", &CChatCefWnd::OnItemSelect),
                              }};
  return &map;
}

void CChatCefWnd::InitWindow() {
  const int width = static_cast<int>(os::GetScreenWidth() * 0.8);
  const int height = static_cast<int>(os::GetScreenHeight() * 0.8);
  os::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  CenterWindow();
  os::ShowWindow(m_hWnd, os::SW_HIDE);
  if (CControlUI* toolbar = m_pm.FindControl(L"toolbar")) toolbar->SetVisible(false);

  const chat::ChatPageInputs inputs = chat::ReadChatPageInputs();
  m_chatPlace = static_cast<CWndUI*>(m_pm.FindControl(L"browserwnd"));
  m_pptPlace = static_cast<CWndUI*>(m_pm.FindControl(L"browserwnd_ppt"));
  m_chatBrowser = CreateBrowserWindow(chat::FirstChatPageUrl(inputs), true, L"browserwnd");
  m_pptBrowser = CreateBrowserWindow(chat::FirstPresentationPageUrl(inputs), false, L"browserwnd_ppt");

  if (auto* option = static_cast<COptionUI*>(m_pm.FindControl(L"switch_option_context"))) {
    const std::string context = CAppConfig::Instance()->GetGptContext();
    if (context == "1" || context == "0") {
      const bool on = context == "1";
      option->SetText(on ? L"ON" : L"OFF");
      option->SetTextPadding(CDuiRect(on ? -20 : 20, 0, 0, 0));
      option->Selected(on, false);
    }
  }
  if (auto* body = static_cast<CTabLayoutUI*>(m_pm.FindControl(L"chat_body"))) body->SelectItem(0);
}

CBrowserWnd* CChatCefWnd::CreateBrowserWindow(const std::wstring& url, bool visible, const wchar_t* place) {
  auto* window = new CBrowserWnd();
  window->Init(m_hWnd, CDuiString(url.c_str()), this);
  // A failed creation deletes the object with its window.
  if (window->Create(m_hWnd, L"Talvex", visible ? kChildVisibleStyle : os::WS_CHILD, os::WS_EX_TOOLWINDOW) ==
      nullptr) {
    return nullptr;
  }
  if (auto* wndUI = static_cast<CWndUI*>(m_pm.FindControl(place))) {
    wndUI->Attach(window->GetHWND());
    wndUI->Place();
  }
  return window;
}

CControlUI* CChatCefWnd::CreateControl(const wchar_t* pstrClass) {
  if (SameName(pstrClass, L"CefBrowser")) return new CCefBrowserUI();
  if (SameName(pstrClass, L"Wnd")) return new CWndUI();
  return nullptr;
}

int CChatCefWnd::GetCurTab() {
  auto* body = static_cast<CTabLayoutUI*>(m_pm.FindControl(L"chat_body"));
  return body != nullptr ? body->GetCurSel() : -1;
}

void CChatCefWnd::NavigateTab(bool force) {
  if (m_chatBrowser == nullptr) return;
  if (m_loaded && !force) return;
  const chat::ChatPageInputs inputs = chat::ReadChatPageInputs();
  const std::wstring chatUrl = chat::ChatPageUrl(inputs);
  // Without a chat host nothing is loaded, and the first load is still to come.
  if (chatUrl.empty()) return;
  m_loaded = true;
  const std::wstring pptUrl = chat::PresentationPageUrl(inputs);
  if (m_pptBrowser != nullptr && !pptUrl.empty()) m_pptBrowser->LoadURL(CDuiString(pptUrl.c_str()));
  m_chatBrowser->LoadURL(CDuiString(chatUrl.c_str()));
}

void CChatCefWnd::InputText(const std::wstring& text, bool maximize) {
  os::ShowWindow(m_hWnd, os::SW_SHOW);
  if (maximize && !os::IsZoomed(m_hWnd)) SendMessage(os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
  if (!text.empty()) {
    RunScript(chat::BuildChatScript(chat::ChatScript::Input, CAppConfig::Instance()->GetMouseType(), text));
  }
}

void CChatCefWnd::SendText(const std::wstring& text, bool maximize) {
  os::SetWindowPos(m_hWnd, os::HWND_TOP, 0, 0, 0, 0, os::SWP_NOSIZE | os::SWP_NOMOVE | os::SWP_SHOWWINDOW);
  os::SetForegroundWindow(m_hWnd);  // what that call does without SWP_NOACTIVATE
  if (maximize && text.empty() && !os::IsZoomed(m_hWnd)) SendMessage(os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
  if (text.empty()) return;
  if (auto* tab = static_cast<COptionUI*>(m_pm.FindControl(L"cef_tabbtn_aigc"))) tab->Selected(true, true);
  RunScript(chat::BuildChatScript(chat::ChatScript::Send, CAppConfig::Instance()->GetMouseType(), text));
  if (CControlUI* edit = m_pm.FindControl(L"chat_edit")) edit->SetText(L"");
}

void CChatCefWnd::HideWindow() { os::ShowWindow(m_hWnd, os::SW_HIDE); }

void CChatCefWnd::RunScript(const std::wstring& script, CBrowserWnd* target) {
  CBrowserWnd* browser = target != nullptr ? target : m_chatBrowser;
  if (browser == nullptr) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kClientMessageName);
  message->GetArgumentList()->SetString(0, CefString(script));
  browser->SendProcessMessage(PID_RENDERER, message);
}

void CChatCefWnd::SendEditText() {
  if (!IsNetworkConnected()) {
    os::MessageBoxW(m_hWnd, L"请检查网络", L"网络异常", os::MB_OK);
    return;
  }
  CControlUI* edit = m_pm.FindControl(L"chat_edit");
  if (edit == nullptr) return;
  const std::wstring text = edit->GetText().GetData();
  if (text.empty()) return;
  RunScript(chat::BuildChatScript(chat::ChatScript::Send, CAppConfig::Instance()->GetMouseType(), text));
  edit->SetText(L"");
}

void CChatCefWnd::Clear() {
  CControlUI* go = m_pm.FindControl(L"btn_go");
  if (go != nullptr && go->IsEnabled()) RunScript(chat::BuildChatScript(chat::ChatScript::Clear, "", L""));
}

void CChatCefWnd::OnClick(TNotifyUI& msg) {
  const std::wstring name = LowerName(msg.pSender->GetName());
  if (name == L"close_btn") {
    HideWindow();
  } else if (name == L"maxbtn") {
    SendMessage(os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
  } else if (name == L"restorebtn") {
    SendMessage(os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
  } else if (name == L"minbtn") {
    SendMessage(os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
  } else if (name == L"btn_go") {
    SendEditText();
  } else if (name == L"btn_clean") {
    Clear();
  } else if (name == L"btn_reload" || name == L"cef_tabbtn_paint" || name == L"cef_tabbtn_kimi") {
    NavigateTab(true);
  }
}

void CChatCefWnd::OnReturn(TNotifyUI&) { SendEditText(); }

void CChatCefWnd::OnSelectChanged(TNotifyUI& msg) {
  const std::wstring name = LowerName(msg.pSender->GetName());
  // The context switch shows the setting; what it changes is not settled.
  if (name == L"switch_option_context") return;
  if (name.rfind(L"cef_tabbtn", 0) != 0) return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(L"Option"));
  if (option == nullptr || !option->IsSelected()) return;
  auto* body = static_cast<CTabLayoutUI*>(m_pm.FindControl(L"chat_body"));
  if (body == nullptr) return;
  const CDuiString page = msg.pSender->GetUserData();
  for (int i = 0; i < kTabCount; ++i) {
    if (page == kTabNames[i]) body->SelectItem(i);
  }
}

void CChatCefWnd::OnValueChanged(TNotifyUI& msg) {
  if (LowerName(msg.pSender->GetName()) != L"font_slider") return;
  // The slider's value is read and, for now, changes nothing.
  if (auto* slider = dynamic_cast<CSliderUI*>(msg.pSender)) (void)slider->GetValue();
}

LRESULT CChatCefWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_SHOWWINDOW || uMsg == os::WM_WINDOWPOSCHANGED) {
    PlaceBrowsers();
  } else if (uMsg == os::WM_KEYDOWN && wParam == os::VK_ESCAPE) {
    HideWindow();
  }
  bHandled = false;
  return 0;
}

void CChatCefWnd::PlaceBrowsers() {
  if (m_chatPlace != nullptr) m_chatPlace->Place();
  if (m_pptPlace != nullptr) m_pptPlace->Place();
}

bool CChatCefWnd::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& targetUrl,
                                const CefString&, cef_window_open_disposition_t, bool, const CefPopupFeatures&,
                                CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&,
                                CefRefPtr<CefDictionaryValue>&, bool*) {
  using W = CAppConfig::WebService;
  const std::string url = targetUrl.ToString();
  if (chat::IsPresentationPopup(url, CAppConfig::Instance()->GetWebService(W::kChatDomain))) {
    // The window is this thread's: the load and the tab change happen there.
    const HWND window = m_hWnd;
    os::PostThreadTask(os::GetWindowThread(window), [this, window, wide = targetUrl.ToWString()] {
      if (os::IsWindow(window)) ShowPresentation(wide);
    });
  }
  return true;
}

void CChatCefWnd::ShowPresentation(const std::wstring& url) {
  if (m_pptBrowser != nullptr) m_pptBrowser->LoadURL(CDuiString(url.c_str()));
  if (auto* tab = static_cast<COptionUI*>(m_pm.FindControl(L"cef_tabbtn_ppt"))) tab->Selected(true, true);
}

void CChatCefWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
