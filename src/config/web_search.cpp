#include "config/web_search.h"

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/shell.h"

namespace {

constexpr const char* kDefaultEngine = "baidu";

// The partner's page address: a bare host gets plain HTTP, as the partner
// serves it; a host given with "https://" keeps it.
std::string PartnerPageBase(const std::string& host) {
  if (host.find("://") != std::string::npos) {
    std::string base = host;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
  }
  return "http://" + host;
}

}  // namespace

std::map<std::string, std::string> GetSearchEngineTable() {
  std::map<std::string, std::string> table = {
      {"baidu", "https://www.baidu.com/s?ie=utf-8&wd="},
      {"google", "https://www.google.com/search?ei=Tv9XZcLsIoqb5NoP8q6Q&q="},
      {"yahoo", "https://search.yahoo.co.jp/search;_ylt=A2RivbKtW5JlYm0AbAyJBtF7?ei=UTF-8&p="},
      {"coccoc", "https://coccoc.com/search?query="},
      {"yandex", "https://yandex.ru/search/?text="},
  };
  CAppConfig* config = CAppConfig::Instance();
  const std::string key = config->GetPartnerSetting(CAppConfig::Partner::kAiSearchEngine);
  const std::string host = config->GetPartnerSetting(CAppConfig::Partner::kAiSearchHost);
  if (!key.empty() && !host.empty()) table[key] = PartnerPageBase(host) + "/#/mouseLogin?secretKey=";
  return table;
}

std::string ConfiguredSearchPrefix() {
  const std::map<std::string, std::string> table = GetSearchEngineTable();
  const auto found = table.find(CAppConfig::Instance()->GetSearchEngine());
  return found != table.end() ? found->second : table.at(kDefaultEngine);
}

bool OpenWebSearch(const std::wstring& query) {
  os::ShellOpen(AnsiToWide(ConfiguredSearchPrefix()) + query);
  return true;
}

bool OpenWebSearchA(const std::string& query) {
  os::ShellOpen(AnsiToWide(ConfiguredSearchPrefix() + query));
  return true;
}

std::string UrlHost(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  std::string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    host = close == std::string_view::npos ? std::string_view() : host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return os::AsciiLower(host);
}

bool IsAiSearchAddress(std::string_view url) {
  const std::string host = CAppConfig::Instance()->GetPartnerSetting(CAppConfig::Partner::kAiSearchHost);
  if (host.empty()) return false;
  const std::string partnerHost = UrlHost(PartnerPageBase(host));
  return !partnerHost.empty() && UrlHost(url) == partnerHost;
}
