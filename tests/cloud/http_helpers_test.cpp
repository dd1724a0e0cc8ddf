#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "support/fake_maker_api.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::MakerApiRequest;
using Clock = std::chrono::steady_clock;

enum class Helper { kGet, kForm, kJson };

const char* Name(Helper helper) {
  switch (helper) {
    case Helper::kGet: return "HttpGet";
    case Helper::kForm: return "HttpPostForm";
    case Helper::kJson: return "HttpPostJson";
  }
  return "";
}

std::string Call(Helper helper, const std::string& url, const std::string& body = "") {
  CModelConfig* model = CModelConfig::Instance();
  switch (helper) {
    case Helper::kGet: return model->HttpGet(url);
    case Helper::kForm: return model->HttpPostForm(url, body);
    case Helper::kJson: return model->HttpPostJson(url, body);
  }
  return {};
}

class HttpHelpersTest : public ::testing::Test {
 protected:
  HttpHelpersTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
};

TEST_F(HttpHelpersTest, OnlyGetAndTheFormPostGiveUpAfterThreeSeconds) {
  const struct Case {
    Helper helper;
    bool givesUp;
  } cases[] = {{Helper::kGet, true}, {Helper::kForm, true}, {Helper::kJson, false}};
  const std::string body = R"({"status":0,"data":"the whole reply"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.helper));
    MakerApiReply stalled = MakerApiReply::Json(body);
    stalled.stall = 4500ms;
    api_.Script("/api/slow", stalled);
    const Clock::time_point start = Clock::now();
    const std::string reply = Call(c.helper, api_.Url("/api/slow"));
    const auto elapsed = Clock::now() - start;
    if (c.givesUp) {
      EXPECT_NE(reply, body);
      EXPECT_GE(elapsed, 2800ms);
      EXPECT_LE(elapsed, 4000ms);
    } else {
      EXPECT_EQ(reply, body);
      EXPECT_GE(elapsed, 4400ms);
    }
  }
}

TEST_F(HttpHelpersTest, OnlyTheJsonPostFollowsARedirect) {
  api_.Script("/api/target", MakerApiReply::Json(R"({"where":"target"})"));
  for (int status : {302, 307}) {
    api_.Script("/api/moved", MakerApiReply::Redirect(api_.Url("/api/target"), status));
    for (Helper helper : {Helper::kGet, Helper::kForm, Helper::kJson}) {
      SCOPED_TRACE(std::string(Name(helper)) + " " + std::to_string(status));
      const std::string reply = Call(helper, api_.Url("/api/moved"), "a=1");
      EXPECT_EQ(reply, helper == Helper::kJson ? R"({"where":"target"})" : R"({"redirected":true})");
    }
  }
  // Only the JSON posts reached the target: one after the 302, one after the 307.
  EXPECT_EQ(api_.Requests("/api/target").size(), 2u);
}

TEST_F(HttpHelpersTest, TheRequestsCarryTheirMethodHeaderAndBody) {
  CModelConfig::Instance()->HttpPostForm(api_.Url("/api/eventLog"), "");
  CModelConfig::Instance()->HttpPostJson(api_.Url("/api/json"), "{\"a\":1}\n");
  CModelConfig::Instance()->HttpGet(api_.Url("/api/commonCmd"));
  const std::vector<MakerApiRequest> requests = api_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Length"), "0");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].body, "{\"a\":1}\n");
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[2].body, "");
}

TEST_F(HttpHelpersTest, EveryByteOfAValueArrivesUnchanged) {
  std::string value;
  for (int b = 0; b < 256; ++b) value += static_cast<char>(b);
  RequestFields fields;
  fields.Add("all", value).Add("marks", "a&b=c+d#e f");
  CModelConfig::Instance()->HttpPostForm(api_.Url("/api/eventLog"), fields.Text());
  CModelConfig::Instance()->HttpGet(WithQuery(api_.Url("/api/saveDeviceCmd?"), fields));
  const std::vector<MakerApiRequest> requests = api_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const MakerApiRequest& request : requests) {
    SCOPED_TRACE(request.method);
    ASSERT_EQ(request.fields.size(), 2u);
    EXPECT_EQ(request.fields[0].first, "all");
    EXPECT_EQ(request.fields[0].second, value);
    EXPECT_EQ(request.fields[1].first, "marks");
    EXPECT_EQ(request.fields[1].second, "a&b=c+d#e f");
  }
}

