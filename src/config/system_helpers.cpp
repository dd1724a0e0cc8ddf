#include "config/system_helpers.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "config/api_hosts.h"
#include "config/text_helpers.h"
#include "os/codepage.h"
#include "os/network_state.h"
#include "os/paths.h"
#include "os/system_info.h"

namespace {

bool IsUrlReachable(std::wstring_view url) {
  const os::InternetSession session{std::string(kProbeAgentName)};
  if (!session.IsOpen()) return false;
  return CanOpenUrl(session, std::wstring(url));
}

}  // namespace

bool FileExists(const std::string& pathCp936) {
  struct stat status;
  return stat(os::PathFromAnsi(pathCp936).c_str(), &status) == 0;
}

std::wstring GetMacAddress() {
  const std::optional<os::MacAddress> address = os::FirstAdapterMacAddress();
  if (!address) return std::wstring();
  const os::MacAddress& a = *address;
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return std::wstring(text, text + 17);
}

std::string GetProgramDataFolder() {
  const std::filesystem::path folder = os::MachineDataFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || folder.empty() || !std::filesystem::is_directory(folder, error)) {
    throw std::runtime_error("ProgramData could not be found");
  }
  // Linux file names are UTF-8 already.
  return folder.string();
}

bool IsInternetReachable() { return IsUrlReachable(kInternetProbeUrl); }

bool IsApiHostReachable() {
  const std::string root = MakerApiUrl("/");
  return !root.empty() && IsUrlReachable(AnsiToWide(root));
}

bool IsNetworkConnected() { return os::GetNetworkState().IsConnected(); }

bool CanOpenUrl(const os::InternetSession& session, const std::wstring& url) {
  return os::OpenUrl(session, os::EncodeUtf8(url));
}

void DebugLog(const char* /*text*/) {}
