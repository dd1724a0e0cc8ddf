// Readers of the programs the registry knows: the App Paths entries and the
// uninstall entries of installed software, over the registry stand-in.
// Nothing in the program calls them; the application list comes from the
// Start menu and the desktop entries.
#pragma once

#include <string>
#include <vector>

struct AppPathEntry {
  std::wstring name;  // the lower-cased subkey name
  std::wstring path;  // the lower-cased default value
  bool operator==(const AppPathEntry&) const = default;
};

struct UninstallEntry {
  std::wstring displayName;
  std::wstring uninstallString;
  std::wstring installFolder;  // from the uninstall command, lower case, or empty
  std::wstring iconPath;       // from DisplayIcon, lower case, or empty
  bool operator==(const UninstallEntry&) const = default;
};

// Both views on a 64-bit system (the 32-bit view first), sorted by name,
// repeats of both fields removed.
std::vector<AppPathEntry> ReadAppPaths();
std::vector<AppPathEntry> ReadAppPathsKey(const std::wstring& keyPath);
// Both machine-wide views, then the current user's; sorted by display name,
// entries repeating the display name and uninstall command of their
// predecessor removed.
std::vector<UninstallEntry> ReadUninstallEntries();
std::vector<UninstallEntry> ReadUninstallKey(const std::wstring& keyPath);
std::vector<UninstallEntry> ReadUserUninstallEntries();

// True on a 64-bit processor architecture.
bool Is64BitWindows();
