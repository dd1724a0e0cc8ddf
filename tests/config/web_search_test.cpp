#include "config/web_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_config.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

using Partner = CAppConfig::Partner;

class WebSearchTest : public ::testing::Test {
 protected:
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::RecordingShellBackend shell_;
};

std::vector<std::string> Keys(const std::map<std::string, std::string>& table) {
  std::vector<std::string> keys;
  for (const auto& [key, prefix] : table) keys.push_back(key);
  return keys;
}

TEST_F(WebSearchTest, ThePartnerRowNeedsBothItsKeyAndItsHost) {
  const std::vector<std::string> publicEngines = {"baidu", "coccoc", "google", "yahoo", "yandex"};
  EXPECT_EQ(Keys(GetSearchEngineTable()), publicEngines);
  config_->SetPartnerSetting(Partner::kAiSearchEngine, "aisearch");
  EXPECT_EQ(Keys(GetSearchEngineTable()), publicEngines);
  config_->SetPartnerSetting(Partner::kAiSearchHost, "ai.partner.example:8080");
  const auto table = GetSearchEngineTable();
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(table.at("aisearch"), "http://ai.partner.example:8080/#/mouseLogin?secretKey=");
  EXPECT_EQ(GetSearchEngineTable(), table);
  for (const auto& [key, prefix] : table) {
    if (key != "aisearch") {
      EXPECT_EQ(prefix.rfind("https://", 0), 0u) << key;
    }
  }
  EXPECT_NE(table.at("google").find("/search?ei="), std::string::npos);
  EXPECT_NE(table.at("yahoo").find("/search;_ylt="), std::string::npos);
}

TEST_F(WebSearchTest, TheConfiguredEngineOrBaiduOpensTheQueryAsPassed) {
  const std::string baidu = GetSearchEngineTable().at("baidu");
  const std::string google = GetSearchEngineTable().at("google");
  struct Case {
    std::string engine;
    std::string prefix;
  };
  const std::vector<Case> cases = {{"", baidu}, {"bing", baidu}, {"Google", baidu}, {"google", google}};
  for (const Case& c : cases) {
    config_->SetSearchEngine(c.engine);
    EXPECT_TRUE(OpenWebSearch(L"天气 a&b"));
    EXPECT_TRUE(OpenWebSearchA("%E5%A4%A9"));
    const std::wstring prefix(c.prefix.begin(), c.prefix.end());
    EXPECT_EQ(shell_.Opened().at(shell_.Opened().size() - 2), prefix + L"天气 a&b") << c.engine;
    EXPECT_EQ(shell_.Opened().back(), prefix + L"%E5%A4%A9") << c.engine;
  }
}

TEST_F(WebSearchTest, TheAiSearchAddressIsRecognisedByItsParsedHost) {
  EXPECT_FALSE(IsAiSearchAddress("http://anything/"));
  config_->SetPartnerSetting(Partner::kAiSearchHost, "AI.partner.example");
  struct Case {
    const char* url;
    bool partner;
  };
  const Case cases[] = {
      {"http://ai.partner.example/#/mouseLogin?secretKey=", true},
      {"https://user@AI.PARTNER.EXAMPLE:81/x", true},
      {"https://www.baidu.com/s?wd=ai.partner.example", false},
      {"http://ai.partner.example.evil.test/", false},
      {"http://evil.test/?u=http://ai.partner.example/", false},
      {"ai.partner.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAiSearchAddress(c.url), c.partner) << c.url;
  EXPECT_EQ(UrlHost("https://[::1]:8/x"), "[::1]");
}

}  // namespace
