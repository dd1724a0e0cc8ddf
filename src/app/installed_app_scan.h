// The installed-application scan that the window manager's dialog hook
// guards: it runs on a thread of its own and hands its table to the window
// manager, which swaps it in, removes the hook and tells the main window.
#pragma once

#include <vector>

#include "app/window_manager.h"
#include "os/seam.h"
#include "os/window_system.h"

// What the scan finds. The default is the commands' scan of the Start menu
// and the desktop entries (ScanInstalledApps); tests install one that raises
// dialogs on the scan thread.
class IInstalledAppScan {
 public:
  virtual ~IInstalledAppScan() = default;
  virtual std::vector<InstalledApp> Scan() = 0;
};

IInstalledAppScan& GetInstalledAppScan();
IInstalledAppScan* InstallInstalledAppScan(IInstalledAppScan* scan);

// The scan thread's body: RefreshInstalledApps for the window manager.
void InstalledAppsThread(CWindowManager* manager);
// Fills the window manager's table from the scan and reports the end.
void RefreshInstalledApps(CWindowManager* manager);

// The CBT procedure that presses Cancel in shortcut dialogs (class "#32770",
// a title containing "快捷").
os::Lresult DialogCancelHookProc(int code, os::Wparam wParam, os::Lparam lParam);
