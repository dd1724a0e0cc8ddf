// The speech-token and AI-search requests against the fake partners.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/manual_clock.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using Partner = CAppConfig::Partner;

constexpr const char* kBaiduPrefix = "https://www.baidu.com/s?ie=utf-8&wd=";

class PartnerRequestsTest : public ::testing::Test {
 protected:
  PartnerRequestsTest() {
    testsupport::ClearProxyEnvironment();
    config_->SetAuthData("chip-auth");
    config_->SetDeviceSn("chip-serial");
    config_->SetSn(L"SN0001");
    config_->m_syncTime = 1700000123;
    config_->SetPartnerSetting(Partner::kSpeechTokenProductId, "01234567-89ab-cdef-0123-456789abcdef");
    config_->SetPartnerSetting(Partner::kAiSearchAuthCode, "0123456789ABCDEF0123456789ABCDEF");
    config_->SetPartnerSetting(Partner::kAiSearchEngine, "partner");
    config_->SetPartnerSetting(Partner::kAiSearchHost, "search.partner.example");
  }

  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::RecordingShellBackend shell_;
};

TEST_F(PartnerRequestsTest, TheBodiesAreCompactSortedAndTheTimestampLeads100Seconds) {
  EXPECT_EQ(BuildSpeechTokenRequest(),
            "{\"checksum\":\"chip-auth\",\"curtime\":1700000123,\"deviceId\":\"chip-serial\","
            "\"productId\":\"01234567-89ab-cdef-0123-456789abcdef\"}\n");
  // Five milliseconds past a full second.
  testsupport::ManualClock clock(0, 1'700'000'000);
  testsupport::Installed<os::IClock> installed(os::InstallClock, &clock);
  clock.Advance(5ms);
  EXPECT_EQ(GetTimestampMs(), "1700000000005");
  EXPECT_EQ(BuildAiSearchRequest("\xE5\xA4\xA9\xE6\xB0\x94"),
            "{\"authCode\":\"0123456789ABCDEF0123456789ABCDEF\",\"deviceCode\":\"SN0001\","
            "\"searchKeyWork\":\"\\u5929\\u6c14\",\"timestampEx\":\"1700000100005\"}\n");
}

TEST_F(PartnerRequestsTest, TheTokenComesFromTheServiceOverTls) {
  testsupport::TestCa ca;
  testsupport::TrustedTestCa trust(ca, folders_.program() / "ca.pem");
  FakeMakerApi service(FakeMakerApi::Transport::kTls, &ca);
  ASSERT_TRUE(service.Start());
  config_->SetPartnerSetting(Partner::kSpeechTokenHost, service.Host());
  config_->SetToken("old-token");

  // A reply without "token" keeps the stored one.
  service.Script("/v1/auth/tokens", MakerApiReply::Json(R"({"code":1})"));
  EXPECT_TRUE(CModelConfig::Instance()->RequestSpeechTokenAsync(""));
  ASSERT_TRUE(service.WaitForRequests("/v1/auth/tokens", 1, 5s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(config_->GetToken(), "old-token");
  const auto request = service.Requests("/v1/auth/tokens").at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, BuildSpeechTokenRequest());

  service.Script("/v1/auth/tokens", MakerApiReply::Json(R"({"token":"new-token"})"));
  CModelConfig::Instance()->RequestSpeechTokenAsync("");
  ASSERT_TRUE(service.WaitForRequests("/v1/auth/tokens", 2, 5s));
  for (int i = 0; i < 100 && config_->GetToken() != "new-token"; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(config_->GetToken(), "new-token");
}

TEST_F(PartnerRequestsTest, NothingIsSentWithoutAServiceAddress) {
  FakeMakerApi service;
  ASSERT_TRUE(service.Start());
  EXPECT_TRUE(CModelConfig::Instance()->RequestSpeechTokenAsync(""));
  CModelConfig::Instance()->RequestAiSearchKey("", BuildAiSearchRequest("x"), "x");
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_TRUE(shell_.Opened().empty());
}

TEST_F(PartnerRequestsTest, TheSecretKeyOpensThePartnerPageOrTheBaiduSearchOfThePhrase) {
  FakeMakerApi partner;
  ASSERT_TRUE(partner.Start());
  config_->SetSearchEngine("partner");
  const std::wstring partnerPage = L"http://search.partner.example/#/mouseLogin?secretKey=";
  MakerApiReply dropped = MakerApiReply::Json(R"({"data":{"secretKey":"abc"}})");
  dropped.drop = true;
  struct Case {
    const char* what;
    MakerApiReply reply;
    std::vector<std::wstring> opened;
  };
  const std::vector<Case> cases = {
      {"a key of 3 characters", MakerApiReply::Json(R"({"data":{"secretKey":"abc"}})"), {partnerPage + L"abc"}},
      {"a key of 2 characters", MakerApiReply::Json(R"({"data":{"secretKey":"ab"}})"),
       {std::wstring(kBaiduPrefix, kBaiduPrefix + 36) + L"天气"}},
      {"no data", MakerApiReply::Json(R"({"status":0})"), {std::wstring(kBaiduPrefix, kBaiduPrefix + 36) + L"天气"}},
      {"a reply that does not parse", MakerApiReply::Json("not json"), {}},
      {"a failed transfer", dropped, {}},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    partner.Script("/partner/certificate", c.reply);
    CModelConfig::Instance()->RequestAiSearchKey(partner.Url("/partner/certificate"), "{}\n", "天气");
    const std::vector<std::wstring> opened = shell_.Opened();
    EXPECT_EQ(std::vector<std::wstring>(opened.begin() + static_cast<long>(seen), opened.end()), c.opened) << c.what;
    seen = opened.size();
  }
  // The thread form posts the body to the certificate endpoint.
  config_->SetPartnerSetting(Partner::kAiSearchCertificateUrl, partner.Url("/partner/certificate"));
  EXPECT_TRUE(CModelConfig::Instance()->StartAiSearch("x"));
  ASSERT_TRUE(partner.WaitForRequests("/partner/certificate", cases.size() + 1, 5s));
  EXPECT_NE(partner.Requests("/partner/certificate").back().body.find("\"searchKeyWork\":\"x\""), std::string::npos);
}

}  // namespace
