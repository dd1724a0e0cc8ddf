// Key assignments kept on the maker's server: one assignment at a time, and
// the reset to the product's defaults.
#include <filesystem>
#include <system_error>
#include <thread>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "cloud/model_load_neighbours.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "os/window_system.h"

namespace {

constexpr const char* kDefaultDpiLevel = "3";

// Posts the form on a detached thread; the reply is not read (a reset's
// refresh runs inside HttpPostForm).
void PostFormDetached(std::string url, std::string body) {
  std::thread([url = std::move(url), body = std::move(body)] {
    CModelConfig::Instance()->HttpPostForm(url, body);
  }).detach();
}

std::string Decimal(int value) { return std::to_string(value); }

}  // namespace

bool WriteLocalKeyChoice(const std::wstring& section, const std::wstring& cmd, const std::wstring& attr0) {
  const std::wstring fileName = CAppConfig::Instance()->GetSn() + L"mouse.ini";
  // The serial comes from the device: one that is no plain file name
  // writes nothing.
  if (!IsPlainFileName(fileName)) return false;
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  const std::wstring file = os::PathToWide(ModelFolder() / os::PathFromWide(fileName));
  os::IniWriteString(file, section, L"cmdType", cmd);
  if (!os::IniWriteString(file, section, L"cmdValue", attr0)) os::IniWriteString(file, section, L"cmdValue", L"");
  return true;
}

int CModelConfig::ProductId() {
  os::MutexLock lock(m_mutex);
  return m_product.id;
}

std::optional<KeyCommand> CModelConfig::MarkAssigned(const std::wstring& key, const std::wstring& kind,
                                                     const std::wstring& cmd, const std::wstring& attr0) {
  os::MutexLock lock(m_mutex);
  for (KeyInfo& info : m_product.keyInfos) {
    if (info.key != key) continue;
    for (KeyOperation& operation : info.childs) {
      if (operation.operation != kind) continue;
      std::optional<KeyCommand> matched;
      for (KeyCommand& command : operation.childs) {
        if (command.cmd == cmd) {
          command.first = 1;
          command.attr0 = attr0;
          matched = command;
        } else {
          command.first = 0;
        }
      }
      if (matched) return matched;
    }
  }
  return std::nullopt;
}

bool CModelConfig::AddCustomerKey(const std::wstring& path, const std::wstring& cmd, const std::wstring& attr0) {
  // Every caller passes "key|kind"; a path without "|" names no press kind
  // and is recorded under its own section only.
  const std::size_t bar = path.find(L'|');
  const std::wstring key = path.substr(0, bar);
  std::wstring kind;
  if (bar != std::wstring::npos) kind = path.substr(bar + 1, path.find(L'|', bar + 1) - (bar + 1));

  const std::optional<KeyCommand> matched = MarkAssigned(key, kind, cmd, attr0);

  CAppConfig* config = CAppConfig::Instance();
  const std::wstring serial = config->GetSn();
  RequestFields body;
  body.Add("opId", matched ? Decimal(matched->opId) : "")
      .Add("userModelId", Decimal(ProductId()))
      .Add("cmdId", matched ? Decimal(matched->cmdId) : "")
      .Add("keyId", matched ? Decimal(matched->keyId) : "")
      .Add("sno", WideToAnsi(serial));
  if (!attr0.empty()) body.Add("attr0", WideStringToUtf8(attr0));
  PostFormDetached(MakerApiUrl("/api/addCustomerKey"), body.Text());

  {
    os::MutexLock lock(m_mutex);
    CommandBinding& binding = m_commandBindings[path];
    binding.path = path;
    binding.cmd = cmd;
    binding.attr0 = attr0;
  }

  WriteLocalKeyChoice(path, cmd, attr0);
  if (bar != std::wstring::npos) {
    const std::wstring twoParts = key + L"|" + kind;
    if (twoParts != path) WriteLocalKeyChoice(twoParts, cmd, attr0);
  }
  return true;
}

bool CModelConfig::ResetCustomerKeysAsync() {
  CAppConfig* config = CAppConfig::Instance();
  RequestFields body;
  body.Add("sno", WideToAnsi(config->GetSn())).Add("userModelId", Decimal(ProductId()));
  PostFormDetached(MakerApiUrl("/api/resetCustomerKey?"), body.Text());

  config->SetMouseDpi(std::string(kDefaultDpiLevel));
  GetModelLoadNeighbours().SendDpiLevel(kDefaultDpiLevel);
  if (const os::WindowHandle settings = FindSettingsWindow()) {
    os::PostMessageW(settings, UM_SET_DPI_CHANGED, 0, 0);
  }
  return true;
}
