// The addresses of the chat window's two pages, the chat page and the
// presentation page, as pure functions of their inputs, and the test that
// lets a page's popup into the presentation browser.
#pragma once

#include <cstdint>
#include <string>

namespace chat {

// [web_services] chat_host, chat_host2, chat_host3 ("host[:port]" or
// "https://host[:port]") and chat_domain (a bare domain name).
struct ChatHosts {
  std::string host;
  std::string host2;
  std::string host3;
  std::string domain;
};

struct ChatPageInputs {
  std::wstring uiLanguage;   // "ZH_CN", ...
  std::wstring region;       // of the product record; "out" is overseas
  std::string modelChatUrl;  // the model's own chat page address, from the server
  std::wstring appKey;
  std::wstring serial;
  std::uint32_t tickCount = 0;  // milliseconds since the system started
  std::int64_t unixSeconds = 0;
  ChatHosts hosts;
};

// The page name in "/norbrook/"; at window creation (firstPage) only the
// first five languages have pages of their own.
std::wstring ChatPageName(const std::wstring& uiLanguage, const std::wstring& region, bool firstPage);

// Each address is empty when the chat host is empty or not an https host:
// then no page is loaded.
std::wstring FirstChatPageUrl(const ChatPageInputs& inputs);
std::wstring FirstPresentationPageUrl(const ChatPageInputs& inputs);
// The pages NavigateTab loads.
std::wstring PresentationPageUrl(const ChatPageInputs& inputs);
std::wstring ChatPageUrl(const ChatPageInputs& inputs);

// The host of an http or https address, lower-case, without user and port;
// empty when the address has none.
std::string UrlHost(const std::string& url);
// host is the domain or a name below it.
bool IsHostOnDomain(const std::string& host, const std::string& domain);
// A popup the presentation browser takes: an http(s) address whose host is
// on the chat domain and whose path begins with "/ppt".
bool IsPresentationPopup(const std::string& url, const std::string& domain);

// The inputs as the program has them now: settings, product record, clock.
ChatPageInputs ReadChatPageInputs();

}  // namespace chat
