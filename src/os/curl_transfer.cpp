#include "os/curl_transfer.h"

#include <cstdlib>
#include <strings.h>

#include "os/network.h"

namespace os {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

const char* NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool IsHttpUrl(std::string_view url) { return StartsWithNoCase(url, "http://") || IsHttpsUrl(url); }
bool IsHttpsUrl(std::string_view url) { return StartsWithNoCase(url, "https://"); }

CurlEasy NewCurlEasy() {
  InitNetworkLibrary();
  return CurlEasy(curl_easy_init());
}

bool SetSafeTransferOptions(CURL* handle, const std::string& url) {
  if (handle == nullptr || url.find('\0') != std::string::npos) return false;
  bool ok = curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(url) ? "https" : "http,https") ==
                 CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  // OpenSSL's default paths (what the WebSocket clients load) honour these;
  // libcurl's built-in bundle would not.
  if (const char* file = NonEmptyEnvironment("SSL_CERT_FILE")) {
    ok = ok && curl_easy_setopt(handle, CURLOPT_CAINFO, file) == CURLE_OK;
  }
  if (const char* folder = NonEmptyEnvironment("SSL_CERT_DIR")) {
    ok = ok && curl_easy_setopt(handle, CURLOPT_CAPATH, folder) == CURLE_OK;
  }
  return ok;
}

}  // namespace os
