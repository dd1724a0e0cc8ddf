#include "cloud/data_push.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_config.h"
#include "os/clock.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;

constexpr const char* kPush = "/talvex/pushData";
constexpr const char* kAppId = "0123456789abcdef";
constexpr const char* kSecret = "fedcba9876543210fedcba9876543210";

class DataPushTest : public ::testing::Test {
 protected:
  DataPushTest() : trusted_(ca_, folders_.program() / "ca.pem"), api_(FakeMakerApi::Transport::kTls, &ca_) {}
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    Configure(api_.Host(), kAppId, kSecret);
    CAppConfig::Instance()->SetSn(L"A1");
  }
  static void Configure(const std::string& host, const std::string& appId, const std::string& secret) {
    CAppConfig::Instance()->SetDataPushAccount({host, appId, secret});
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trusted_;
  FakeMakerApi api_;
  testsupport::ManualClock clock_{0, 100};
  testsupport::Installed<os::IClock> installedClock_{os::InstallClock, &clock_};
};

TEST_F(DataPushTest, ThePushIsSignedOverTheIdTheDeviceTheTimeAndTheSecret) {
  struct Case {
    std::wstring serial;
    std::string sign;
  };
  // MD5 of "appid=<id>&deviceId=<serial>&timestamp=100<secret>", lower case.
  const std::vector<Case> cases = {
      {L"A1", "da9a7e9c14410ae0de2a8f4cb6cbfffe"},
      {L"", "8130f34313fa8e062702bbf4cadcd10a"},
  };
  for (const Case& c : cases) {
    CAppConfig::Instance()->SetSn(c.serial);
    PushDeviceData();
  }
  const std::vector<testsupport::MakerApiRequest> requests = api_.Requests(kPush);
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const testsupport::MakerApiRequest& request = requests[i];
    SCOPED_TRACE(cases[i].sign);
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.Header("appid"), kAppId);
    EXPECT_EQ(request.Header("deviceId"), i == 0 ? "A1" : "");
    EXPECT_EQ(request.Header("timestamp"), "100");
    EXPECT_EQ(request.Header("sign"), cases[i].sign);
    EXPECT_EQ(request.Header("appsecret"), kSecret);
  }
}

TEST_F(DataPushTest, NothingIsPushedUnconfiguredOrInTheClear) {
  FakeMakerApi plain;
  ASSERT_TRUE(plain.Start());
  struct Case {
    std::string host, appId, secret;
  };
  const std::vector<Case> cases = {
      {plain.Host(), kAppId, kSecret},
      {"http://" + plain.Host(), kAppId, kSecret},
      {"", kAppId, kSecret},
      {api_.Host(), "", kSecret},
      {api_.Host(), kAppId, ""},
  };
  for (const Case& c : cases) {
    Configure(c.host, c.appId, c.secret);
    PushDeviceData();
  }
  EXPECT_TRUE(plain.Requests().empty());
  EXPECT_TRUE(api_.Requests().empty());
}

TEST_F(DataPushTest, AnyReplyEndsThePushQuietly) {
  const std::vector<MakerApiReply> replies = {
      MakerApiReply::Json(R"({"status":"2000"})"), MakerApiReply::Json("[1]"), MakerApiReply::Json("", 500),
      MakerApiReply::Json(R"({"status":2000})")};
  api_.Script(kPush, replies);
  for (std::size_t i = 0; i < replies.size(); ++i) DataPushTimerProc(nullptr, 0, kDataPushTimerId, 0);
  EXPECT_EQ(api_.Requests(kPush).size(), replies.size());
}

TEST_F(DataPushTest, TheSecretIsStoredProtected) {
  const std::string file = testsupport::ReadFileBytes(folders_.program() / "custom.ini");
  EXPECT_NE(file.find(kAppId), std::string::npos);
  EXPECT_EQ(file.find(kSecret), std::string::npos);
  EXPECT_EQ(CAppConfig::Instance()->GetDataPushAccount().appSecret, kSecret);
}

}  // namespace
