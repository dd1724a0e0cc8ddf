// The window manager's feature windows: creating and closing them, the
// presentation tools, the search icon and the pen animation, the selection
// search, and the forwarders to the windows of other subsystems (the chat,
// screen-translation, text-translation, desktop-subtitle, tip and
// message-bar windows), which do nothing while their window does not exist.
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/overlays.h"
#include "app/window_manager.h"
#include "chat/chat_wnd.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/input.h"
#include "os/window_system.h"
#include "translate/scr_trans_wnd.h"
#include "translate/search_wnd.h"
#include "ui/message_windows.h"

namespace {

constexpr std::uintptr_t kLaserFollowTimer = 1234;
constexpr std::uintptr_t kMagnifierFollowTimer = 1235;
constexpr std::uintptr_t kSpotlightFollowTimer = 1236;
constexpr std::uintptr_t kPenCountdownTimer = 400;

constexpr DWORD kPointerStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
constexpr DWORD kPopupStyle = 0x808C0000;    // and WS_THICKFRAME
constexpr DWORD kToolExStyle = os::WS_EX_TOOLWINDOW;
constexpr DWORD kClickThroughExStyle = os::WS_EX_TOOLWINDOW | os::WS_EX_TRANSPARENT;
// WS_POPUP | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
constexpr DWORD kChatStyle = 0x828F0000;
constexpr DWORD kChatExStyle = 0x10;  // WS_EX_ACCEPTFILES
constexpr DWORD kTipMsgStyle = 0x10CF0000;  // WS_OVERLAPPEDWINDOW | WS_VISIBLE, hidden at once
constexpr DWORD kMessageBarStyle = 0x100;

template <typename Window>
Window* CreateHidden(const wchar_t* name, DWORD style, DWORD exStyle) {
  auto* window = new Window();
  // A failed creation goes unnoticed: the window object is gone with its
  // window (it deletes itself) and the slot stays null, so the operations
  // act on nothing.
  const HWND hwnd = window->Create(nullptr, name, style, exStyle, os::CW_USEDEFAULT, os::CW_USEDEFAULT,
                                   os::CW_USEDEFAULT, os::CW_USEDEFAULT);
  return hwnd != nullptr ? window : nullptr;
}

void CloseWindow(CWindowWnd* window) {
  if (window != nullptr && window->GetHWND() != nullptr) window->Close(1);
}

// Runs work on the UI thread (the main window's), at once when called there:
// the message windows' controls are the UI thread's, and a worker (the
// dictation's failure report) also shows a message. Without a main window
// the message windows are gone too, and nothing runs.
template <typename Work>
void OnUiThread(os::WindowHandle mainWindow, Work work) {
  const std::thread::id ui = os::GetWindowThread(mainWindow);
  if (ui == std::this_thread::get_id()) {
    work();
  } else if (ui != std::thread::id()) {
    os::PostThreadTask(ui, std::move(work));
  }
}

}  // namespace

// ---- life cycle ----------------------------------------------------------------

