#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::ReadFileBytes;
using testsupport::RecordingWindow;
using testsupport::WriteFileBytes;

constexpr const char* kEmptyList = R"({"statusCode":200,"data":[]})";
constexpr const char* kOneLanguage =
    R"({"statusCode":200,"data":[7,{"code":"ZH_CN","name":"\u4e2d\u6587","nameEn":"Chinese","nameJp":"J","nameTw":"T"}]})";

class ListsTest : public ::testing::Test {
 protected:
  ListsTest() {
    std::filesystem::create_directories(folders_.program() / "Mouse");
    CAppConfig::Instance();
  }
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
    CAppConfig::Instance()->m_serverAppKey.Set("");
  }

  std::filesystem::path Mouse(const std::string& name) const { return folders_.program() / "Mouse" / name; }
  void SetConfiguredAppKey(const std::string& key) {
    ASSERT_TRUE(os::IniWriteString(os::PathToAnsi(folders_.program() / "custom.ini"), "server", "app_key", key));
  }
  std::vector<std::string> Sent(const std::string& path, const std::string& field) {
    std::vector<std::string> values;
    for (const testsupport::MakerApiRequest& request : api_.Requests(path)) values.push_back(request.Field(field));
    return values;
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  testsupport::ManualClock clock_;
  testsupport::Installed<os::IClock> installedClock_{os::InstallClock, &clock_};
};

TEST_F(ListsTest, AnEmptyListIsAskedFourTimesOneSecondApartThenLeftAsItWas) {
  RecordingWindow main(kMainWindowClass);
  RecordingWindow settings(kSettingsWindowClass);
  SetConfiguredAppKey("0123456789abcdef0123456789ABCDEF");
  api_.Script("/api/languages", MakerApiReply::Json(kEmptyList));
  const std::int64_t start = clock_.NowMs();
  CModelConfig::Instance()->FetchRecognitionLanguages();
  EXPECT_EQ(clock_.NowMs() - start, 3000);
  // No product app key: the configured one.
  EXPECT_EQ(Sent("/api/languages", "appkey"), std::vector<std::string>(4, "0123456789abcdef0123456789ABCDEF"));
  EXPECT_TRUE(CModelConfig::Instance()->GetRecognitionLanguages().empty());
  EXPECT_TRUE(main.Messages().empty());
  EXPECT_TRUE(settings.Messages().empty());
}

TEST_F(ListsTest, TheRecognitionListIsReplacedOnceALanguageArrives) {
  RecordingWindow main(kMainWindowClass);
  RecordingWindow settings(kSettingsWindowClass);
  SetConfiguredAppKey("not a key");
  api_.Script("/api/languages", std::vector<MakerApiReply>{MakerApiReply::Json("{"), MakerApiReply::Json(kEmptyList),
                                                          MakerApiReply::Json(kOneLanguage)});
  CModelConfig::Instance()->FetchRecognitionLanguages();
  // A configured value that is no key gives the placeholder.
  EXPECT_EQ(Sent("/api/languages", "appkey"), std::vector<std::string>(3, "00000000000000000000000000000000"));
  const std::vector<LanguageItem> list = CModelConfig::Instance()->GetRecognitionLanguages();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, L"ZH_CN");
  EXPECT_EQ(list[0].name, L"中文");
  EXPECT_EQ(list[0].nameEn, L"Chinese");
  EXPECT_EQ(list[0].nameJp, L"J");
  EXPECT_EQ(list[0].nameTw, L"T");
  EXPECT_EQ(main.Messages(), std::vector<unsigned>{UM_KEY_CONFIG_RELOAD});
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_RECOGNITION_LANGUAGES});
}

TEST_F(ListsTest, TheTranslationListUsesTheProductKeyAndTellsItsWindows) {
  RecordingWindow settings(kSettingsWindowClass);
  RecordingWindow trans(L"TransWnd");
  RecordingWindow search(L"SearchWnd");
  CAppConfig::Instance()->m_serverAppKey.Set("productkey");
  api_.Script("/api/transLanguages", MakerApiReply::Json(kOneLanguage));
  CModelConfig::Instance()->FetchTranslationLanguagesAsync();
  ASSERT_TRUE(api_.WaitForRequests("/api/transLanguages", 1, std::chrono::seconds(5)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The search window is told last.
  while (search.Messages().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Sent("/api/transLanguages", "appkey"), std::vector<std::string>{"productkey"});
  EXPECT_EQ(CModelConfig::Instance()->GetTransLanguages().size(), 1u);
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_TRANSLATION_LANGUAGES});
  EXPECT_EQ(trans.Messages(), std::vector<unsigned>{UM_LANGUAGES_CHANGED});
  EXPECT_EQ(search.Messages(), std::vector<unsigned>{UM_LANGUAGES_CHANGED});
  EXPECT_TRUE(CModelConfig::Instance()->GetRecognitionLanguages().empty());
}

