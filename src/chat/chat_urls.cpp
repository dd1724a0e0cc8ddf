#include "chat/chat_urls.h"

#include <array>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/clock.h"

namespace chat {

namespace {

struct PagePair {
  const wchar_t* language;
  const wchar_t* home;
  const wchar_t* overseas;
};

// The first five have pages at window creation too.
constexpr std::array<PagePair, 7> kPages{{
    {L"ZH_CN", L"tcchrome.html", L"tcchrome_out.html"},
    {L"KO_KR", L"tcchrome_ko.html", L"tcchrome_ko_out.html"},
    {L"ID_ID", L"tcchrome_id.html", L"tcchrome_id_out.html"},
    {L"TR_TR", L"tcchrome_tr.html", L"tcchrome_tr_out.html"},
    {L"VI_VN", L"tcchrome_vi.html", L"tcchrome_vi_out.html"},
    {L"JA_JP", L"tcchrome_ja.html", L"tcchrome_ja_out.html"},
    {L"RU_RU", L"tcchrome_ru.html", L"tcchrome_ru_out.html"},
}};
constexpr std::size_t kFirstPageLanguages = 5;

bool IsOverseas(const std::wstring& region) { return region == L"out"; }

std::string Lower(const std::string& text) { return os::AsciiLower(std::string_view(text)); }

// "host[:port]" of a host setting; empty for an empty setting or one that
// names another scheme than https.
std::string HostAndPort(std::string setting) {
  constexpr std::string_view kHttps = "https://";
  if (setting.size() >= kHttps.size() && Lower(setting.substr(0, kHttps.size())) == kHttps) {
    setting.erase(0, kHttps.size());
  } else if (setting.find("://") != std::string::npos) {
    return std::string();
  }
  while (!setting.empty() && setting.back() == '/') setting.pop_back();
  if (setting.find_first_of("/?#@ ") != std::string::npos) return std::string();
  return setting;
}

// The host name a model address is searched for: the setting without scheme
// and port.
std::string HostName(const std::string& setting) {
  std::string host = HostAndPort(setting);
  const std::size_t colon = host.find(':');
  if (colon != std::string::npos) host.erase(colon);
  return host;
}

std::wstring Https(const std::string& hostSetting, const std::wstring& pathAndQuery) {
  const std::string host = HostAndPort(hostSetting);
  if (host.empty()) return std::wstring();
  return L"https://" + Utf8StringToWide(host) + pathAndQuery;
}

// Query values go in percent-encoded: a serial or key holding "&" or "#"
// cannot add parameters or end the query.
std::wstring QueryValue(const std::wstring& value) { return Utf8StringToWide(UrlEncode(WideStringToUtf8(value))); }

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

std::wstring ChatPageName(const std::wstring& uiLanguage, const std::wstring& region, bool firstPage) {
  const std::size_t known = firstPage ? kFirstPageLanguages : kPages.size();
  for (std::size_t i = 0; i < known; ++i) {
    if (uiLanguage == kPages[i].language) return IsOverseas(region) ? kPages[i].overseas : kPages[i].home;
  }
  return IsOverseas(region) ? L"tcchrome_out_en.html" : L"tcchrome_en.html";
}

std::wstring FirstChatPageUrl(const ChatPageInputs& in) {
  const std::wstring query = L"?r=" + std::to_wstring(static_cast<std::int32_t>(in.tickCount)) +
                             L"&appkey=" + QueryValue(in.appKey);
  return Https(in.hosts.host, L"/norbrook/" + ChatPageName(in.uiLanguage, in.region, true) + query);
}

std::wstring FirstPresentationPageUrl(const ChatPageInputs& in) {
  return Https(in.hosts.host, L"/ppt.html?sno=zlscaglz");
}

std::wstring PresentationPageUrl(const ChatPageInputs& in) {
  if (HostAndPort(in.hosts.host).empty()) return std::wstring();
  std::string host = in.hosts.host;
  if (Contains(in.modelChatUrl, HostName(in.hosts.host3))) {
    host = in.hosts.host3;
  } else if (Contains(in.modelChatUrl, HostName(in.hosts.host2))) {
    host = in.hosts.host2;
  }
  return Https(host, L"/ppt.html?sno=" + QueryValue(in.serial));
}

std::wstring ChatPageUrl(const ChatPageInputs& in) {
  if (HostAndPort(in.hosts.host).empty()) return std::wstring();
  std::wstring base;
  if (!in.modelChatUrl.empty() && in.uiLanguage == L"ZH_CN") {
    // A server value: loaded only where it leads to the chat pages over TLS.
    const bool https = Lower(in.modelChatUrl.substr(0, 8)) == "https://";
    if (https && IsHostOnDomain(UrlHost(in.modelChatUrl), in.hosts.domain)) {
      base = AnsiToWide(in.modelChatUrl) + L"?ppt=iframe";
    }
  } else if (!in.modelChatUrl.empty() && in.uiLanguage == L"RU_RU" && !IsOverseas(in.region)) {
    base = Https(in.hosts.host, L"/v2/tcchrome_ru.html?ppt=iframe");
  }
  if (base.empty()) {
    base = Https(in.hosts.host, L"/norbrook/" + ChatPageName(in.uiLanguage, in.region, false) + L"?ppt=iframe");
  }
  return base + L"&ts=" + std::to_wstring(in.unixSeconds) + L"&appkey=" + QueryValue(in.appKey) + L"&sno=" +
         QueryValue(in.serial);
}

std::string UrlHost(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::string();
  const std::string name = Lower(url.substr(0, scheme));
  if (name != "http" && name != "https") return std::string();
  const std::size_t start = scheme + 3;
  const std::size_t end = url.find_first_of("/?#\\", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') return std::string();  // no chat host is an IP literal
  const std::size_t colon = authority.find(':');
  if (colon != std::string::npos) authority.erase(colon);
  while (!authority.empty() && authority.back() == '.') authority.pop_back();
  return Lower(authority);
}

bool IsHostOnDomain(const std::string& host, const std::string& domainSetting) {
  const std::string domain = Lower(domainSetting);
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool IsPresentationPopup(const std::string& url, const std::string& domain) {
  if (!IsHostOnDomain(UrlHost(url), domain)) return false;
  const std::size_t start = url.find("://") + 3;
  const std::size_t path = url.find_first_of("/?#\\", start);
  if (path == std::string::npos || url[path] != '/') return false;
  return url.compare(path, 4, "/ppt") == 0;
}

ChatPageInputs ReadChatPageInputs() {
  CAppConfig* config = CAppConfig::Instance();
  using W = CAppConfig::WebService;
  ChatPageInputs in;
  in.uiLanguage = config->GetDisplayLanguage();
  in.region = CModelConfig::Instance()->GetProduct().region;
  in.modelChatUrl = config->m_chatChromeUrl.Get();
  in.appKey = AnsiToWide(config->m_serverAppKey.Get());
  in.serial = config->GetSn();
  in.tickCount = static_cast<std::uint32_t>(os::GetClock().NowMs());
  in.unixSeconds = os::GetClock().UnixSeconds();
  in.hosts = ChatHosts{config->GetWebService(W::kChatHost), config->GetWebService(W::kChatHost2),
                       config->GetWebService(W::kChatHost3), config->GetWebService(W::kChatDomain)};
  return in;
}

}  // namespace chat
