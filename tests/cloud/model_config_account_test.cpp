#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/dialogs.h"
#include "os/ini_file.h"
#include "support/fake_maker_api.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kPassword = "p&ss#w=rd %+?";
constexpr const wchar_t* kPasswordW = L"p&ss#w=rd %+?";

std::string AccountReply(const std::string& account, const std::string& token) {
  return R"({"statusCode":200,"message":"ok","data":{"account":")" + account +
         R"(","password":"p&ss#w=rd %+?","type":"EMAIL","token":")" + token + R"("}})";
}

class AccountTest : public ::testing::Test {
 protected:
  AccountTest() { CAppConfig::Instance(); }
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
    os::testing::ResetDialogs();
  }
  void TearDown() override { os::testing::ResetDialogs(); }

  std::filesystem::path UserIni() const { return folders_.program() / "user.ini"; }
  std::string User(const char* key) const {
    return os::IniReadString(UserIni().string(), "User", key, "<absent>", 4096);
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
};

TEST_F(AccountTest, TheVerificationCodeNamesTheAccountKindAndShowsTheServersMessage) {
  testsupport::RecordingWindow settings(kSettingsWindowClass);
  struct Case {
    std::wstring account;
    std::string sent, kind;
  };
  const std::vector<Case> cases = {
      {L"a@b.test", "a@b.test", "EMAIL"},
      {L"x@", "x@", "EMAIL"},
      {L"@", "@", "EMAIL"},
      {L"13800138000", "13800138000", "PHONE"},
      {L"someone", "someone", "PHONE"},
      {L"", "", "PHONE"},
  };
  api_.Script("/api/getCode", MakerApiReply::Json(R"({"statusCode":200,"message":"\u5df2\u53d1\u9001"})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    EXPECT_TRUE(CModelConfig::Instance()->RequestVerificationCode(c.account));
    EXPECT_EQ(api_.Requests("/api/getCode").back().fields,
              (Fields{{"account", c.sent}, {"accountType", c.kind}, {"codeType", "REGISTER"}}));
  }
  const std::vector<os::testing::DialogRecord> boxes = os::testing::RecordedDialogs();
  ASSERT_EQ(boxes.size(), cases.size());
  EXPECT_EQ(boxes[0].text, L"已发送");
  EXPECT_EQ(boxes[0].caption, L"验证码");
  EXPECT_EQ(boxes[0].owner, os::FindWindowW(kSettingsWindowClass, nullptr));
}

TEST_F(AccountTest, TheVerificationCodeShowsEveryParsedReplyAndNothingElse) {
  struct Case {
    const char* name;
    MakerApiReply reply;
    bool result;
    std::vector<std::wstring> shown;
  };
  const std::vector<Case> cases = {
      {"refused", MakerApiReply::Json(R"({"statusCode":500,"message":"busy"})", 500), false, {L"busy"}},
      {"no message", MakerApiReply::Json(R"({"statusCode":200})"), true, {L""}},
      {"not json", MakerApiReply::Json("<html>"), false, {}},
      {"empty", MakerApiReply::Json(""), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    api_.Script("/api/getCode", c.reply);
    EXPECT_EQ(CModelConfig::Instance()->RequestVerificationCode(L"a@b.test"), c.result);
    std::vector<std::wstring> shown;
    for (const os::testing::DialogRecord& box : os::testing::RecordedDialogs()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(AccountTest, LoginSendsThePasswordIntactAndKeepsOnlyTheAccountAndAProtectedToken) {
  api_.Script("/api/login", MakerApiReply::Json(AccountReply("a@b.test", "tok-123")));
  EXPECT_TRUE(CModelConfig::Instance()->Login(L"a@b.test", L"", kPasswordW));
  EXPECT_EQ(api_.Requests("/api/login")[0].fields,
            (Fields{{"account", "a@b.test"}, {"code", ""}, {"password", kPassword}, {"openid", ""},
                    {"serialNo", ""}, {"unionid", ""}}));
  EXPECT_TRUE(api_.Requests("/api/login")[0].body.empty());

  EXPECT_EQ(User("account"), "a@b.test");
  EXPECT_EQ(User("type"), "EMAIL");
  EXPECT_EQ(User("password"), "<absent>");
  const std::string file = ReadFileBytes(UserIni());
  EXPECT_EQ(file.find("p&ss"), std::string::npos);
  EXPECT_EQ(file.find("tok-123"), std::string::npos);
  EXPECT_EQ(StoredUserToken(), "tok-123");
}

TEST_F(AccountTest, RegistrationSendsTheKindAndKeepsTheAccount) {
  api_.Script("/api/register", MakerApiReply::Json(AccountReply("13800138000", "t2")));
  EXPECT_TRUE(CModelConfig::Instance()->Register(L"13800138000", L"4711", kPasswordW));
  EXPECT_EQ(api_.Requests("/api/register")[0].fields,
            (Fields{{"account", "13800138000"}, {"code", "4711"}, {"password", kPassword}, {"type", "PHONE"}}));
  EXPECT_EQ(User("account"), "13800138000");
  EXPECT_EQ(StoredUserToken(), "t2");
}

TEST_F(AccountTest, AFailedLoginKeepsTheEarlierAccount) {
  api_.Script("/api/login", MakerApiReply::Json(AccountReply("first@b.test", "t1")));
  ASSERT_TRUE(CModelConfig::Instance()->Login(L"first@b.test", L"", L"pw"));
  const std::string earlier = ReadFileBytes(UserIni());
  const std::vector<MakerApiReply> failures = {
      MakerApiReply::Json(R"({"statusCode":401,"message":"wrong","data":{"account":"second"}})", 401),
      MakerApiReply::Json(R"({"statusCode":"200","data":{"account":"second"}})"),
      MakerApiReply::Json("{"),
  };
  for (const MakerApiReply& reply : failures) {
    SCOPED_TRACE(reply.body);
    api_.Script("/api/login", reply);
    api_.Script("/api/register", reply);
    EXPECT_FALSE(CModelConfig::Instance()->Login(L"second", L"", L"pw"));
    EXPECT_FALSE(CModelConfig::Instance()->Register(L"second", L"1", L"pw"));
    EXPECT_EQ(ReadFileBytes(UserIni()), earlier);
  }
  // A success without "data" empties the three keys.
  api_.Script("/api/login", MakerApiReply::Json(R"({"statusCode":200})"));
  EXPECT_TRUE(CModelConfig::Instance()->Login(L"second", L"", L"pw"));
  EXPECT_EQ(User("account"), "");
  EXPECT_EQ(User("token"), "");
}

TEST_F(AccountTest, MemberInformationSendsTheStoredTokenEvenInPlainForm) {
  testsupport::RecordingWindow settings(kSettingsWindowClass);
  WriteFileBytes(UserIni(), "[User]\r\naccount=a\r\ntoken=plain-token\r\n");
  EXPECT_TRUE(CModelConfig::Instance()->FetchMemberInfo(L""));
  EXPECT_TRUE(CModelConfig::Instance()->FetchMemberInfo(L"given"));
  api_.Script("/api/memberInfo", MakerApiReply::Json(R"({"statusCode":401})"));
  EXPECT_FALSE(CModelConfig::Instance()->FetchMemberInfo(L""));
  const std::vector<testsupport::MakerApiRequest> requests = api_.Requests("/api/memberInfo");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Field("token"), "plain-token");
  EXPECT_EQ(requests[1].Field("token"), "given");
  EXPECT_EQ(settings.Messages(), (std::vector<unsigned>{UM_SET_MEMBER_INFO, UM_SET_MEMBER_INFO}));
}

}  // namespace