void CWindowManager::CreateAllWindows(os::WindowHandle mainWindow) {
  m_hwndMain = mainWindow;
  // In the table's order.
  m_chatCefWnd = CreateHidden<CChatCefWnd>(L"NorbrookChat", kChatStyle, kChatExStyle);
  m_iconWnd = CreateHidden<CIconWnd>(L"iconwnd", kPointerStyle, kToolExStyle);
  m_searchWnd = CreateHidden<CSearchWnd>(L"searchwnd", kPopupStyle, kToolExStyle);
  m_transWnd = CreateHidden<CTransWnd>(L"transwnd", kPopupStyle, kToolExStyle);
  m_scrTransWnd = CreateHidden<CScrTransWnd>(L"scrtranswnd", kPopupStyle, kToolExStyle);
  m_penWnd = CreateHidden<CPenWnd>(L"penwnd", kPointerStyle, kToolExStyle);
  m_lpWnd = CreateHidden<CLPWnd>(L"lpwnd", kPointerStyle, kToolExStyle);
  CreateDrawingOverlay();
  m_imageWnd = CreateHidden<CImageWnd>(L"ImageWnd", kPointerStyle, kToolExStyle);
  m_tuchuWnd = CreateHidden<CTuchuWnd>(L"TuchuWnd", kPointerStyle, kToolExStyle);
  m_tipMsgWnd = CreateHidden<TalvexTipMsgWnd>(L"tipMsgWnd", kTipMsgStyle, os::WS_EX_TOPMOST);
  if (m_tipMsgWnd != nullptr) m_tipMsgWnd->ShowTip();
  m_generalMsgWnd = CreateHidden<GeneralMsg>(L"GeneralMsgWnd", kMessageBarStyle, kClickThroughExStyle);
  if (m_generalMsgWnd != nullptr) m_generalMsgWnd->ShowMsgWindow();
  m_desktopWnd = CreateHidden<CDesktop>(L"desktop", kPopupStyle, kToolExStyle);
  m_hotKeyScrTrans = 0;
  m_hotKeyInput = 0;
  m_hotKeySearch = 0;
  m_hotKeyTrans = 0;
}

void CWindowManager::CreateDrawingOverlay() {
  m_huabiWnd = CreateHidden<CHuabiWnd>(L"huabi", kPointerStyle, kClickThroughExStyle);
}

void CWindowManager::CloseAllWindows() {
  // The order of the table; the windows delete themselves once gone, and the
  // laser dot and the pen animation only hide (they end with the process).
  CloseWindow(m_chatCefWnd);
  CloseWindow(m_iconWnd);
  CloseWindow(m_searchWnd);
  CloseWindow(m_transWnd);
  CloseWindow(m_scrTransWnd);
  CloseWindow(m_penWnd);
  CloseWindow(m_lpWnd);
  CloseWindow(m_huabiWnd);
  CloseWindow(m_imageWnd);
  CloseWindow(m_tuchuWnd);
  CloseWindow(m_tipMsgWnd);
  CloseWindow(m_generalMsgWnd);
  CloseWindow(m_desktopWnd);
  m_chatCefWnd = nullptr;
  m_iconWnd = nullptr;
  m_searchWnd = nullptr;
  m_transWnd = nullptr;
  m_scrTransWnd = nullptr;
  m_desktopWnd = nullptr;
  m_penWnd = nullptr;
  m_lpWnd = nullptr;
  m_huabiWnd = nullptr;
  m_imageWnd = nullptr;
  m_tuchuWnd = nullptr;
  m_tipMsgWnd = nullptr;
  m_generalMsgWnd = nullptr;
}

// ---- presentation tools --------------------------------------------------------

void CWindowManager::ShowDrawingOverlay() {
  if (m_huabiWnd == nullptr) return;
  m_huabiWnd->ShowPanel();
  m_huabiWnd->m_penDown = false;
}

void CWindowManager::HideDrawingOverlay() {
  if (m_huabiWnd != nullptr) m_huabiWnd->HidePanel();
}

void CWindowManager::SetPenDown() {
  if (m_huabiWnd != nullptr) m_huabiWnd->m_penDown = true;
}

void CWindowManager::SetPenUp() {
  if (m_huabiWnd != nullptr) m_huabiWnd->m_penDown = false;
}

void CWindowManager::RecreateDrawingOverlay() {
  if (m_huabiWnd != nullptr) {
    m_huabiWnd->m_penDown = false;
    CloseWindow(m_huabiWnd);  // it deletes itself once its window is gone
  }
  CreateDrawingOverlay();
}

void CWindowManager::MoveMagnifier(int x, int y) {
  if (m_imageWnd != nullptr) m_imageWnd->ShowAt(x, y);
}

void CWindowManager::HideMagnifier() {
  os::KillTimer(m_hwndMain, kMagnifierFollowTimer);
  if (m_imageWnd != nullptr) m_imageWnd->HideMagnifier();
}

void CWindowManager::MoveLaserPointer(int x, int y) {
  if (m_lpWnd != nullptr) m_lpWnd->ShowAt(x, y);
}

