// The chat window's page addresses for every language and region, the
// model's own address and the query values, and which popups the
// presentation browser takes.
#include "chat/chat_urls.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using chat::ChatPageInputs;

ChatPageInputs BaseInputs() {
  ChatPageInputs in;
  in.uiLanguage = L"ZH_CN";
  in.region = L"cn";
  in.appKey = L"key1";
  in.serial = L"SN01";
  in.tickCount = 1234;
  in.unixSeconds = 1700000000;
  in.hosts = {"chat.example.com", "ppt2.example.com", "https://ppt3.example.com:8443", "example.com"};
  return in;
}

constexpr const wchar_t* kTail = L"&ts=1700000000&appkey=key1&sno=SN01";

TEST(ChatUrlsTest, AddressesFollowLanguageRegionModelAddressAndQueryValues) {
  struct Case {
    const char* name;
    std::function<void(ChatPageInputs&)> change;
    std::wstring first;  // the first chat page
    std::wstring chat;   // after NavigateTab
    std::wstring ppt;    // after NavigateTab
  };
  const std::wstring home = L"https://chat.example.com";
  const std::wstring ppt = home + L"/ppt.html?sno=SN01";
  const Case cases[] = {
      {"chinese at home", [](ChatPageInputs&) {}, home + L"/norbrook/tcchrome.html?r=1234&appkey=key1",
       home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"japanese overseas: the first page knows no japanese", [](ChatPageInputs& in) {
         in.uiLanguage = L"JA_JP";
         in.region = L"out";
       },
       home + L"/norbrook/tcchrome_out_en.html?r=1234&appkey=key1",
       home + L"/norbrook/tcchrome_ja_out.html?ppt=iframe" + kTail, ppt},
      {"korean overseas", [](ChatPageInputs& in) {
         in.uiLanguage = L"KO_KR";
         in.region = L"out";
       },
       home + L"/norbrook/tcchrome_ko_out.html?r=1234&appkey=key1",
       home + L"/norbrook/tcchrome_ko_out.html?ppt=iframe" + kTail, ppt},
      {"another language at home", [](ChatPageInputs& in) { in.uiLanguage = L"DE_DE"; },
       home + L"/norbrook/tcchrome_en.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome_en.html?ppt=iframe" + kTail,
       ppt},
      {"a region in other letters is not overseas", [](ChatPageInputs& in) { in.region = L"OUT"; },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"an empty app key and serial", [](ChatPageInputs& in) {
         in.appKey.clear();
         in.serial.clear();
       },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=",
       home + L"/norbrook/tcchrome.html?ppt=iframe&ts=1700000000&appkey=&sno=", home + L"/ppt.html?sno="},
      {"a tick count past 2^31 prints negative", [](ChatPageInputs& in) { in.tickCount = 0x80000000u; },
       home + L"/norbrook/tcchrome.html?r=-2147483648&appkey=key1",
       home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"a serial and key holding & # = stay inside their values", [](ChatPageInputs& in) {
         in.serial = L"A&b=1#x";
         in.appKey = L"k&sno=evil";
       },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=k%26sno%3Devil",
       home + L"/norbrook/tcchrome.html?ppt=iframe&ts=1700000000&appkey=k%26sno%3Devil&sno=A%26b%3D1%23x",
       home + L"/ppt.html?sno=A%26b%3D1%23x"},
      {"the model's address on the chat domain, with a query", [](ChatPageInputs& in) {
         in.modelChatUrl = "https://m.example.com/chat?x=1";
       },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", L"https://m.example.com/chat?x=1?ppt=iframe" + std::wstring(kTail),
       ppt},
      {"the model's address on another host", [](ChatPageInputs& in) { in.modelChatUrl = "https://evil.net/chat"; },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"the model's address over http", [](ChatPageInputs& in) { in.modelChatUrl = "http://m.example.com/chat"; },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"the model's address on a look-alike host", [](ChatPageInputs& in) {
         in.modelChatUrl = "https://example.com.evil.net/chat";
       },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome.html?ppt=iframe" + kTail, ppt},
      {"russian at home with a model address on the third host", [](ChatPageInputs& in) {
         in.uiLanguage = L"RU_RU";
         in.modelChatUrl = "https://ppt3.example.com/x";
       },
       home + L"/norbrook/tcchrome_en.html?r=1234&appkey=key1", home + L"/v2/tcchrome_ru.html?ppt=iframe" + kTail,
       L"https://ppt3.example.com:8443/ppt.html?sno=SN01"},
      {"russian overseas with a model address on the second host", [](ChatPageInputs& in) {
         in.uiLanguage = L"RU_RU";
         in.region = L"out";
         in.modelChatUrl = "https://ppt2.example.com/x";
       },
       home + L"/norbrook/tcchrome_out_en.html?r=1234&appkey=key1",
       home + L"/norbrook/tcchrome_ru_out.html?ppt=iframe" + kTail, L"https://ppt2.example.com/ppt.html?sno=SN01"},
      {"russian at home without a model address", [](ChatPageInputs& in) { in.uiLanguage = L"RU_RU"; },
       home + L"/norbrook/tcchrome_en.html?r=1234&appkey=key1", home + L"/norbrook/tcchrome_ru.html?ppt=iframe" + kTail,
       ppt},
      {"empty second and third hosts never match", [](ChatPageInputs& in) {
         in.hosts.host2.clear();
         in.hosts.host3.clear();
         in.modelChatUrl = "https://m.example.com/chat";
       },
       home + L"/norbrook/tcchrome.html?r=1234&appkey=key1", L"https://m.example.com/chat?ppt=iframe" + std::wstring(kTail),
       ppt},
      {"a chat host given with https and a port", [](ChatPageInputs& in) { in.hosts.host = "https://chat.example.com:444/"; },
       L"https://chat.example.com:444/norbrook/tcchrome.html?r=1234&appkey=key1",
       L"https://chat.example.com:444/norbrook/tcchrome.html?ppt=iframe" + std::wstring(kTail),
       L"https://chat.example.com:444/ppt.html?sno=SN01"},
      {"no chat host: no page", [](ChatPageInputs& in) { in.hosts.host.clear(); }, L"", L"", L""},
      {"an http chat host: no page", [](ChatPageInputs& in) { in.hosts.host = "http://chat.example.com"; }, L"", L"",
       L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatPageInputs in = BaseInputs();
    c.change(in);
    EXPECT_EQ(chat::FirstChatPageUrl(in), c.first);
    EXPECT_EQ(chat::ChatPageUrl(in), c.chat);
    EXPECT_EQ(chat::PresentationPageUrl(in), c.ppt);
    if (!c.first.empty()) {
      EXPECT_EQ(chat::FirstPresentationPageUrl(in), c.first.substr(0, c.first.find(L"/norbrook/")) + L"/ppt.html?sno=zlscaglz");
    }
  }
}

TEST(ChatUrlsTest, RepeatedPagesDifferOnlyInTheTime) {
  ChatPageInputs in = BaseInputs();
  in.modelChatUrl = "https://m.example.com/chat";
  const std::wstring first = chat::ChatPageUrl(in);
  in.unixSeconds += 5;
  const std::wstring second = chat::ChatPageUrl(in);
  EXPECT_NE(first, second);
  EXPECT_EQ(second, L"https://m.example.com/chat?ppt=iframe&ts=1700000005&appkey=key1&sno=SN01");
  EXPECT_EQ(in.modelChatUrl, "https://m.example.com/chat");
}

TEST(ChatUrlsTest, OnlyPresentationPagesOnTheChatDomainArePopups) {
  struct Case {
    const char* url;
    bool taken;
  };
  const Case cases[] = {
      {"https://chat.example.com/ppt/1", true},
      {"https://example.com/ppt.html?sno=1", true},
      {"https://CHAT.Example.COM/pptx", true},
      {"https://chat.example.com:8443/ppt", true},
      {"https://chat.example.com.evil.net/ppt", false},
      {"https://evil.net/example.com/ppt", false},
      {"https://evil.net/?u=example.com/ppt", false},
      {"https://example.com@evil.net/ppt", false},
      {"https://notexample.com/ppt", false},
      {"https://chat.example.com/other/ppt", false},
      {"https://chat.example.com", false},
      {"javascript:alert('https://example.com/ppt')", false},
      {"data:text/html,example.com/ppt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chat::IsPresentationPopup(c.url, "example.com"), c.taken) << c.url;
  }
  EXPECT_FALSE(chat::IsPresentationPopup("https://chat.example.com/ppt", ""));
}

}  // namespace
