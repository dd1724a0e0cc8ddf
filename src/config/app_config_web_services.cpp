// The maker's web services and the partner services' settings, read from
// the file on every call so that a host configured while the program runs is
// used by the next request.
#include <string>

#include "config/app_config.h"

namespace {

constexpr std::size_t kValueChars = 512;

const char* KeyOf(CAppConfig::WebService which) {
  using W = CAppConfig::WebService;
  switch (which) {
    case W::kBaiduHost: return "baidu_host";
    case W::kSpeechOutputHost: return "speech_output_host";
    case W::kChatHost: return "chat_host";
    case W::kChatHost2: return "chat_host2";
    case W::kChatHost3: return "chat_host3";
    case W::kChatDomain: return "chat_domain";
    case W::kPersonalCenter: return "personal_center";
    case W::kHelpPage: return "help_page";
    case W::kHelpArticle1: return "help_article1";
    case W::kHelpArticle2: return "help_article2";
    case W::kMakerAiHost: return "maker_ai_host";
    case W::kSemanticParseHost: return "semantic_parse_host";
    case W::kSemanticParseEngineId: return "semantic_parse_engine_id";
  }
  return "";
}

}  // namespace

std::string CAppConfig::GetWebService(WebService which) {
  os::MutexLock lock(m_mutex);
  return ReadNarrow("web_services", KeyOf(which), kValueChars);
}

void CAppConfig::SetWebService(WebService which, const std::string& value) {
  os::MutexLock lock(m_mutex);
  WriteNarrow("web_services", KeyOf(which), value);
}

CAppConfig::BaiduAccount CAppConfig::GetBaiduAccount() {
  os::MutexLock lock(m_mutex);
  BaiduAccount account;
  account.appId = ReadNarrow("baidu", "app_id", 64);
  account.salt = ReadNarrow("baidu", "salt", 64);
  account.secretKey = ReadProtected("secret_key", 64, "baidu");
  return account;
}

void CAppConfig::SetBaiduAccount(const BaiduAccount& account) {
  os::MutexLock lock(m_mutex);
  WriteNarrow("baidu", "app_id", account.appId);
  WriteNarrow("baidu", "salt", account.salt);
  WriteProtected("secret_key", account.secretKey, "baidu");
}

namespace {

struct PartnerKey {
  const char* key;
  bool isProtected;
};

PartnerKey PartnerKeyOf(CAppConfig::Partner which) {
  using P = CAppConfig::Partner;
  switch (which) {
    case P::kSpeechTokenHost: return {"speech_token_host", false};
    case P::kSpeechTokenProductId: return {"speech_token_product_id", true};
    case P::kAiSearchEngine: return {"ai_search_engine", false};
    case P::kAiSearchHost: return {"ai_search_host", false};
    case P::kAiSearchCertificateUrl: return {"ai_search_certificate_url", false};
    case P::kAiSearchAuthCode: return {"ai_search_auth_code", true};
  }
  return {"", false};
}

}  // namespace

std::string CAppConfig::GetPartnerSetting(Partner which) {
  const PartnerKey key = PartnerKeyOf(which);
  os::MutexLock lock(m_mutex);
  return key.isProtected ? ReadProtected(key.key, kValueChars, "partners")
                         : ReadNarrow("partners", key.key, kValueChars);
}

void CAppConfig::SetPartnerSetting(Partner which, const std::string& value) {
  const PartnerKey key = PartnerKeyOf(which);
  os::MutexLock lock(m_mutex);
  if (key.isProtected) {
    WriteProtected(key.key, value, "partners");
  } else {
    WriteNarrow("partners", key.key, value);
  }
}

CAppConfig::DataPushAccount CAppConfig::GetDataPushAccount() {
  os::MutexLock lock(m_mutex);
  DataPushAccount account;
  account.host = ReadNarrow("data_push", "host", kValueChars);
  account.appId = ReadNarrow("data_push", "app_id", 64);
  account.appSecret = ReadProtected("app_secret", 64, "data_push");
  return account;
}

void CAppConfig::SetDataPushAccount(const DataPushAccount& account) {
  os::MutexLock lock(m_mutex);
  WriteNarrow("data_push", "host", account.host);
  WriteNarrow("data_push", "app_id", account.appId);
  WriteProtected("app_secret", account.appSecret, "data_push");
}
