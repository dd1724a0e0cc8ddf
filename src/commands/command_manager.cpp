// The voice-command manager: the user's commands mirrored in
// "Mouse/<serial>customCmds.json", the server's common commands, the phrases,
// and the reports of each change to the maker's API.
#include "commands/command_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "commands/custom_commands_file.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/window_system.h"

namespace {

constexpr int kMaxCommonFetchRetries = 3;
constexpr os::Milliseconds kCommonFetchRetryWait{1000};
constexpr int kPhraseListKind = 3;

// The file's name inside "Mouse/"; none when the serial would make it more
// than a plain file name.
std::optional<std::filesystem::path> CustomCommandsName(const std::wstring& serial) {
  const std::wstring name = serial + L"customCmds.json";
  if (!IsPlainFileName(name)) return std::nullopt;
  return std::filesystem::path("Mouse") / os::PathFromWide(name);
}

std::optional<std::vector<CustomCommand>> ReadCustomCommands(const std::wstring& serial) {
  const std::optional<std::filesystem::path> name = CustomCommandsName(serial);
  if (!name) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(os::ProgramFileForWriting(*name).parent_path(), error);
  const std::optional<std::string> bytes = os::ReadRegularFile(os::ProgramFileForReading(*name), kMaxCustomCommandsFileBytes);
  if (!bytes) return std::nullopt;
  std::string errors;
  std::optional<std::vector<CustomCommand>> commands = ReadCustomCommandsFile(*bytes, &errors);
  if (!commands) DebugLog(("Json parsing error: " + errors).c_str());
  return commands;
}

// Replaces the file whole, or removes it for an empty list. Failures are
// ignored: the list stays as changed.
void WriteCustomCommands(const std::wstring& serial, const std::vector<CustomCommand>& commands) {
  const std::optional<std::filesystem::path> name = CustomCommandsName(serial);
  if (!name) return;
  const std::filesystem::path file = os::ProgramFileForWriting(*name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (commands.empty()) {
    std::filesystem::remove(file, error);
    return;
  }
  const std::string bytes = CustomCommandsFileBytes(commands);
  if (!bytes.empty()) os::ReplaceFileAtomically(file, bytes, 0644);
}

void PostCommandsChanged() {
  if (const os::WindowHandle settings = FindSettingsWindow()) os::PostMessageW(settings, UM_SET_COMMANDS_CHANGED, 0, 0);
}

// The device fields that end both reports.
void AddDeviceFields(RequestFields& fields) {
  CAppConfig* config = CAppConfig::Instance();
  fields.Add("vid", WideToAnsi(config->m_detectedVid.Get()));
  fields.Add("pid", WideToAnsi(config->m_detectedPid.Get()));
  fields.Add("sn", WideToAnsi(config->GetSn()));
  fields.Add("channelName", config->GetChannel());
  if (IsNetworkConnected()) fields.Add("macAddr", WideToAnsi(config->m_macAddress.Get()));
  fields.Add("clientversion", WideToAnsi(WidenBytes(config->GetMainVer())));
}

std::string SaveRequestUrl(const std::string& cmdType, const std::wstring& customCmd, const std::wstring& customName) {
  RequestFields fields;
  fields.Add("customName", WideStringToUtf8(customName));
  fields.Add("customCmd", WideStringToUtf8(customCmd));
  fields.Add("cmdType", cmdType);
  AddDeviceFields(fields);
  return WithQuery(MakerApiUrl("api/saveDeviceCmd?"), fields);
}

std::string DeleteRequestUrl(const std::wstring& customCmd) {
  RequestFields fields;
  fields.Add("customCmd", WideStringToUtf8(customCmd));
  AddDeviceFields(fields);
  return WithQuery(MakerApiUrl("api/deleteDeviceCmd?"), fields);
}

void StartCommandRequest(std::string url) { std::thread(SendCommandRequestThread, std::move(url)).detach(); }

}  // namespace

CCommandManager* CCommandManager::Instance() {
  // Never freed: detached threads may still use it while the process ends.
  static CCommandManager* const instance = new CCommandManager();
  return instance;
}

const Json::StreamWriterBuilder& MakeJsonWriterSettings() {
  static const Json::StreamWriterBuilder* const settings = [] {
    auto* builder = new Json::StreamWriterBuilder();
    (*builder)["emitUTF8"] = true;
    return builder;
  }();
  return *settings;
}

std::string CCommandManager::ToJsonText(const Json::Value& value) {
  return Json::writeString(MakeJsonWriterSettings(), value);
}

std::wstring WidenBytes(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (const char byte : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
  return wide;
}

void SendCommandRequestThread(std::string url) {
  // An empty reply is all a failed transfer leaves.
  if (CModelConfig::Instance()->HttpGet(url).empty()) DebugLog("editiorAddSiDeviceCmd failed\n");
}

std::vector<CustomCommand> CCommandManager::GetCustomCommands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_customCommands;
}

std::vector<CustomCommand> CCommandManager::GetCommonCommands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_commonCommands;
}

