// Not yet built: the feature windows, the global hot keys and the dialog
// hook. Until they come, no feature window exists (creating them only
// records the main window), a hot key is recorded by name and never bound,
// and the forwarders show nothing.
#include "app/window_manager.h"

void CWindowManager::CreateAllWindows(os::WindowHandle mainWindow) {
  m_hwndMain = mainWindow;
  m_hotKeyScrTrans = 0;
  m_hotKeyInput = 0;
  m_hotKeySearch = 0;
  m_hotKeyTrans = 0;
}

void CWindowManager::CloseAllWindows() {}

void CWindowManager::RegisterHotKey(const CDuiString& name) {
  std::lock_guard<std::mutex> lock(m_hotKeyNamesMutex);
  m_requestedHotKeys.push_back(name);
}

void CWindowManager::InstallDialogHook() {}

void CWindowManager::ShowSearchIcon(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowTransSource(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowScrTransResult(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::ShowSearchWnd(os::WindowHandle, int, int, const CDuiString&) {}
void CWindowManager::SearchSelection() {}
void CWindowManager::SendChatText(const std::wstring&, bool) {}
