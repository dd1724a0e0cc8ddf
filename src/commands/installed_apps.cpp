#include "commands/installed_apps.h"

#include <sys/stat.h>

#include <cwctype>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "commands/lnk/lnk.h"
#include "commands/lnk/lnk_format.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/codepage.h"
#include "os/command_line.h"
#include "os/desktop_entry.h"
#include "os/file_io.h"
#include "os/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStartMenuPrograms = "Microsoft/Windows/Start Menu/Programs";
constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;

// Calls visit for every entry below the folder, depth first in the order the
// file system lists them, and descends into a subfolder when it meets it. A
// folder already entered (the same device and inode, as a symlink loop
// leads back to) is not entered again.
void WalkFolder(const fs::path& folder, std::set<std::pair<dev_t, ino_t>>& entered,
                const std::function<void(const fs::directory_entry&)>& visit) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0 || !entered.insert({status.st_dev, status.st_ino}).second) return;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code kindError;
    if (entry.is_directory(kindError)) {
      WalkFolder(entry.path(), entered, visit);
    } else {
      visit(entry);
    }
  }
}

std::wstring Lower(const std::wstring& text) { return os::AsciiLower(text); }

bool IsUninstaller(const std::wstring& name) {
  return name.find(L"卸载") != std::wstring::npos || Lower(name).find(L"uninst") != std::wstring::npos;
}

InstalledApp MakeApp(const std::wstring& name, const std::u16string& path) {
  InstalledApp app;
  SetInstalledAppField(app.name, os::ToUtf16(name));
  SetInstalledAppField(app.path, path);
  return app;
}

// The record and, for the two office programs, their aliases.
void AppendWithAliases(std::vector<InstalledApp>& apps, const std::wstring& name, const std::u16string& path) {
  apps.push_back(MakeApp(name, path));
  if (name.find(L"Excel") != std::wstring::npos) {
    apps.push_back(MakeApp(L"表格", path));
  } else if (name.find(L"Word") != std::wstring::npos) {
    for (const wchar_t* alias : {L"文档", L"word", L"office"}) apps.push_back(MakeApp(alias, path));
  }
}

// The target of the environment-variable block, Unicode form first.
std::u16string EnvironmentTarget(const unsigned char* data, std::uint32_t size, std::uint32_t offset) {
  using lnk::format::U16;
  using lnk::format::U32;
  while (offset + 8 <= size) {
    const std::uint32_t blockSize = U32(data, size, offset);
    if (blockSize < 4 || blockSize > size - offset) break;
    if (U32(data, size, offset + 4) == kEnvironmentBlockSignature && blockSize >= kEnvironmentBlockSize) {
      std::u16string unicode;
      for (std::uint32_t at = offset + 268; at + 2 <= offset + 788 && U16(data, size, at) != 0; at += 2) {
        unicode.push_back(static_cast<char16_t>(U16(data, size, at)));
      }
      if (!unicode.empty()) return unicode;
      std::string ansi;
      for (std::uint32_t at = offset + 8; at < offset + 268 && data[at] != 0; ++at) ansi.push_back(static_cast<char>(data[at]));
      return os::ToUtf16(AnsiToWide(ansi));
    }
    offset += blockSize;
  }
  return {};
}

// The entry's file name without its extension.
std::wstring EntryName(const fs::path& file) {
  std::wstring name = os::PathToWide(file.filename());
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

class EmptyInstalledAppTable final : public IInstalledAppTable {
 public:
  std::vector<InstalledApp> GetInstalledAppList() override { return {}; }
};

IInstalledAppTable& TheEmptyInstalledAppTable() {
  static EmptyInstalledAppTable table;
  return table;
}

os::Seam<IInstalledAppTable> g_installedAppTable{TheEmptyInstalledAppTable};

}  // namespace

IInstalledAppTable& GetInstalledAppTable() { return g_installedAppTable.Get(); }
IInstalledAppTable* InstallInstalledAppTable(IInstalledAppTable* table) { return g_installedAppTable.Install(table); }

std::wstring AnsiToWideC(const std::string& text) { return AnsiToWide(text); }

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