std::vector<CustomCommand> CCommandManager::GetPendingCommands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pendingCommands;
}

std::vector<CustomCommand> CCommandManager::GetPhrases() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_phrases;
}

void CCommandManager::SetPhrases(std::vector<CustomCommand> phrases) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_phrases = std::move(phrases);
}

void CCommandManager::SetCustomCommands(std::vector<CustomCommand> commands) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_customSerial = CAppConfig::Instance()->GetSn();
  m_customCommands = std::move(commands);
}

void CCommandManager::FollowCurrentDeviceLocked() {
  const std::wstring serial = CAppConfig::Instance()->GetSn();
  if (m_customSerial != serial) {
    // Another device: its own file, never the previous device's list.
    m_customCommands.clear();
    m_customSerial = serial;
  }
  if (!m_customCommands.empty()) return;
  if (std::optional<std::vector<CustomCommand>> commands = ReadCustomCommands(serial)) {
    m_customCommands = std::move(*commands);
  }
}

void CCommandManager::StoreCustomCommandsLocked() {
  WriteCustomCommands(m_customSerial.value_or(std::wstring()), m_customCommands);
}

void CCommandManager::LoadCustomCommands() {
  std::lock_guard<std::mutex> lock(m_mutex);
  FollowCurrentDeviceLocked();
}

void CCommandManager::SeedCustomCommands(const std::vector<CustomCommand>& seed) {
  if (seed.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::optional<std::filesystem::path> name = CustomCommandsName(CAppConfig::Instance()->GetSn());
  if (!name) return;
  std::error_code error;
  std::filesystem::create_directories(os::ProgramFileForWriting(*name).parent_path(), error);
  if (std::filesystem::exists(os::ProgramFileForReading(*name), error)) return;
  const std::string bytes = CustomCommandsFileBytes(seed);
  if (bytes.empty()) return;
  os::ReplaceFileAtomically(os::ProgramFileForWriting(*name), bytes, 0644);
}

bool CCommandManager::SaveCommand(const std::string& cmdType, const std::wstring& customCmd,
                                  const std::wstring& customName) {
  std::string url = SaveRequestUrl(cmdType, customCmd, customName);
  CustomCommand command;
  command.customName = customName;
  command.customCmd = customCmd;
  command.cmdType = AnsiToWide(cmdType);
  command.isShow = L"1";
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cmdType == "phrase") {
      m_phrases.push_back(std::move(command));
    } else {
      // The current device's file is read first, so a save after a device
      // change (or before the first load) keeps that device's commands.
      FollowCurrentDeviceLocked();
      m_customCommands.push_back(std::move(command));
      StoreCustomCommandsLocked();
    }
  }
  PostCommandsChanged();
  StartCommandRequest(std::move(url));
  return true;
}

bool CCommandManager::DeleteCommand(const std::wstring& customCmd, int kind) {
  std::string url = DeleteRequestUrl(customCmd);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto sameWord = [&](const CustomCommand& command) { return command.customCmd == customCmd; };
    if (kind == kPhraseListKind) {
      const auto found = std::find_if(m_phrases.begin(), m_phrases.end(), sameWord);
      if (found != m_phrases.end()) m_phrases.erase(found);
    } else {
      FollowCurrentDeviceLocked();
      const auto found = std::find_if(m_customCommands.begin(), m_customCommands.end(), sameWord);
      if (found != m_customCommands.end()) m_customCommands.erase(found);
      StoreCustomCommandsLocked();
    }
  }
  StartCommandRequest(std::move(url));
  return true;
}

void CCommandManager::FetchCommonCommands() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_pendingCommands.empty() || !m_commonCommands.empty()) return;
    }
    const std::string url = MakerApiUrl("api/commonCmd");
    if (url.empty()) return;  // no host configured: nothing to ask, no retry spent
    const std::string reply = CModelConfig::Instance()->HttpGet(url);
    if (reply.empty()) {
      DebugLog("getCommonCmdList failed\n");
    } else if (std::optional<ServerCommands> commands = ReadCommonCommandReply(reply)) {
      DebugLog("getCommonCmdList success\n");
      std::lock_guard<std::mutex> lock(m_mutex);
      // Another fetch may have filled the lists while this one waited.
      if (m_pendingCommands.empty() && m_commonCommands.empty()) {
        m_commonCommands = std::move(commands->common);
        m_pendingCommands = std::move(commands->pending);
      }
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_pendingCommands.empty() || !m_commonCommands.empty()) return;
      if (m_commonFetchRetries >= kMaxCommonFetchRetries) return;
      ++m_commonFetchRetries;
    }
    os::Sleep(kCommonFetchRetryWait);
  }
}
