#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

constexpr const char* kModelInfo = "/api/getModelInfo.json";

// A document of one key (voice_key, "sk" assigned to cmd) named name.
std::string KeyDoc(const std::string& name, const std::string& cmd, const std::string& extra = "",
                   const std::string& status = "0") {
  return R"({"status":)" + status + R"(,"data":{"name":")" + name + "\"," + extra +
         R"("keyInfos":[{"key":"voice_key","names":{"EN_US":"Voice"},"childs":[{"operation":"sk","childs":[{"cmd":")" +
         cmd + R"(","first":1}]}]}]}})";
}

class ModelServerTest : public ::testing::Test {
 protected:
  ModelServerTest() {
    std::filesystem::create_directories(folders_.program() / "Mouse");
    CAppConfig* config = CAppConfig::Instance();
    config->SetSn(L"SN42");
    config->SetMouseType("50");
    config->SetDisplayLanguage("EN_US");
  }
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
  }

  std::filesystem::path Mouse(const std::string& name) const { return folders_.program() / "Mouse" / name; }
  void LoadFromServer() { CModelConfig::Instance()->Load("50", "EN_US", false); }
  std::wstring ProductName() { return CModelConfig::Instance()->GetProduct().name; }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
};

TEST_F(ModelServerTest, AnAcceptedReplyIsSavedWithCrLfAndLoadedIntoAnEmptyModel) {
  const std::string reply = KeyDoc("from server", "Action_VS", "\n\"pLevel\":\"2\",\n");
  api_.Script(kModelInfo, MakerApiReply::Json(reply));
  LoadFromServer();

  const std::vector<testsupport::MakerApiRequest> requests = api_.Requests(kModelInfo);
  ASSERT_EQ(requests.size(), 1u);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(requests[0].fields, (Fields{{"productCode", "50"}, {"languageCode", "EN_US"}, {"sno", "SN42"}}));

  std::string expected = reply + "\n";
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.insert(at, "\r");
  EXPECT_EQ(ReadFileBytes(Mouse("SN42key.json")), expected);
  EXPECT_EQ(ProductName(), L"from server");
  EXPECT_EQ(CAppConfig::Instance()->m_pLevel.Get(), "2");
}

TEST_F(ModelServerTest, AModelWithKeysMeetsTheSavedFileAtItsNextLocalLoad) {
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(KeyDoc("local", "Action_VI"), "50"));
  api_.Script(kModelInfo, MakerApiReply::Json(KeyDoc("from server", "Action_VS")));
  LoadFromServer();
  EXPECT_TRUE(std::filesystem::exists(Mouse("SN42key.json")));
  EXPECT_EQ(ProductName(), L"local");
  CModelConfig::Instance()->Load("50", "EN_US", true);
  EXPECT_EQ(ProductName(), L"from server");
}

TEST_F(ModelServerTest, FirstStartLoadsTheDefaultAtOnceAndTheWorkerOnlySaves) {
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("shipped", "Action_VI"));
  const std::string reply = KeyDoc("from server", "Action_VS");
  api_.Script(kModelInfo, MakerApiReply::Json(reply));
  CModelConfig::Instance()->LoadAsync(true);
  EXPECT_EQ(ProductName(), L"shipped");
  ASSERT_TRUE(api_.WaitForRequests(kModelInfo, 1, std::chrono::seconds(5)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ReadFileBytes(Mouse("SN42key.json")) != reply + "\r\n" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ReadFileBytes(Mouse("SN42key.json")), reply + "\r\n");
  EXPECT_EQ(ProductName(), L"shipped");
}

