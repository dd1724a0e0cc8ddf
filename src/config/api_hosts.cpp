#include "config/api_hosts.h"

#include <strings.h>

#include "config/app_config.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string ApiBaseAddress(const std::string& host) {
  if (host.empty()) return {};
  std::string base;
  if (StartsWithNoCase(host, "http://") || StartsWithNoCase(host, "https://")) {
    base = host;
  } else if (host.find("://") != std::string::npos) {
    return {};
  } else {
    base = "http://" + host;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string JoinUrl(const std::string& base, std::string_view path) {
  if (base.empty()) return {};
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (path.empty() || path.front() != '/') url += '/';
  url += path;
  return url;
}

std::string MakerApiUrl(std::string_view path) {
  return JoinUrl(ApiBaseAddress(CAppConfig::Instance()->GetApiTestHost()), path);
}

std::string MakerModelApiUrl(std::string_view path) {
  return JoinUrl(ApiBaseAddress(ChosenApiHost()), path);
}

std::string ChosenApiHost() {
  CAppConfig* config = CAppConfig::Instance();
  return config->m_lives.Get() == "1" ? config->GetApiLiveHost() : config->GetApiTestHost();
}

std::string SecureBaseAddress(const std::string& host) {
  if (host.empty()) return {};
  if (StartsWithNoCase(host, "https://")) return ApiBaseAddress(host);
  if (host.find("://") != std::string::npos) return {};
  return ApiBaseAddress("https://" + host);
}

std::string MakerSecureApiUrl(std::string_view path) { return JoinUrl(SecureBaseAddress(ChosenApiHost()), path); }
