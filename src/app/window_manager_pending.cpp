// Not yet built: the feature windows, the global hot keys and the dialog
// hook. Until they come, no feature window exists (creating them only
// records the main window), a hot key is recorded by name and never bound,
// the forwarders show nothing and the presentation tools draw nothing
// (their hide operations already stop the main window's follow timers).
#include "app/window_manager.h"

#include "os/window_system.h"

void CWindowManager::CreateAllWindows(os::WindowHandle mainWindow) {
  m_hwndMain = mainWindow;
  m_hotKeyScrTrans = 0;
  m_hotKeyInput = 0;
  m_hotKeySearch = 0;
  m_hotKeyTrans = 0;
}

void CWindowManager::CloseAllWindows() {}

void CWindowManager::RegisterHotKey(const CDuiString& name) {
  os::MutexLock lock(m_hotKeyNamesMutex);
  m_requestedHotKeys.push_back(name);
}

void CWindowManager::InstallDialogHook() {}

void CWindowManager::ReloadChatPage() {}

void CWindowManager::ShowSearchIcon(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowTransSource(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowScrTransResult(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowSearchWnd(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::SearchSelection() {}
void CWindowManager::SendChatText(const std::wstring&, bool) {}

void CWindowManager::ShowDrawingOverlay() {}
void CWindowManager::HideDrawingOverlay() {}
void CWindowManager::SetPenDown() {}
void CWindowManager::SetPenUp() {}
void CWindowManager::RecreateDrawingOverlay() {}
void CWindowManager::MoveMagnifier(int, int) {}
void CWindowManager::HideMagnifier() { os::KillTimer(m_hwndMain, 1235); }
void CWindowManager::MoveLaserPointer(int, int) {}
void CWindowManager::HideLaserPointer() { os::KillTimer(m_hwndMain, 1234); }
void CWindowManager::MoveSpotlight(int, int) {}
void CWindowManager::HideSpotlight() { os::KillTimer(m_hwndMain, 1236); }
void CWindowManager::StopPenCountdown() { os::KillTimer(m_hwndMain, 400); }
void CWindowManager::HideTransWnd() {}
void CWindowManager::SetScrTransMode(int) {}
void CWindowManager::ShowGeneralMessage(const std::wstring&, int) {}
void CWindowManager::ShowTipMessage(const std::wstring&) {}
