// The drive scan: programs named by the server's pending commands, looked
// for on every drive, registered and added to the common commands.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "cloud/model_config.h"
#include "commands/command_manager.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"

// The state of one walk. The pattern is code page 936 text that always ends
// in "\*" and, with its terminating zero, fits the 260 bytes of a path.
struct DriveWalk {
  static constexpr std::size_t kPatternBytes = 260;
  std::string pattern;
  os::FindData found;
  // Folders entered in this walk: a junction or link back to a folder above
  // would make the walk endless.
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
};

namespace {

// Held for the whole walk of a scan.
std::mutex g_scanRunning;

std::string EncodeWide(const std::wstring& value) { return UrlEncode(WideStringToUtf8(value)); }

bool StartsWith(const std::wstring& name, const std::wstring& prefix) {
  return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void CCommandManager::ScanDrives() {
  const std::unique_lock<std::mutex> running(g_scanRunning, std::try_to_lock);
  if (!running.owns_lock()) return;
  try {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      DriveWalk walk;
      walk.pattern = std::string(1, letter) + ":\\*";
      const os::FindHandle handle = os::FindFirstFileW(AnsiToWide(walk.pattern), walk.found);
      if (handle == nullptr) continue;
      try {
        ScanDirectory(handle, walk);
      } catch (...) {
        // A drive that fails mid-walk leaves the others to scan.
      }
    }
  } catch (...) {
  }
}

void CCommandManager::ScanDirectory(os::FindHandle handle, DriveWalk& walk) {
  do {
    const os::FindData entry = walk.found;
    const std::string name = WideToAnsi(entry.cFileName);
    if (name == ".") {
      walk.entered.insert({entry.device, entry.inode});  // the folder itself, the drive's root included
      continue;
    }
    if (name == "..") continue;
    if ((entry.dwFileAttributes & os::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      const std::size_t before = walk.pattern.size();
      // Without its "*" the pattern gains the name, "\*" and the zero.
      if (before - 1 + name.size() + 2 + 1 > DriveWalk::kPatternBytes) continue;
      if (!walk.entered.insert({entry.device, entry.inode}).second) continue;
      walk.pattern.replace(before - 1, 1, name + "\\*");
      const os::FindHandle inner = os::FindFirstFileW(AnsiToWide(walk.pattern), walk.found);
      if (inner != nullptr) ScanDirectory(inner, walk);
      walk.pattern.resize(before - 1);
      walk.pattern += '*';
      continue;
    }
    const std::string folder = walk.pattern.substr(0, walk.pattern.size() - 1);
    for (CustomCommand found : GetPendingCommands()) {
      if (!StartsWith(entry.cFileName, found.customCmd)) continue;
      found.customCmd = AnsiToWide(folder + WideToAnsi(found.customCmd));
      AddCommonCommand(found);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_commonCommands.push_back(std::move(found));
    }
  } while (os::FindNextFileW(handle, walk.found));
  os::FindClose(handle);
}

bool CCommandManager::AddCommonCommand(CustomCommand record) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string base = ApiBaseAddress(config->GetWebService(CAppConfig::WebService::kMakerAiHost));
  if (base.empty()) {
    DebugLog("AddCommonCmd failed\n");
    return true;
  }
  // Every value is encoded: a path, a type or a parameter text of the
  // server's, or a device's serial, must not change the request.
  std::string query = "customName=" + EncodeWide(record.customName);
  query += "&customCmd=" + EncodeWide(record.customCmd);
  query += "&cmdType=" + EncodeWide(record.cmdType);
  query += "&info=" + EncodeWide(record.executePar);
  query += "&isshow=2";
  query += "&vid=" + EncodeWide(config->m_detectedVid.Get());
  query += "&pid=" + EncodeWide(config->m_detectedPid.Get());
  query += "&sn=" + EncodeWide(config->GetSn());
  query += "&channelName=" + EncodeWide(AnsiToWide(config->GetChannel()));
  if (IsNetworkConnected()) query += "&macAddr=" + EncodeWide(config->m_macAddress.Get());
  query += "&clientversion=" + EncodeWide(WidenBytes(config->GetMainVer()));
  const std::string url = JoinUrl(base, "/api/addCommonCmd.json") + "?" + query;
  if (CModelConfig::Instance()->HttpGet(url).empty()) DebugLog("AddCommonCmd failed\n");
  return true;
}
