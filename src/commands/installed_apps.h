// The installed-application list: the all-users Start menu's shortcuts,
// resolved to their programs, and the system's desktop entries, with the
// aliases of the two best-known office programs. The window manager holds
// the table; its scan thread runs ScanInstalledApps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/installed_app.h"
#include "os/seam.h"
#include "os/window_handle.h"

// The installed-application table the voice commands read: the window
// manager's, which start-up installs; the default is empty.
class IInstalledAppTable {
 public:
  virtual ~IInstalledAppTable() = default;
  // A copy of the table, in scan order.
  virtual std::vector<InstalledApp> GetInstalledAppList() = 0;
};
IInstalledAppTable& GetInstalledAppTable();
IInstalledAppTable* InstallInstalledAppTable(IInstalledAppTable* table);

// The Start menu ("Microsoft/Windows/Start Menu/Programs" under the
// machine-wide data folder), then the desktop entries, in scan order with
// duplicates kept.
std::vector<InstalledApp> ScanInstalledApps();

// The Start menu's shortcuts whose targets are programs.
std::vector<InstalledApp> ScanStartMenuShortcuts();
// The desktop entries of $XDG_DATA_HOME/applications, then of each
// $XDG_DATA_DIRS/applications (an entry id seen earlier hides a later one):
// applications that are not hidden, not NoDisplay, not for a terminal and
// whose Exec program is found on PATH; the path is the entry's file.
std::vector<InstalledApp> ScanDesktopEntries();

// Result codes of ResolveShortcut, as the system's COM calls give them.
inline constexpr std::int32_t kResolveOk = 0;            // S_OK
inline constexpr std::int32_t kResolveNoPath = 1;        // S_FALSE: the link holds no path
inline constexpr std::int32_t kResolveFailed = -2147467259;  // E_FAIL: the file is no readable link

// The raw stored target of a ".lnk" file into a buffer of 260 UTF-16 units
// (cut to fit, always zero-ended): the environment-variable block's target
// when the link has one (so "%windir%\..." stays as stored), else the path
// of its ID list. The buffer is emptied first; the owner is unused.
std::int32_t ResolveShortcut(os::WindowHandle owner, const std::wstring& lnkPath, char16_t (&buffer)[260]);

// Code page 936 text to wide text (no process-wide locale is touched).
std::wstring AnsiToWideC(const std::string& text);

// True when the texts are equal without regard to case.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