std::int32_t ResolveShortcut(os::WindowHandle, const std::wstring& lnkPath, char16_t (&buffer)[260]) {
  SetInstalledAppField(buffer, u"");
  // Read by its wide path: a file name code page 936 cannot hold still opens.
  const std::optional<std::string> file = os::ReadRegularFile(os::PathFromWide(lnkPath), lnk::MemoryBuffer::kMaxFileBytes);
  if (!file) return kResolveFailed;
  const auto* data = reinterpret_cast<const unsigned char*>(file->data());
  const auto size = static_cast<std::uint32_t>(file->size());
  lnk::LinkData record;
  std::uint32_t extraData = 0;
  if (!lnk::ParseLink(data, size, record, &extraData)) return kResolveFailed;
  std::u16string target = EnvironmentTarget(data, size, extraData);
  if (target.empty()) target = os::ToUtf16(AnsiToWide(record.targetPath));
  if (target.empty()) return kResolveNoPath;
  SetInstalledAppField(buffer, target);
  return kResolveOk;
}

std::vector<InstalledApp> ScanStartMenuShortcuts() {
  std::vector<InstalledApp> apps;
  fs::path folder;
  try {
    folder = fs::path(GetProgramDataFolder()) / kStartMenuPrograms;
  } catch (const std::runtime_error&) {
    return apps;
  }
  std::vector<fs::path> files;
  std::set<std::pair<dev_t, ino_t>> entered;
  WalkFolder(folder, entered, [&](const fs::directory_entry& entry) {
    if (entry.path().filename().string().rfind('_', 0) != 0) files.push_back(entry.path());
  });
  for (const fs::path& file : files) {
    if (file.string().find(".lnk") == std::string::npos) continue;
    const std::wstring name = EntryName(file);
    if (name.empty() || IsUninstaller(name)) continue;
    char16_t target[260];
    ResolveShortcut(nullptr, os::PathToWide(file), target);
    const std::wstring lowerTarget = Lower(os::FromUtf16(target));
    if (lowerTarget.find(L".exe") == std::wstring::npos || lowerTarget.find(L"%windir%") != std::wstring::npos ||
        lowerTarget.find(L"%programfiles%") != std::wstring::npos ||
        lowerTarget.find(L"%system32%") != std::wstring::npos) {
      continue;
    }
    AppendWithAliases(apps, name, target);
  }
  return apps;
}

std::vector<InstalledApp> ScanDesktopEntries() {
  std::vector<fs::path> folders = {os::UserDataFolder()};
  for (const fs::path& folder : os::MachineDataFolders()) folders.push_back(folder);
  std::vector<InstalledApp> apps;
  std::set<std::string> seenIds;
  std::set<std::pair<dev_t, ino_t>> entered;
  for (const fs::path& data : folders) {
    if (data.empty()) continue;
    const fs::path applications = data / "applications";
    WalkFolder(applications, entered, [&](const fs::directory_entry& entry) {
      const fs::path& file = entry.path();
      if (file.extension() != ".desktop") return;
      // The entry id: its path below applications/ with "/" as "-".
      std::string id = file.lexically_relative(applications).generic_string();
      for (char& c : id) c = c == '/' ? '-' : c;
      if (!seenIds.insert(id).second) return;
      const std::optional<os::DesktopEntry> desktop = os::ReadDesktopEntry(file);
      if (!desktop || desktop->type != "Application" || desktop->hidden || desktop->noDisplay || desktop->terminal) {
        return;
      }
      const std::wstring name = os::DecodeUtf8(desktop->name);
      if (name.empty() || IsUninstaller(name)) return;
      const std::optional<std::vector<std::string>> command = os::SplitDesktopExec(desktop->exec);
      if (!command || !os::FindProgram(command->front())) return;
      AppendWithAliases(apps, name, os::ToUtf16(os::PathToWide(file)));
    });
  }
  return apps;
}

std::vector<InstalledApp> ScanInstalledApps() {
  std::vector<InstalledApp> apps = ScanStartMenuShortcuts();
  for (InstalledApp& app : ScanDesktopEntries()) apps.push_back(app);
  return apps;
}