void CWindowManager::HideLaserPointer() {
  os::KillTimer(m_hwndMain, kLaserFollowTimer);
  if (m_lpWnd != nullptr) m_lpWnd->HidePointer();
}

void CWindowManager::MoveSpotlight(int x, int y) {
  if (m_tuchuWnd != nullptr) m_tuchuWnd->SetSpotlight(x, y);
}

void CWindowManager::HideSpotlight() {
  os::KillTimer(m_hwndMain, kSpotlightFollowTimer);
  if (m_tuchuWnd != nullptr) m_tuchuWnd->Hide();
}

void CWindowManager::ResetPresentationModes() {
  HideMagnifier();
  HideLaserPointer();
  HideSpotlight();
  HideDrawingOverlay();
  CAppConfig* config = CAppConfig::Instance();
  // The codes of the presentation-mode switch: 3 spotlight, 4 laser dot,
  // 5 magnifier, 6 drawing; shuma is the laser switch, tuchu the spotlight's.
  std::vector<int> tools = {1, 2};
  if (config->GetTuchu()) tools.push_back(3);
  if (config->GetShuma()) tools.push_back(4);
  if (config->GetFangdajing()) tools.push_back(5);
  if (config->GetHuabi()) tools.push_back(6);
  config->m_penToolList.Set(std::move(tools));
}

void CWindowManager::RestartPenCountdown() {
  os::KillTimer(m_hwndMain, kPenCountdownTimer);
  CAppConfig* config = CAppConfig::Instance();
  if (!config->GetDaojishi()) return;
  const int minutes = config->GetPenTime();
  if (minutes <= 0) return;
  // Fires five minutes before the end; a talk of five minutes or less gets
  // its signal after 10 s.
  const unsigned ms = minutes <= 5 ? 10'000u : static_cast<unsigned>(minutes - 5) * 60'000u;
  os::SetTimer(m_hwndMain, kPenCountdownTimer, ms);
}

void CWindowManager::StopPenCountdown() { os::KillTimer(m_hwndMain, kPenCountdownTimer); }

void CWindowManager::ShowPenAtCaret() {
  os::GUIThreadInfo info;
  if (!os::GetGUIThreadInfo(std::thread::id(), info) || info.hwndCaret == nullptr) return;
  const os::Point corner = os::ClientToScreen(info.hwndCaret, {info.rcCaret.right, info.rcCaret.bottom});
  if (m_penWnd != nullptr) m_penWnd->ShowAt(info.hwndCaret, static_cast<int>(corner.x), static_cast<int>(corner.y));
}

void CWindowManager::StopPenAnimation() {
  if (m_penWnd != nullptr) m_penWnd->StopAnimation();
}

void CWindowManager::ShowSearchIcon(os::WindowHandle focusWindow, int x, int y, const CDuiString& text) {
  if (m_iconWnd != nullptr) m_iconWnd->ShowAt(focusWindow, x, y, text);
}

void CWindowManager::HideSearchIcon() {
  if (m_iconWnd != nullptr) m_iconWnd->HideIcon();
}

// ---- the selection search ------------------------------------------------------

