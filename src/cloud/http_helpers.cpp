// The blocking HTTP helpers of the cloud subsystem over libcurl.
#include <limits>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "os/curl_transfer.h"

namespace {

constexpr long kTimeoutMs = 3000;
constexpr std::size_t kMinStoredTokenLength = 3;

enum class Kind { kGet, kForm, kJson };

// Runs one transfer; the reply text in reply, true when it completed without
// a transport error.
bool Transfer(Kind kind, const std::string& url, const std::string* body, std::string& reply) {
  if (url.empty()) return false;
  os::CurlEasy handle = os::NewCurlEasy();
  if (!handle) return false;
  CURL* h = handle.get();
  os::CurlHeaders headers;
  bool ok = os::SetSafeTransferOptions(h, url);
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CModelConfig::CurlWriteToString) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
  if (kind == Kind::kJson) {
    headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
    ok = ok && headers != nullptr;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  } else {
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  }
  if (body != nullptr) {
    ok = ok && curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
  }
  if (!ok) return false;
  return curl_easy_perform(h) == CURLE_OK;
}

}  // namespace

std::size_t CModelConfig::CurlWriteToString(char* data, std::size_t size, std::size_t count, void* target) {
  if (data == nullptr || target == nullptr) return CURL_WRITEFUNC_ERROR;
  if (count != 0 && size > std::numeric_limits<std::size_t>::max() / count) return CURL_WRITEFUNC_ERROR;
  const std::size_t bytes = size * count;
  static_cast<std::string*>(target)->append(data, bytes);
  return bytes;
}

std::string CModelConfig::HttpGet(const std::string& url) {
  std::string reply;
  Transfer(Kind::kGet, url, nullptr, reply);
  return reply;
}

std::string CModelConfig::HttpPostForm(const std::string& url, const std::string& body) {
  std::string reply;
  if (Transfer(Kind::kForm, url, &body, reply) && url.find("resetCustomerKey") != std::string::npos) {
    RefreshAfterKeyReset();
  }
  return reply;
}

bool CModelConfig::HttpPostJsonNoTokenRule(const std::string& url, const std::string& body, std::string& reply) {
  reply.clear();
  return Transfer(Kind::kJson, url, &body, reply);
}

std::string CModelConfig::HttpPostJson(const std::string& url, const std::string& body) {
  std::string reply;
  if (!Transfer(Kind::kJson, url, &body, reply)) return reply;
  DebugLog("=====HttpPostJson done=====\n");
  if (const std::optional<Json::Value> object = ParseReplyObject(reply)) {
    const std::optional<std::string> token = ReplyText(*object, "token");
    if (token && token->size() >= kMinStoredTokenLength) CAppConfig::Instance()->SetToken(*token);
  }
  return reply;
}
