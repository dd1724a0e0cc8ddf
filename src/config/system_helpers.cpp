#include "config/system_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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

// An open file that closes itself.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the path for reading when it names something other than a folder.
FilePtr OpenForReading(const std::string& pathCp936) {
  if (pathCp936.empty()) return nullptr;
  FilePtr file(std::fopen(os::PathFromAnsi(pathCp936).c_str(), "rb"));
  if (!file) return nullptr;
  struct stat status;
  if (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) return nullptr;
  return file;
}

bool IsAsciiBlank(char c) { return c == ' '; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first characters of a code page 936 text that fit in at most maxBytes
// bytes (a double-byte character is never cut), ASCII letters upper-cased.
std::string UpperPrefix(const std::string& text, std::size_t maxBytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const bool wide = os::IsCp936LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    const std::size_t length = wide ? 2 : 1;
    if (out.size() + length > maxBytes) break;
    if (wide) {
      out.append(text, i, 2);
    } else {
      out.push_back(AsciiUpper(text[i]));
    }
    i += length;
  }
  return out;
}

// The 8.3 name of one long component: blanks dropped, the base (dots
// dropped) cut to six characters and "~1", the extension to three.
std::string ShortComponent(const std::string& component) {
  std::string name;
  for (char c : component) {
    if (!IsAsciiBlank(c)) name.push_back(c);
  }
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  const std::size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
  std::string out = UpperPrefix(base, 6) + "~1";
  const std::string shortExtension = UpperPrefix(extension, 3);
  if (!shortExtension.empty()) out += "." + shortExtension;
  return out;
}

}  // namespace

bool CanOpenFile(const std::string& pathCp936) { return OpenForReading(pathCp936) != nullptr; }

bool IsDirectory(const std::string& pathCp936) {
  if (pathCp936.empty()) return false;
  const std::string path = os::PathFromAnsi(pathCp936).string();
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::int64_t GetFileSizeByName(const std::string& pathCp936) {
  const FilePtr file = OpenForReading(pathCp936);
  if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(file.get());
  return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

void SplitPathComponents(const std::string& pathCp936, std::vector<std::string>& parts) {
  parts.clear();
  std::string current;
  for (std::size_t i = 0; i < pathCp936.size(); ++i) {
    const char c = pathCp936[i];
    if (os::IsCp936LeadByte(static_cast<unsigned char>(c)) && i + 1 < pathCp936.size()) {
      current.push_back(c);
      current.push_back(pathCp936[++i]);
    } else if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
}

std::string GetShortPathOf(const std::string& pathCp936) {
  std::vector<std::string> parts;
  SplitPathComponents(pathCp936, parts);
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '\\';
    const bool keep = part.size() <= 12 && part.find(' ') == std::string::npos;
    out += keep ? part : ShortComponent(part);
  }
  return out;
}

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
