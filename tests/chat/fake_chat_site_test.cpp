// The fake chat site the chat window's scripts are tried against in a real
// browser: its pages over TLS that only the test CA makes trusted, and the
// calls its page reports.
#include "support/fake_chat_site.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>

#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

using testsupport::PageCall;

class FakeChatSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ClearProxyEnvironment();
    testsupport::WriteFileBytes(folder_ / "ca.pem", ca_.CertificatePem());
    testsupport::WriteFileBytes(folder_ / "empty.pem", "");
    ASSERT_TRUE(site_.Start());
  }

  std::unique_ptr<httplib::SSLClient> Client(bool trustTheTestCa) {
    auto client = std::make_unique<httplib::SSLClient>(
        "127.0.0.1", std::stoi(site_.Origin().substr(site_.Origin().rfind(':') + 1)));
    client->enable_server_certificate_verification(true);
    // Nothing else trusted: the system's store does not know the test CA either.
    client->set_ca_cert_path((folder_ / (trustTheTestCa ? "ca.pem" : "empty.pem")).c_str());
    return client;
  }

  testsupport::TestCa ca_;
  testsupport::TempFolder folder_;
  testsupport::FakeChatSite site_{ca_};
};

TEST_F(FakeChatSiteTest, ServesTheChatPathsOnlyToAClientThatTrustsTheTestCa) {
  auto client = Client(true);
  for (const char* path : {"/norbrook/tcchrome.html?r=1&appkey=", "/v2/tcchrome_ru.html?ppt=iframe", "/ppt.html?sno=1"}) {
    const auto reply = client->Get(path);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, testsupport::FakeChatSite::PageHtml());
  }
  EXPECT_EQ(site_.Requests(),
            (std::vector<std::string>{"/norbrook/tcchrome.html", "/v2/tcchrome_ru.html", "/ppt.html"}));
  const auto missing = client->Get("/other.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  EXPECT_FALSE(Client(false)->Get("/ppt.html"));
}

TEST_F(FakeChatSiteTest, RecordsWhatThePageReports) {
  auto client = Client(true);
  const auto reply =
      client->Post("/report", R"(["handlInputValue","it's \"x\"\\\n\u4f60",  "2"])", "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  const auto bad = client->Post("/report", "not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(site_.Calls(), (std::vector<PageCall>{{"handlInputValue", {L"it's \"x\"\\\n你", L"2"}}}));
}

}  // namespace
