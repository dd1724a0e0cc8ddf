#include "cloud/data_push.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/clock.h"
#include "os/curl_transfer.h"

namespace {

constexpr long kTimeoutMs = 3000;
constexpr int kAccepted = 2000;

std::string SignedText(const std::string& appId, const std::string& deviceId, std::int64_t timestamp,
                       const std::string& appSecret) {
  return "appid=" + appId + "&deviceId=" + deviceId + "&timestamp=" + std::to_string(timestamp) + appSecret;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The headers in the service's order. The secret travels in a header because
// the service's protocol asks for it; the transfer is verified TLS only and
// the headers never reach a log.
os::CurlHeaders PushHeaders(const CAppConfig::DataPushAccount& account, const std::string& deviceId,
                            std::int64_t timestamp) {
  const std::string sign = Lower(MD5HexUpper(SignedText(account.appId, deviceId, timestamp, account.appSecret)));
  const std::string lines[] = {
      "Content-Type:application/json; charset=utf-8",
      "appid:" + account.appId,
      "deviceId:" + deviceId,
      "timestamp:" + std::to_string(timestamp),
      "sign:" + sign,
      "appsecret:" + account.appSecret,
  };
  os::CurlHeaders headers;
  for (const std::string& line : lines) {
    curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
    if (appended == nullptr) return nullptr;
    (void)headers.release();
    headers.reset(appended);
  }
  return headers;
}

}  // namespace

void PushDeviceData() {
  CAppConfig* config = CAppConfig::Instance();
  const CAppConfig::DataPushAccount account = config->GetDataPushAccount();
  const std::string url = JoinUrl(SecureBaseAddress(account.host), "/talvex/pushData");
  if (url.empty() || account.appId.empty() || account.appSecret.empty()) return;

  const std::string deviceId = WideToAnsi(config->GetSn());
  const std::int64_t timestamp = os::GetClock().UnixSeconds();
  os::CurlHeaders headers = PushHeaders(account, deviceId, timestamp);
  os::CurlEasy handle = os::NewCurlEasy();
  if (!headers || !handle) return;
  CURL* h = handle.get();
  std::string reply;
  bool ok = os::SetSafeTransferOptions(h, url);
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0)) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, "") == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CModelConfig::CurlWriteToString) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
  if (!ok || curl_easy_perform(h) != CURLE_OK || reply.empty()) return;
  const std::optional<Json::Value> object = ParseReplyObject(reply);
  if (object && ReplyInt(*object, "status") == kAccepted) DebugLog("上报平台成功");
}

void DataPushTimerProc(os::WindowHandle, unsigned, std::uintptr_t, std::uint32_t) { PushDeviceData(); }
