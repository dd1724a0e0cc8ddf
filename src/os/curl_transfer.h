// What every libcurl transfer of the program shares: handle ownership and
// the safe settings (only http and https, verified TLS peers, no signals).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace os {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlHeadersFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaders = std::unique_ptr<curl_slist, CurlHeadersFree>;

// True when the address starts with "http://" or "https://" (any case).
bool IsHttpUrl(std::string_view url);
bool IsHttpsUrl(std::string_view url);

// A new easy handle (the network library is set up first); null when the
// library or the handle cannot be had.
CurlEasy NewCurlEasy();

// Sets the address and the settings every transfer keeps: only http and
// https; the peer's certificate and host name verified against the
// certificates the WebSocket clients trust too ($SSL_CERT_FILE and
// $SSL_CERT_DIR when set, else the system store); no signals. A redirect,
// when the caller turns following on, may go to https only once the address
// is https, so a resent body never leaves TLS. False when the address holds a
// NUL byte or a setting is refused.
bool SetSafeTransferOptions(CURL* handle, const std::string& url);

}  // namespace os
