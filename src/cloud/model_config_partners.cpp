// The partner requests: the speech token for the device's speech chip and
// the AI-search key for a spoken phrase. Both addresses and both
// credentials are [partners] settings; without them nothing is sent.
#include <json/value.h>

#include <charconv>
#include <thread>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "cloud/speech_token.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "config/web_search.h"
#include "os/clock.h"
#include "os/seam.h"
#include "os/shell.h"

namespace {

constexpr std::int64_t kAiSearchLeadMs = 100000;
constexpr std::size_t kMinSecretKeyLength = 3;

std::string SpeechTokenUrl() {
  const std::string host = CAppConfig::Instance()->GetPartnerSetting(CAppConfig::Partner::kSpeechTokenHost);
  return JoinUrl(ApiBaseAddress(host), "/v1/auth/tokens");
}

class ServerSpeechTokenRequest final : public ISpeechTokenRequest {
 public:
  bool RequestSpeechTokenAsync(const std::string&) override {
    const std::string url = SpeechTokenUrl();
    if (url.empty()) return true;  // no service configured: nothing is sent
    std::thread([url, body = BuildSpeechTokenRequest()] { CModelConfig::Instance()->HttpPostJson(url, body); })
        .detach();
    return true;
  }
};

ISpeechTokenRequest& DefaultSpeechTokenRequest() {
  static ServerSpeechTokenRequest request;
  return request;
}

os::Seam<ISpeechTokenRequest> g_speechTokenRequest(DefaultSpeechTokenRequest);

// Opens prefix + tail with the shell's "open" verb; the tail is UTF-8.
void OpenAddress(const std::string& prefix, const std::string& utf8Tail) {
  os::ShellOpen(AnsiToWide(prefix) + Utf8ToWide(utf8Tail.c_str()));
}

}  // namespace

ISpeechTokenRequest& GetSpeechTokenRequest() { return g_speechTokenRequest.Get(); }
ISpeechTokenRequest* InstallSpeechTokenRequest(ISpeechTokenRequest* request) {
  return g_speechTokenRequest.Install(request);
}

bool CModelConfig::RequestSpeechTokenAsync(const std::string& text) {
  return GetSpeechTokenRequest().RequestSpeechTokenAsync(text);
}

std::string BuildSpeechTokenRequest() {
  CAppConfig* config = CAppConfig::Instance();
  Json::Value body(Json::objectValue);
  body["checksum"] = config->GetAuthData();
  body["curtime"] = Json::Int64{config->m_syncTime.load()};
  body["deviceId"] = config->GetDeviceSn();
  body["productId"] = config->GetPartnerSetting(CAppConfig::Partner::kSpeechTokenProductId);
  return CompactJsonBody(body);
}

std::string GetTimestampMs() { return std::to_string(os::GetClock().UnixMilliseconds()); }

std::string BuildAiSearchRequest(const std::string& utf8Phrase) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string now = GetTimestampMs();
  std::int64_t ms = 0;
  std::from_chars(now.data(), now.data() + now.size(), ms);
  Json::Value body(Json::objectValue);
  body["authCode"] = config->GetPartnerSetting(CAppConfig::Partner::kAiSearchAuthCode);
  body["deviceCode"] = WideToAnsi(config->GetSn());
  body["searchKeyWork"] = utf8Phrase;
  body["timestampEx"] = std::to_string(ms + kAiSearchLeadMs);
  return CompactJsonBody(body);
}

bool CModelConfig::StartAiSearch(const std::string& utf8Phrase) {
  const std::string url = CAppConfig::Instance()->GetPartnerSetting(CAppConfig::Partner::kAiSearchCertificateUrl);
  std::thread([url, body = BuildAiSearchRequest(utf8Phrase), utf8Phrase] {
    CModelConfig::Instance()->RequestAiSearchKey(url, body, utf8Phrase);
  }).detach();
  return true;
}

void CModelConfig::RequestAiSearchKey(const std::string& url, const std::string& body,
                                      const std::string& utf8Phrase) {
  std::string reply;
  if (!HttpPostJsonNoTokenRule(url, body, reply)) return;
  const std::optional<Json::Value> object = ParseReplyObject(reply);
  if (!object) return;
  const std::map<std::string, std::string> table = GetSearchEngineTable();
  const std::optional<std::string> key = ReplyText((*object)["data"], "secretKey");
  if (key && key->size() >= kMinSecretKeyLength) {
    const auto engine = table.find(CAppConfig::Instance()->GetSearchEngine());
    if (engine != table.end()) {
      OpenAddress(engine->second, *key);
      return;
    }
  }
  OpenAddress(table.at("baidu"), utf8Phrase);
}