TEST_F(ModelServerTest, RepliesThatAreNotAcceptedChangeNothing) {
  struct Case {
    const char* name;
    MakerApiReply reply;
  };
  const std::vector<Case> cases = {
      {"status -1 with keys", MakerApiReply::Json(KeyDoc("x", "Action_VS", "", "-1"))},
      {"status as text", MakerApiReply::Json(KeyDoc("x", "Action_VS", "", "\"0\""))},
      {"no keyInfos", MakerApiReply::Json(R"({"status":0,"data":{"name":"x"}})")},
      {"empty keyInfos", MakerApiReply::Json(R"({"status":0,"data":{"name":"x","keyInfos":[]}})")},
      {"not json", MakerApiReply::Json(R"({"status":0,"data":{)")},
      {"malformed for the reader", MakerApiReply::Json(KeyDoc("x", "Action_VS", R"("id":"seven",)"))},
      {"empty", MakerApiReply::Json("")},
      {"cut off", [] {
         MakerApiReply reply = MakerApiReply::Json(KeyDoc("x", "Action_VS"));
         reply.drop = true;
         return reply;
       }()},
  };
  WriteFileBytes(Mouse("SN42key.json"), "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_.Script(kModelInfo, c.reply);
    LoadFromServer();
    CModelConfig::Instance()->RefreshFromServer();
    EXPECT_EQ(ReadFileBytes(Mouse("SN42key.json")), "earlier");
    EXPECT_FALSE(CModelConfig::Instance()->HasKeys());
  }
  EXPECT_EQ(api_.Requests(kModelInfo).size(), 2 * cases.size());
}

TEST_F(ModelServerTest, NoSerialOrNoProductSendsNothing) {
  CAppConfig::Instance()->SetSn(L"");
  LoadFromServer();
  CModelConfig::Instance()->RefreshFromServer();
  CAppConfig::Instance()->SetSn(L"SN42");
  CAppConfig::Instance()->SetMouseType("-1");
  LoadFromServer();
  CModelConfig::Instance()->RefreshFromServer();
  EXPECT_TRUE(api_.Requests().empty());
}

TEST_F(ModelServerTest, LivesOneSendsTheModelRequestToTheLiveHost) {
  FakeMakerApi live;
  ASSERT_TRUE(live.Start());
  CAppConfig::Instance()->SetApiLiveHost(live.Host());
  live.Script(kModelInfo, std::vector<MakerApiReply>{MakerApiReply::Json(KeyDoc("live", "Action_VS", R"("lives":"1",)")),
                                                     MakerApiReply::Json(KeyDoc("live again", "Action_VS"))});
  CAppConfig::Instance()->m_lives.Set("1");
  LoadFromServer();
  EXPECT_EQ(live.Requests(kModelInfo).size(), 1u);
  EXPECT_TRUE(api_.Requests().empty());
  EXPECT_EQ(ProductName(), L"live");

  // A document without "lives" sends the next one to the test host again.
  api_.Script(kModelInfo, MakerApiReply::Json(KeyDoc("test", "Action_VS")));
  CModelConfig::Instance()->RefreshFromServer();
  CModelConfig::Instance()->RefreshFromServer();
  EXPECT_EQ(live.Requests(kModelInfo).size(), 2u);
  EXPECT_EQ(api_.Requests(kModelInfo).size(), 1u);
  EXPECT_EQ(ProductName(), L"test");
}

TEST_F(ModelServerTest, RefreshReloadsAModelThatHasKeys) {
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(KeyDoc("local", "Action_VI"), "50"));
  api_.Script(kModelInfo, MakerApiReply::Json(KeyDoc("refreshed", "Action_VS")));
  CModelConfig::Instance()->RefreshFromServer();
  EXPECT_EQ(ProductName(), L"refreshed");
}

TEST_F(ModelServerTest, TheModelComesOverVerifiedTls) {
  testsupport::TestCa ca;
  testsupport::TrustedTestCa trusted(ca, folders_.program() / "ca.pem");
  FakeMakerApi tls(FakeMakerApi::Transport::kTls, &ca);
  ASSERT_TRUE(tls.Start());
  tls.Script(kModelInfo, MakerApiReply::Json(KeyDoc("over tls", "Action_VS")));
  CAppConfig::Instance()->SetApiTestHost(tls.Host());
  LoadFromServer();
  EXPECT_EQ(ProductName(), L"over tls");

  // A certificate of another authority is refused.
  testsupport::TestCa stranger;
  const testsupport::TestCertificate leaf = stranger.Issue();
  FakeMakerApi impostor(FakeMakerApi::Transport::kTls, &stranger, &leaf);
  ASSERT_TRUE(impostor.Start());
  impostor.Script(kModelInfo, MakerApiReply::Json(KeyDoc("impostor", "Action_VS")));
  CAppConfig::Instance()->SetApiTestHost(impostor.Host());
  CModelConfig::Instance()->RefreshFromServer();
  EXPECT_EQ(ProductName(), L"over tls");
}