void CWindowManager::SearchSelection() {
  const os::Point cursor = os::GetCursorPos();
  if (os::WindowFromPoint(cursor) == nullptr) return;
  if (os::OpenClipboard(nullptr)) {
    os::EmptyClipboard();
    os::CloseClipboard();
  }
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent('C', 0, 0);
  os::Sleep(std::chrono::milliseconds(15));
  os::KeybdEvent('C', 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  // The earlier clipboard contents are not restored.
  std::wstring text;
  if (os::OpenClipboard(nullptr)) {
    if (os::IsClipboardFormatAvailable(os::CF_TEXT)) {
      if (const auto block = os::GetClipboardData(os::CF_TEXT)) text = os::ReadAnsiTextBlock(*block);
    } else if (os::IsClipboardFormatAvailable(os::CF_UNICODETEXT)) {
      if (const auto block = os::GetClipboardData(os::CF_UNICODETEXT)) text = os::ReadUnicodeTextBlock(*block);
    }
    os::CloseClipboard();
  }
  if (text.empty()) {
    HideSearchWnd();
  } else {
    ShowSearchWnd(os::HWND_TOPMOST, static_cast<int>(cursor.x), static_cast<int>(cursor.y), CDuiString(text));
  }
}

// ---- the search window ------------------------------------------------------------

void CWindowManager::ShowSearchWnd(os::WindowHandle zOrder, int x, int y, const CDuiString& text) {
  if (m_searchWnd != nullptr) m_searchWnd->ShowText(zOrder, x, y, text);
}

void CWindowManager::HideSearchWnd() {
  if (m_searchWnd != nullptr) m_searchWnd->Hide();
}

void CWindowManager::SetSearchPlayState(const std::string& language) {
  if (m_searchWnd != nullptr) m_searchWnd->SetPlayState(language);
}

// ---- the text-translation pop-up and the desktop subtitle ----------------------

void CWindowManager::ShowTransSource(os::WindowHandle zOrder, int x, int y, const CDuiString& text) {
  if (m_transWnd != nullptr) m_transWnd->SetSourceText(zOrder, x, y, text);
}

void CWindowManager::HideTransWnd() {
  if (m_transWnd != nullptr) m_transWnd->ResetAndHide();
}

void CWindowManager::StartDesktopTimer() {
  if (m_desktopWnd != nullptr) m_desktopWnd->StartClearTimer();
}

// ---- the chat window -----------------------------------------------------------

void CWindowManager::SendChatText(const std::wstring& text, bool maximize) {
  if (m_chatCefWnd == nullptr) return;
  os::SetWindowPos(m_chatCefWnd->GetHWND(), os::HWND_TOP, 0, 0, 0, 0,
                   os::SWP_NOSIZE | os::SWP_NOMOVE | os::SWP_SHOWWINDOW);
  m_chatCefWnd->SendText(text, maximize);
}

int CWindowManager::GetChatTab() { return m_chatCefWnd != nullptr ? m_chatCefWnd->GetCurTab() : -1; }

void CWindowManager::InputChatText(const std::wstring& text, bool flag) {
  if (m_chatCefWnd != nullptr) m_chatCefWnd->InputText(text, flag);
}

void CWindowManager::ReloadChatPage() {
  if (m_chatCefWnd != nullptr) m_chatCefWnd->NavigateTab(false);
}

void CWindowManager::NavigateChatTab(bool force) {
  if (m_chatCefWnd != nullptr) m_chatCefWnd->NavigateTab(force);
}

// ---- the screen-translation window -------------------------------------------

void CWindowManager::ShowScrTransResult(os::WindowHandle window, int x, int y, const CDuiString& text) {
  if (m_scrTransWnd != nullptr) m_scrTransWnd->ShowResult(window, x, y, text);
}

void CWindowManager::HideScrTransWnd() {
  if (m_scrTransWnd != nullptr) m_scrTransWnd->HideAndReset();
}

void CWindowManager::SetScrTransMode(int mode) {
  if (m_scrTransWnd != nullptr) m_scrTransWnd->SetKind(mode);
}

// ---- the message bar and the tip window ----------------------------------------

void CWindowManager::ShowGeneralMessage(const std::wstring& text, int ms) {
  OnUiThread(m_hwndMain, [this, text, ms] {
    if (m_generalMsgWnd == nullptr) return;
    m_generalMsgWnd->ShowText(text);
    m_generalMsgWnd->StartCloseTimer(static_cast<unsigned>(std::max(ms, 0)));
  });
}

void CWindowManager::ShowTipMessage(const std::wstring& text) {
  OnUiThread(m_hwndMain, [this, text] {
    if (m_tipMsgWnd == nullptr) return;
    m_tipMsgWnd->SetMessageText(text);
    m_tipMsgWnd->CenterWindow();
    m_tipMsgWnd->ShowWindow(true, true);
  });
}
