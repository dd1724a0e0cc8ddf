#include "app/input_hooks.h"

#include <string>

#include "app/main_wnd.h"
#include "app/window_manager.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/input.h"

namespace {

constexpr std::uintptr_t kDoublePressTimer = 2000;

os::WindowHandle MainWindow() { return os::FindWindowW(kMainWindowClass, nullptr); }

// A pending press waits for the double-press timer of the main window.
void StartPendingPress(CWindowManager& manager) {
  os::SetTimer(MainWindow(), kDoublePressTimer, os::GetDoubleClickTime() + 20);
  manager.m_triggerPending = true;
}

// The trigger's release (or a press while a session runs) closes the device
// microphone; a running session is ended.
void CloseMicrophone(bool sessionRunning) {
  CAppConfig::Instance()->SetMicrophone(false);
  if (sessionRunning) os::PostMessageW(MainWindow(), UM_VOICE_KEY_UP, 0, 0);
}

}  // namespace

bool IsChatWindowForeground() {
  const os::WindowHandle foreground = os::GetForegroundWindow();
  if (foreground == nullptr) return false;
  // The title as the system code page gives it, cut to 255 bytes.
  std::string title = WideToAnsi(os::GetWindowTextW(foreground));
  if (title.size() > 255) title.resize(255);
  return title == "NorbrookChat" || title == "chatcefwnd";
}

bool IsCtrlTrigger(unsigned pressedKey, unsigned triggerKey) {
  return triggerKey == os::VK_CONTROL &&
         (pressedKey == os::VK_CONTROL || pressedKey == os::VK_LCONTROL || pressedKey == os::VK_RCONTROL);
}

os::Lresult KeyboardHookProc(int code, os::Wparam wParam, os::Lparam lParam) {
  if (code != os::HC_ACTION || (wParam != os::WM_KEYDOWN && wParam != os::WM_KEYUP)) return 0;
  CWindowManager& manager = *CWindowManager::GetInstance();
  manager.m_triggerSource = 100;
  CAppConfig* config = CAppConfig::Instance();
  const unsigned trigger = static_cast<unsigned>(config->GetWakeupHotKeyVk());
  const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
  const bool matches = record.vkCode == trigger || IsCtrlTrigger(record.vkCode, trigger);
  if (!config->IsGlFunctionOff() || trigger == os::VK_MBUTTON || !matches) return 0;
  const bool sessionRunning = config->m_voiceIdle == 0;
  if (wParam == os::WM_KEYDOWN) {
    if (sessionRunning) {
      // A key press ends a session only once a short press was resolved.
      if (manager.m_shortPressSeen == 1) CloseMicrophone(true);
    } else if (!manager.m_triggerPending) {
      StartPendingPress(manager);
    }
  } else {
    manager.m_triggerPending = false;
    CloseMicrophone(sessionRunning);
  }
  return 1;
}

os::Lresult MouseHookProc(int code, os::Wparam wParam, os::Lparam lParam) {
  if (code != os::HC_ACTION) return 0;
  CAppConfig* config = CAppConfig::Instance();
  if (!config->IsGlFunctionOff()) return 0;
  const bool middleWatched = config->GetWakeupHotKeyVk() == static_cast<int>(os::VK_MBUTTON);
  int source = -1;
  bool down = false;
  switch (wParam) {
    case os::WM_LBUTTONDOWN: source = 1; down = true; break;
    case os::WM_LBUTTONUP: source = 1; break;
    case os::WM_RBUTTONDOWN: source = 2; down = true; break;
    case os::WM_RBUTTONUP: source = 2; break;
    case os::WM_MBUTTONDOWN: source = middleWatched ? 0 : -1; down = true; break;
    case os::WM_MBUTTONUP: source = middleWatched ? 0 : -1; break;
    default: break;
  }
  (void)lParam;
  if (source < 0) return 0;
  CWindowManager& manager = *CWindowManager::GetInstance();
  manager.m_triggerSource = source;
  const bool sessionRunning = config->m_voiceIdle == 0;
  if (down && !sessionRunning) {
    StartPendingPress(manager);
  } else {
    manager.m_triggerPending = false;
    CloseMicrophone(sessionRunning);
  }
  return 0;  // every mouse event goes on
}

bool CMainWnd::InstallInputHooks() {
  if (m_keyboardHook != nullptr || m_mouseHook != nullptr) RemoveInputHooks();
  if (CAppConfig::Instance()->GetWakeupHotKeyVk() != static_cast<int>(os::VK_MBUTTON)) {
    m_keyboardHook = os::SetLowLevelKeyboardHook(KeyboardHookProc);
  }
  m_mouseHook = os::SetLowLevelMouseHook(MouseHookProc);
  return m_keyboardHook != nullptr && m_mouseHook != nullptr;
}

void CMainWnd::RemoveInputHooks() {
  if (m_keyboardHook != nullptr) os::UnhookWindowsHookEx(m_keyboardHook);
  if (m_mouseHook != nullptr) os::UnhookWindowsHookEx(m_mouseHook);
  m_keyboardHook = nullptr;
  m_mouseHook = nullptr;
}
