#include "os/network.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "os/curl_transfer.h"

namespace os {
namespace {

std::once_flag networkLibraryOnce;
// Written once under networkLibraryOnce, read after it.
bool networkLibraryReady = false;

bool NetworkLibraryReady() {
  InitNetworkLibrary();
  return networkLibraryReady;
}

// The probe only needs the status line: stop at the first body bytes.
std::size_t StopAtBody(char*, std::size_t, std::size_t, void*) { return 0; }

// curl reads 0 as "no time-out"; a probe is always bounded.
long TimeoutMilliseconds(std::chrono::milliseconds timeout) {
  return static_cast<long>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 1));
}

bool Configure(CURL* handle, const InternetSession& session, const std::string& url) {
  const long connectTimeout = TimeoutMilliseconds(session.ConnectTimeout());
  const long totalTimeout = TimeoutMilliseconds(session.TotalTimeout());
  bool ok = SetSafeTransferOptions(handle, url);
  ok = ok && curl_easy_setopt(handle, CURLOPT_USERAGENT, session.Agent().c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeout) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalTimeout) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &StopAtBody) == CURLE_OK;
  return ok;
}

}  // namespace

InternetSession::InternetSession(std::string agent, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds totalTimeout)
    : agent_(std::move(agent)),
      connectTimeout_(connectTimeout),
      totalTimeout_(totalTimeout),
      open_(NetworkLibraryReady()) {}

bool OpenUrl(const InternetSession& session, std::string_view url) {
  if (!session.IsOpen() || url.empty() || url.find('\0') != std::string_view::npos) return false;
  CurlEasy handle(curl_easy_init());
  if (!handle || !Configure(handle.get(), session, std::string(url))) return false;
  // Any answer counts, an HTTP error status included; the stopped body
  // transfer ends as a write error, which is no failure here.
  curl_easy_perform(handle.get());
  long status = 0;
  if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
  return status != 0;
}

void InitNetworkLibrary() {
  std::call_once(networkLibraryOnce,
                 [] { networkLibraryReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

void CleanupNetworkLibrary() { curl_global_cleanup(); }

}  // namespace os
