#include "commands/registry_apps.h"

#include <algorithm>
#include <cwctype>

#include "os/registry.h"

namespace {

using os::RegistryHive;

constexpr std::size_t kNameBufferChars = 256;
const std::wstring kAppPaths32 = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::wstring kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::wstring kUninstall32 = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

std::wstring WithoutQuotes(std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'"'), text.end());
  return text;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The subkeys whose names the system's 256-character buffer can hold.
std::vector<std::wstring> ReadableSubkeys(RegistryHive hive, const std::wstring& keyPath) {
  std::vector<std::wstring> names = os::RegistrySubkeys(hive, keyPath);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::wstring& name) { return name.size() >= kNameBufferChars; }),
              names.end());
  return names;
}

std::vector<UninstallEntry> ReadUninstall(RegistryHive hive, const std::wstring& keyPath) {
  std::vector<UninstallEntry> entries;
  for (const std::wstring& name : ReadableSubkeys(hive, keyPath)) {
    const std::wstring key = keyPath + L"\\" + name;
    const std::optional<std::uint32_t> systemComponent = os::RegistryReadDword(hive, key, L"SystemComponent");
    const bool hidden = systemComponent && *systemComponent != 0;
    UninstallEntry entry;
    entry.displayName = os::RegistryReadString(hive, key, L"DisplayName").value_or(L"");
    if (Contains(entry.displayName, L"OEM Application Profile")) continue;
    entry.uninstallString = os::RegistryReadString(hive, key, L"UninstallString").value_or(L"");
    const std::wstring lowerCommand = Lower(entry.uninstallString);
    if (Contains(lowerCommand, L"msiexec.exe /") || Contains(lowerCommand, L"\\programdata\\package cache\\")) continue;
    std::wstring folder = WithoutQuotes(entry.uninstallString);
    const std::size_t slash = folder.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 0) folder.erase(slash);
    folder = Lower(folder);
    entry.installFolder = Contains(folder, L":\\") ? folder : L"";
    if (const std::optional<std::wstring> icon = os::RegistryReadString(hive, key, L"DisplayIcon")) {
      std::wstring path = WithoutQuotes(*icon);
      const std::size_t comma = path.rfind(L',');
      if (comma != std::wstring::npos && comma > 0) path.erase(comma);
      path = Lower(path);
      const std::size_t exe = path.find(L".exe");
      const bool usable = Contains(path, L":\\") && exe != std::wstring::npos && exe + 4 == path.size() &&
                          !Contains(path, L"\\unin") && !Contains(path, L"\\programdata\\package cache\\") &&
                          !Contains(path, L"\\msiexec.exe");
      entry.iconPath = usable ? path : L"";
    }
    if (!hidden && !entry.displayName.empty() && !entry.uninstallString.empty()) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

bool Is64BitWindows() { return sizeof(void*) == 8; }

std::vector<AppPathEntry> ReadAppPathsKey(const std::wstring& keyPath) {
  std::vector<AppPathEntry> entries;
  if (!os::RegistryKeyExists(RegistryHive::kLocalMachine, keyPath)) return entries;
  for (const std::wstring& name : ReadableSubkeys(RegistryHive::kLocalMachine, keyPath)) {
    const std::optional<std::wstring> value =
        os::RegistryReadString(RegistryHive::kLocalMachine, keyPath + L"\\" + name, L"");
    if (value && !value->empty()) entries.push_back({Lower(name), Lower(*value)});
  }
  return entries;
}

std::vector<AppPathEntry> ReadAppPaths() {
  std::vector<AppPathEntry> entries;
  if (Is64BitWindows()) entries = ReadAppPathsKey(kAppPaths32);
  for (AppPathEntry& entry : ReadAppPathsKey(kAppPaths)) entries.push_back(std::move(entry));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const AppPathEntry& a, const AppPathEntry& b) { return a.name < b.name; });
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

std::vector<UninstallEntry> ReadUninstallKey(const std::wstring& keyPath) {
  return ReadUninstall(RegistryHive::kLocalMachine, keyPath);
}

std::vector<UninstallEntry> ReadUserUninstallEntries() { return ReadUninstall(RegistryHive::kCurrentUser, kUninstall); }

std::vector<UninstallEntry> ReadUninstallEntries() {
  std::vector<UninstallEntry> entries;
  if (Is64BitWindows()) entries = ReadUninstallKey(kUninstall32);
  for (UninstallEntry& entry : ReadUninstallKey(kUninstall)) entries.push_back(std::move(entry));
  for (UninstallEntry& entry : ReadUserUninstallEntries()) entries.push_back(std::move(entry));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UninstallEntry& a, const UninstallEntry& b) { return a.displayName < b.displayName; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const UninstallEntry& a, const UninstallEntry& b) {
                              return a.displayName == b.displayName && a.uninstallString == b.uninstallString;
                            }),
                entries.end());
  return entries;
}
