#include "translate/translation_requests.h"

#include <json/json.h>

#include <exception>
#include <map>

#include "cloud/api_request.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"

namespace translation {
namespace {

std::string WithoutLineBreaksAndTabs(std::string text) {
  std::erase_if(text, [](char ch) { return ch == '\n' || ch == '\r' || ch == '\t'; });
  return text;
}

// The GET's source for the voice-result tip: Chinese codes the service does
// not know go as "ZH_CN".
std::string TipGetSource(const std::string& language) {
  if (language.find("ZH_") == std::string::npos) return language;
  for (const char* known : {"ZH_CN", "ZH_GD", "ZH_CA_HK", "ZH_TW"}) {
    if (language == known) return language;
  }
  return "ZH_CN";
}

}  // namespace

Languages LanguagesFor(Request request, int ownerKind) {
  CAppConfig* config = CAppConfig::Instance();
  const bool screen = ownerKind == kCallbackKindScreenTranslation;
  const bool search = ownerKind == kCallbackKindSearch;
  Languages languages;
  languages.to = screen ? config->GetScreenTargetLan() : search ? config->GetGetwordTarget() : config->GetTranslateTarget();
  switch (request) {
    case Request::kOwnServerPost:
      if (screen) {
        languages.from = config->GetScreenInputLan() == "ID_ID" ? "ID_ID" : "auto";
      } else {
        languages.from = search ? "auto" : config->GetLanguage();
      }
      break;
    case Request::kOwnServerGet:
      if (screen || search) {
        languages.from = "auto";
      } else {
        const std::string language = config->GetLanguage();
        languages.from = ownerKind == kCallbackKindTips ? TipGetSource(language) : language;
      }
      break;
    case Request::kBaidu:
      if (config->m_voiceIdle.load() == 1) {
        languages.from = "auto";
      } else {
        const std::map<std::string, std::string> table = config->GetAsrLanguageTable();
        const auto it = table.find(config->GetLanguage());
        languages.from = it != table.end() ? it->second : std::string();
      }
      break;
  }
  return languages;
}

std::string OwnServerPostBody(const std::wstring& text, const std::string& appKey, const Languages& languages) {
  return "appkey=" + appKey + "&from=" + languages.from + "&to=" + languages.to +
         "&text=" + UrlEncode(WithoutLineBreaksAndTabs(WideStringToUtf8(text)));
}

std::string OwnServerGetUrl(const std::string& base, const std::string& utf8Text, const std::string& appKey,
                            const Languages& languages) {
  if (base.empty()) return {};
  return base + "/api/translate?appkey=" + appKey + "&from=" + languages.from + "&to=" + languages.to +
         "&text=" + UrlEncode(utf8Text);
}

std::string BaiduUrl(const std::string& base, const std::wstring& text, const Languages& languages,
                     const CAppConfig::BaiduAccount& account) {
  if (base.empty()) return {};
  const std::wstring signed_ = Utf8ToWide(account.appId.c_str()) + text + Utf8ToWide(account.salt.c_str()) +
                               Utf8ToWide(account.secretKey.c_str());
  const std::string signature = MD5HexString(WideStringToUtf8(signed_).c_str());
  return base + "/api/trans/vip/translate?q=" + UrlEncode(WideStringToUtf8(text)) + "&from=" + languages.from +
         "&to=" + languages.to + "&appid=" + account.appId + "&salt=" + account.salt + "&sign=" + signature;
}

std::string ReadOwnServerTranslation(std::string_view reply) {
  try {
    const std::optional<Json::Value> object = ParseReplyObject(reply);
    if (!object || !object->isMember("data") || !(*object)["data"].isObject()) return {};
    return ReplyText((*object)["data"], "transText").value_or(std::string());
  } catch (const std::exception&) {
    return {};
  }
}

std::string ReadBaiduTranslation(std::string_view reply) {
  try {
    const std::optional<Json::Value> object = ParseReplyObject(reply);
    if (!object || !object->isMember("trans_result")) return {};
    const Json::Value& results = (*object)["trans_result"];
    if (!results.isArray()) return {};
    std::string joined;
    for (const Json::Value& element : results) {
      if (!element.isObject()) continue;
      joined += ReplyText(element, "dst").value_or(std::string());
    }
    return joined;
  } catch (const std::exception&) {
    return {};
  }
}

std::string SpeechOutputUrl(const std::string& base, const std::string& utf8Text) {
  if (base.empty()) return {};
  CAppConfig* config = CAppConfig::Instance();
  const std::map<std::string, std::string> locales = config->GetUiLocaleIds();
  const auto found = locales.find(config->GetGetwordTarget());
  const std::string code = found != locales.end() ? found->second : std::string();
  return base + "/translate_tts?ie=UTF-8&q=" + UrlEncode(utf8Text) + "&tl=" + code +
         "&ttsspeed=0.5&total=1&idx=0&client=tw-ob";
}

}  // namespace translation