TEST_F(ModelServerTest, PicturesComeOnlyFromWebAddresses) {
  api_.ServeFile("/pictures/big.jpg", "JPEG200");
  api_.ServeFile("/pictures/thumb.jpg", "JPEG100");
  WriteFileBytes(folders_.program() / "secret.txt", "secret");
  const std::string images = R"("images":[{"EN_US":[],"ZH_CN":[{"img":")" + api_.Url("/pictures/big.jpg") +
                             R"(","thumbImg":")" + api_.Url("/pictures/thumb.jpg") + R"(","pic125":"file://)" +
                             (folders_.program() / "secret.txt").string() + R"(","pic150":"","pic175":")" +
                             api_.Url("/pictures/missing.jpg") + R"("}]}],)";
  WriteFileBytes(Mouse("50ZH_CN@175.jpg"), "old");
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(KeyDoc("pictures", "Action_VI", images), "50"));
  EXPECT_EQ(ReadFileBytes(Mouse("50ZH_CN@200.jpg")), "JPEG200");
  EXPECT_EQ(ReadFileBytes(Mouse("50ZH_CN.jpg")), "JPEG100");
  EXPECT_FALSE(std::filesystem::exists(Mouse("50ZH_CN@125.jpg")));
  EXPECT_FALSE(std::filesystem::exists(Mouse("50ZH_CN@150.jpg")));
  EXPECT_EQ(ReadFileBytes(Mouse("50ZH_CN@175.jpg")), "old");  // a failed download keeps the file
  EXPECT_EQ(CModelConfig::Instance()->GetImagePath(), (Mouse("50ZH_CN.jpg")).wstring());
}

TEST_F(ModelServerTest, DefaultKeysReplaceTheProductRecordOnly) {
  os::WindowCreateParams params;
  params.className = kSettingsWindowClass;
  std::vector<unsigned> messages;
  params.proc = [&](os::WindowHandle, unsigned message, os::Wparam, os::Lparam) -> os::Lresult {
    if (message >= os::WM_USER) messages.push_back(message);
    return 0;
  };
  const os::WindowHandle settings = os::CreateWindowW(params);
  WriteFileBytes(Mouse("50defaultkey.json"),
                 KeyDoc("shipped", "Action_VI", R"("appkey":"k","region":"r","id":5,"languages":[{"code":"ZH_CN"}],)"));
  WriteFileBytes(Mouse("SN42key.json"), KeyDoc("saved", "Action_VS"));

  CModelConfig::Instance()->LoadDefaultKeys("50", "EN_US", false);
  EXPECT_FALSE(CModelConfig::Instance()->HasKeys());

  CModelConfig::Instance()->LoadDefaultKeys("50", "EN_US", true);
  const ProductInfo product = CModelConfig::Instance()->GetProduct();
  EXPECT_EQ(product.name, L"shipped");
  EXPECT_EQ(product.id, 5);
  EXPECT_EQ(product.appkey, L"");
  EXPECT_EQ(product.region, L"");
  ASSERT_EQ(product.keyInfos.size(), 1u);
  EXPECT_TRUE(product.keyInfos[0].names.empty());
  EXPECT_EQ(product.keyInfos[0].childs[0].childs[0].cmd, L"Action_VI");
  EXPECT_TRUE(CModelConfig::Instance()->GetCommandBindings().empty());
  EXPECT_TRUE(CModelConfig::Instance()->GetLanguages().empty());
  EXPECT_EQ(CAppConfig::Instance()->m_serverAppKey.Get(), "");
  os::RunUntilIdle();
  EXPECT_EQ(messages, std::vector<unsigned>{UM_SET_MODEL_INFO_LOADED});
  os::DestroyWindow(settings);
}

}  // namespace
