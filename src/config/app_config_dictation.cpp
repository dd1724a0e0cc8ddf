// The dictation service's settings: its host and up to eight credential
// sets, read from the file on every call so that a set configured while the
// program runs is used by the next engine.
#include <string>
#include <vector>

#include "config/app_config.h"

namespace {

constexpr const char* kSection = "xf_dictation";
constexpr std::size_t kValueChars = 256;

std::string SlotKey(const char* name, int slot) { return name + std::to_string(slot); }

}  // namespace

std::string CAppConfig::GetDictationHost() {
  os::MutexLock lock(m_mutex);
  return ReadNarrow(kSection, "host", 512);
}

void CAppConfig::SetDictationHost(const std::string& value) {
  os::MutexLock lock(m_mutex);
  WriteNarrow(kSection, "host", value);
}

std::vector<DictationCredentials> CAppConfig::GetDictationCredentials() {
  os::MutexLock lock(m_mutex);
  std::vector<DictationCredentials> sets;
  for (int slot = 1; slot <= kDictationCredentialSlots; ++slot) {
    DictationCredentials set;
    set.appId = ReadNarrow(kSection, SlotKey("app_id", slot).c_str(), kValueChars);
    set.apiKey = ReadNarrow(kSection, SlotKey("api_key", slot).c_str(), kValueChars);
    set.apiSecret = ReadProtected(SlotKey("api_secret", slot).c_str(), kValueChars, kSection);
    if (!set.appId.empty() && !set.apiKey.empty() && !set.apiSecret.empty()) sets.push_back(std::move(set));
  }
  return sets;
}

void CAppConfig::SetDictationCredentials(int slot, const DictationCredentials& credentials) {
  if (slot < 1 || slot > kDictationCredentialSlots) return;
  os::MutexLock lock(m_mutex);
  WriteNarrow(kSection, SlotKey("app_id", slot).c_str(), credentials.appId);
  WriteNarrow(kSection, SlotKey("api_key", slot).c_str(), credentials.apiKey);
  WriteProtected(SlotKey("api_secret", slot).c_str(), credentials.apiSecret, kSection);
}
