#include "app/window_manager.h"

CWindowManager* CWindowManager::GetInstance() {
  // Never freed: worker threads may still post to the main window through it
  // while the process ends.
  static CWindowManager* const instance = new CWindowManager();
  return instance;
}

void CWindowManager::SetMainWindow(os::WindowHandle mainWindow) { m_hwndMain = mainWindow; }

CDuiString CWindowManager::GetDialogText() const { return m_dialogText; }

std::vector<InstalledApp> CWindowManager::GetInstalledAppList() const {
  os::MutexLock lock(m_installedAppsMutex);
  return m_installedApps;
}