TEST_F(ListsTest, ProductLanguagesGoThroughLanJson) {
  RecordingWindow settings(kSettingsWindowClass);
  api_.Script("/api/productLanguage", std::vector<MakerApiReply>{MakerApiReply::Json(kOneLanguage),
                                                                MakerApiReply::Json("not json"),
                                                                MakerApiReply::Json(kEmptyList)});
  CModelConfig::Instance()->FetchProductLanguages("50", false);
  EXPECT_EQ(api_.Requests("/api/productLanguage")[0].Field("productCode"), "50");
  EXPECT_EQ(ReadFileBytes(Mouse("lan.json")), std::string(kOneLanguage) + "\n");
  EXPECT_EQ(CModelConfig::Instance()->GetProductLanguages().size(), 1u);
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_LANGUAGES_LOADED});

  // A reply that does not parse changes nothing; an empty list is kept in the
  // file but leaves the languages.
  CModelConfig::Instance()->FetchProductLanguages("50", false);
  EXPECT_EQ(ReadFileBytes(Mouse("lan.json")), std::string(kOneLanguage) + "\n");
  CModelConfig::Instance()->FetchProductLanguages("50", false);
  EXPECT_EQ(ReadFileBytes(Mouse("lan.json")), std::string(kEmptyList) + "\n");
  EXPECT_EQ(CModelConfig::Instance()->GetProductLanguages().size(), 1u);
  EXPECT_EQ(settings.Messages().size(), 1u);

  WriteFileBytes(Mouse("lan.json"), R"({"data":[{"code":"EN_US"},{"code":"JA_JP"}]})");
  CModelConfig::Instance()->FetchProductLanguages("50", true);
  EXPECT_EQ(CModelConfig::Instance()->GetProductLanguages().size(), 2u);
  EXPECT_EQ(api_.Requests("/api/productLanguage").size(), 3u);
}

TEST_F(ListsTest, OnlyTheFirstPictureIsDownloaded) {
  RecordingWindow main(kMainWindowClass);
  api_.ServeFile("/p/first.jpg", "FIRST");
  api_.ServeFile("/p/second.jpg", "SECOND");
  const std::string reply = R"({"statusCode":200,"data":[{"img":")" + api_.Url("/p/first.jpg") + R"(","thumbImg":")" +
                            api_.Url("/p/second.jpg") + R"("},{"img":")" + api_.Url("/p/second.jpg") + R"("}]})";
  api_.Script("/api/productImg", MakerApiReply::Json(reply));
  CModelConfig::Instance()->FetchProductImage("50", "ZH_CN", false);
  const testsupport::MakerApiRequest request = api_.Requests("/api/productImg")[0];
  EXPECT_EQ(request.Field("productCode"), "50");
  EXPECT_EQ(request.Field("languageCode"), "ZH_CN");
  EXPECT_EQ(ReadFileBytes(Mouse("50mouse.jpg")), "FIRST");
  EXPECT_EQ(ReadFileBytes(Mouse("50pic.json")), reply + "\n");
  EXPECT_EQ(api_.Requests("/p/second.jpg").size(), 0u);
  EXPECT_EQ(CModelConfig::Instance()->GetImagePath(), os::PathToWide(Mouse("50mouse.jpg")));
  EXPECT_EQ(main.Messages(), std::vector<unsigned>{UM_KEY_CONFIG_CHANGED});

  // A failed download keeps the picture; the main window is told anyway.
  api_.Script("/api/productImg", MakerApiReply::Json(R"({"data":[{"img":")" + api_.Url("/p/missing.jpg") + "\"}]}"));
  CModelConfig::Instance()->FetchProductImage("50", "ZH_CN", false);
  EXPECT_EQ(ReadFileBytes(Mouse("50mouse.jpg")), "FIRST");
  EXPECT_EQ(main.Messages().size(), 2u);
}

TEST_F(ListsTest, AProductCodeThatIsNoFileNameFetchesAndWritesNothing) {
  for (const char* code : {"../50", "a/b", "a\\b"}) {
    SCOPED_TRACE(code);
    CModelConfig::Instance()->FetchProductImage(code, "ZH_CN", false);
  }
  EXPECT_TRUE(api_.Requests().empty());
  EXPECT_TRUE(std::filesystem::is_empty(folders_.program() / "Mouse"));
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "50mouse.jpg"));
}

}  // namespace
