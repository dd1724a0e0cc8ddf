#include "cloud/model_config.h"

#include <system_error>

#include "config/app_config.h"
#include "os/ascii_case.h"
#include "os/ini_file.h"
#include "os/paths.h"

bool IsPlainFileName(std::wstring_view name) {
  if (name.empty() || name.find(L"..") != std::wstring_view::npos) return false;
  for (wchar_t c : name) {
    if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::filesystem::path ModelFolder() { return os::ProgramFileForWriting("Mouse"); }

CModelConfig* CModelConfig::Instance() {
  // Never freed: detached loaders and the reader threads may still use it
  // while the process ends.
  static CModelConfig* const instance = new CModelConfig();
  return instance;
}

bool CModelConfig::GetCommandConfig(const std::wstring& path, std::wstring& command, std::wstring& value) {
  const std::wstring lowered = os::AsciiLower(path);
  {
    os::MutexLock lock(m_mutex);
    const auto found = m_commandBindings.find(lowered);
    if (found != m_commandBindings.end()) {
      command = found->second.cmd;
      value = found->second.attr0;
      return true;
    }
  }
  command.clear();
  value.clear();
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  const std::wstring fileName = CAppConfig::Instance()->GetSn() + L"mouse.ini";
  if (!IsPlainFileName(fileName)) return false;
  const std::wstring file = os::PathToWide(ModelFolder() / os::PathFromWide(fileName));
  constexpr std::size_t kValueChars = 2048;
  command = os::IniReadString(file, lowered, L"cmdType", L"", kValueChars);
  value = os::IniReadString(file, lowered, L"cmdValue", L"", kValueChars);
  return false;
}

bool CModelConfig::GetCommandParam(const std::wstring& path, const std::wstring& cmd, std::wstring& param) {
  const std::size_t bar = path.find(L'|');
  if (bar == std::wstring::npos) return false;
  const std::wstring key = path.substr(0, bar);
  const std::wstring kind = path.substr(bar + 1, path.find(L'|', bar + 1) - (bar + 1));
  os::MutexLock lock(m_mutex);
  for (const KeyInfo& info : m_product.keyInfos) {
    if (info.key != key) continue;
    for (const KeyOperation& operation : info.childs) {
      if (operation.operation != kind) continue;
      for (const KeyCommand& command : operation.childs) {
        if (command.cmd == cmd) {
          param = command.attr0;
          return true;
        }
      }
    }
  }
  return false;
}

std::optional<KeyCommand> CModelConfig::GetAssignedCommand(const std::wstring& key,
                                                           const std::wstring& kind) {
  os::MutexLock lock(m_mutex);
  for (const KeyInfo& info : m_product.keyInfos) {
    if (info.key != key) continue;
    for (const KeyOperation& operation : info.childs) {
      if (operation.operation != kind) continue;
      for (const KeyCommand& command : operation.childs) {
        if (command.first == 1) return command;
      }
    }
  }
  return std::nullopt;
}

ProductInfo CModelConfig::GetProduct() {
  os::MutexLock lock(m_mutex);
  return m_product;
}

std::vector<KeyInfo> CModelConfig::GetKeyInfos() {
  os::MutexLock lock(m_mutex);
  return m_product.keyInfos;
}

bool CModelConfig::HasKeys() {
  os::MutexLock lock(m_mutex);
  return !m_product.keyInfos.empty();
}

bool CModelConfig::HasKeysFor(const std::string& productCode) {
  os::MutexLock lock(m_mutex);
  return !m_product.keyInfos.empty() && m_keysProductCode == productCode;
}

std::vector<LanguageItem> CModelConfig::GetLanguages() {
  os::MutexLock lock(m_mutex);
  return m_languages;
}

std::vector<LanguageItem> CModelConfig::GetTransLanguages() {
  os::MutexLock lock(m_mutex);
  return m_transLanguages;
}

std::vector<LanguageItem> CModelConfig::GetRecognitionLanguages() {
  os::MutexLock lock(m_mutex);
  return m_recognitionLanguages;
}

std::vector<LanguageItem> CModelConfig::GetProductLanguages() {
  os::MutexLock lock(m_mutex);
  return m_productLanguages;
}

std::wstring CModelConfig::GetImagePath() {
  os::MutexLock lock(m_mutex);
  return m_imagePath;
}

std::map<std::wstring, std::wstring> CModelConfig::GetImagePaths() {
  os::MutexLock lock(m_mutex);
  return m_imagePaths;
}

std::wstring CModelConfig::GetImagePathFor(const std::wstring& language) {
  os::MutexLock lock(m_mutex);
  const auto found = m_imagePaths.find(language);
  return found == m_imagePaths.end() ? std::wstring() : found->second;
}

std::map<std::wstring, CommandBinding> CModelConfig::GetCommandBindings() {
  os::MutexLock lock(m_mutex);
  return m_commandBindings;
}

void CModelConfig::ClearKeysAndLanguages() {
  os::MutexLock lock(m_mutex);
  m_product.keyInfos.clear();
  m_languages.clear();
}

void CModelConfig::CopyRecognitionLanguagesToLanguages() {
  os::MutexLock lock(m_mutex);
  m_languages = m_recognitionLanguages;
}