TEST_F(HttpHelpersTest, AJsonPostStoresATokenOfMoreThanTwoCharacters) {
  const struct Case {
    const char* reply;
    const char* stored;
  } cases[] = {
      {R"({"token":"ab"})", ""},       {R"({"token":"abc"})", "abc"},
      {R"({"token":12345})", "12345"}, {R"({"token":["abcdef"]})", ""},
      {R"(["token","abcdef"])", ""},   {R"({"token":"abcdef")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    CAppConfig::Instance()->SetToken("");
    api_.Script("/token", MakerApiReply::Json(c.reply));
    EXPECT_EQ(CModelConfig::Instance()->HttpPostJson(api_.Url("/token"), "{}\n"), c.reply);
    EXPECT_EQ(CAppConfig::Instance()->GetToken(), c.stored);
  }
  // The other helpers never store one.
  CAppConfig::Instance()->SetToken("");
  api_.Script("/token", MakerApiReply::Json(R"({"token":"abcdef"})"));
  CModelConfig::Instance()->HttpPostForm(api_.Url("/token"), "");
  CModelConfig::Instance()->HttpGet(api_.Url("/token"));
  EXPECT_EQ(CAppConfig::Instance()->GetToken(), "");
}

TEST_F(HttpHelpersTest, AFailedTransferGivesAnEmptyOrPartialReplyAndStoresNothing) {
  MakerApiReply dropped = MakerApiReply::Json(R"({"token":"abcdef"})");
  dropped.drop = true;
  api_.Script("/token", dropped);
  CAppConfig::Instance()->SetToken("");
  EXPECT_EQ(CModelConfig::Instance()->HttpPostJson(api_.Url("/token"), "{}\n"), "");
  EXPECT_EQ(CAppConfig::Instance()->GetToken(), "");
  // Only http and https; an empty address sends nothing.
  EXPECT_EQ(CModelConfig::Instance()->HttpGet("file:///etc/hostname"), "");
  EXPECT_EQ(CModelConfig::Instance()->HttpGet(""), "");
}

// A body is one line whatever the value holds: comments a parsed document
// attached to it are not written.
TEST(CompactJsonBodyTest, IsOneLineForAValueThatCarriesComments) {
  Json::Value body;
  Json::CharReaderBuilder reader;  // keeps comments, as a reader may
  std::string errors;
  const std::string text = "// first\n{\"b\": 1, // after b\n \"a\": [2, /* in */ 3]}\n// last\n";
  std::istringstream in(text);
  ASSERT_TRUE(Json::parseFromStream(reader, in, &body, &errors)) << errors;
  EXPECT_EQ(CompactJsonBody(body), "{\"a\":[2,3],\"b\":1}\n");
}

TEST(CurlWriteToStringTest, AppendsAndRefusesAMissingTargetOrData) {
  std::string target = "ab";
  char data[] = {'c', '\0', 'd'};
  EXPECT_EQ(CModelConfig::CurlWriteToString(data, 1, 3, &target), 3u);
  EXPECT_EQ(target, std::string("abc\0d", 5));
  EXPECT_NE(CModelConfig::CurlWriteToString(data, 1, 3, nullptr), 3u);
  EXPECT_NE(CModelConfig::CurlWriteToString(nullptr, 1, 3, &target), 3u);
  EXPECT_EQ(target.size(), 5u);
}

// ---- TLS -------------------------------------------------------------------

class HttpHelpersTlsTest : public ::testing::Test {
 protected:
  HttpHelpersTlsTest() { testsupport::ClearProxyEnvironment(); }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TestCa ca_;
};

TEST_F(HttpHelpersTlsTest, OnlyAPeerWithATrustedCertificateForItsNameIsAnswered) {
  testsupport::TestCa stranger;
  const testsupport::TestCertificate trusted = ca_.Issue();
  const testsupport::TestCertificate otherName = ca_.Issue("DNS:api.example");
  const testsupport::TestCertificate unknown = stranger.Issue();
  const struct Case {
    const char* name;
    const testsupport::TestCertificate* leaf;
    bool answered;
  } cases[] = {
      {"trusted", &trusted, true}, {"another name", &otherName, false}, {"unknown CA", &unknown, false}};
  testsupport::TrustedTestCa trust(ca_, folders_.program() / "ca.pem");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMakerApi api(FakeMakerApi::Transport::kTls, nullptr, c.leaf);
    ASSERT_TRUE(api.Start());
    for (Helper helper : {Helper::kGet, Helper::kForm, Helper::kJson}) {
      SCOPED_TRACE(Name(helper));
      const std::string reply = Call(helper, api.Url("/api/eventLog"));
      EXPECT_EQ(reply, c.answered ? R"({"status":0})" : "");
    }
    EXPECT_EQ(api.Requests().size(), c.answered ? 3u : 0u);
  }
}

TEST_F(HttpHelpersTlsTest, ARedirectNeverLeavesTlsForPlainHttp) {
  testsupport::TrustedTestCa trust(ca_, folders_.program() / "ca.pem");
  FakeMakerApi secure(FakeMakerApi::Transport::kTls, &ca_);
  FakeMakerApi plain;
  ASSERT_TRUE(secure.Start());
  ASSERT_TRUE(plain.Start());
  secure.Script("/token", MakerApiReply::Redirect(plain.Url("/token"), 307));
  EXPECT_EQ(CModelConfig::Instance()->HttpPostJson(secure.Url("/token"), "{\"authData\":\"secret\"}\n"), "");
  EXPECT_TRUE(plain.Requests().empty());
  // From https to https it follows.
  secure.Script("/moved", MakerApiReply::Redirect(secure.Url("/api/eventLog"), 307));
  EXPECT_EQ(CModelConfig::Instance()->HttpPostJson(secure.Url("/moved"), "{}\n"), R"({"status":0})");
}

// ---- the maker's API hosts ---------------------------------------------------------

TEST_F(HttpHelpersTest, RequestsGoToTheConfiguredHostAndNowhereWithoutOne) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(MakerApiUrl("/api/eventLog"), "");
  EXPECT_EQ(MakerModelApiUrl("/api/getModelInfo.json"), "");
  config->SetApiTestHost(api_.Host());
  config->SetApiLiveHost("live.example:8080");
  EXPECT_EQ(MakerApiUrl("api/commonCmd"), "http://" + api_.Host() + "/api/commonCmd");
  EXPECT_EQ(MakerModelApiUrl("/api/getModelInfo.json"), "http://" + api_.Host() + "/api/getModelInfo.json");
  config->m_lives.Set("1");
  EXPECT_EQ(MakerModelApiUrl("/api/getModelInfo.json"), "http://live.example:8080/api/getModelInfo.json");
  EXPECT_EQ(MakerApiUrl("/api/eventLog"), "http://" + api_.Host() + "/api/eventLog");
  EXPECT_EQ(CModelConfig::Instance()->HttpGet(MakerApiUrl("api/commonCmd")), R"({"status":0,"data":[]})");
}

}  // namespace
