#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

using testsupport::WriteFileBytes;

// A document of one key (voice_key, "sk" assigned to cmd) named name.
std::string KeyDoc(const std::string& name, const std::string& cmd, const std::string& extra = "") {
  return R"({"status":0,"data":{"name":")" + name + "\"," + extra +
         R"("keyInfos":[{"key":"voice_key","childs":[{"operation":"sk","childs":[{"cmd":")" + cmd +
         R"(","first":1}]}]}]}})";
}

constexpr const char* kLanguages = R"("languages":[{"code":"ZH_CN"}],)";
constexpr const char* kTransLanguages = R"("transLanguages":[{"code":"EN_US"}],)";

using testsupport::RecordingWindow;

// Everything a load may change, for "nothing changed" checks.
struct Snapshot {
  ProductInfo product;
  std::vector<LanguageItem> languages, transLanguages;
  std::wstring imagePath;
  std::map<std::wstring, std::wstring> imagePaths;
  std::map<std::wstring, CommandBinding> bindings;
  std::string appKey, lives, pLevel, chatIe, chatChrome;
  bool rateSupported = false;
  std::vector<std::string> rates;

  static Snapshot Take() {
    CModelConfig* model = CModelConfig::Instance();
    CAppConfig* config = CAppConfig::Instance();
    return {model->GetProduct(),          model->GetLanguages(),         model->GetTransLanguages(),
            model->GetImagePath(),        model->GetImagePaths(),        model->GetCommandBindings(),
            config->m_serverAppKey.Get(), config->m_lives.Get(),         config->m_pLevel.Get(),
            config->m_chatIeUrl.Get(),    config->m_chatChromeUrl.Get(), config->m_reportRateSupported.load(),
            config->m_reportRates.Get()};
  }
  bool operator==(const Snapshot&) const = default;
};

class ModelLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CAppConfig::Instance()->SetSn(L"SN42");
    CAppConfig::Instance()->SetMouseType("50");
  }

  std::filesystem::path Mouse(const std::string& name) const {
    std::filesystem::create_directories(folders_.program() / "Mouse");
    return folders_.program() / "Mouse" / name;
  }
  void LoadLocal(const std::string& productCode = "50") {
    CModelConfig::Instance()->Load(productCode, "ZH_CN", true);
  }
  std::wstring ProductName() { return CModelConfig::Instance()->GetProduct().name; }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(ModelLoadTest, KeyFileIsChosenOverTheDefaultFile) {
  WriteFileBytes(Mouse("SN42key.json"), KeyDoc("saved", "Action_VS"));
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("shipped", "Action_VI"));
  LoadLocal();
  EXPECT_EQ(ProductName(), L"saved");
  EXPECT_EQ(CModelConfig::Instance()->GetAssignedCommand(L"voice_key", L"sk")->cmd, L"Action_VS");
}

// Installed where the user cannot write: each key file is read from the
// user's copy when there is one, else from where it was shipped.
class InstalledModelLoadTest : public ModelLoadTest {
 protected:
  InstalledModelLoadTest() { os::SetProgramFolderWritableForTesting(false); }
  ~InstalledModelLoadTest() override { os::SetProgramFolderWritableForTesting(std::nullopt); }

  std::filesystem::path UserMouse(const std::string& name) const {
    std::filesystem::create_directories(folders_.userConfig() / "talvex" / "Mouse");
    return folders_.userConfig() / "talvex" / "Mouse" / name;
  }
};

TEST_F(InstalledModelLoadTest, KeyFilesAreResolvedOneByOne) {
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("shipped", "Action_VI"));
  LoadLocal();
  EXPECT_EQ(ProductName(), L"shipped");

  WriteFileBytes(UserMouse("SN42key.json"), KeyDoc("saved", "Action_VS"));
  LoadLocal();
  EXPECT_EQ(ProductName(), L"saved");

  // A broken copy of the user's gives way to the shipped default.
  WriteFileBytes(UserMouse("SN42key.json"), "{\"data\":{");
  LoadLocal();
  EXPECT_EQ(ProductName(), L"shipped");
  EXPECT_EQ(ModelFolder(), folders_.userConfig() / "talvex" / "Mouse");
}

TEST_F(ModelLoadTest, DefaultFileStandsInForAMissingOrBrokenKeyFile) {
  struct Case {
    const char* name;
    std::optional<std::string> keyFile;
  };
  for (const Case& c :
       {Case{"missing", std::nullopt}, Case{"not json", std::string("{\"data\":{")},
        Case{"malformed", KeyDoc("saved", "Action_VS", R"("id":"seven",)")}, Case{"empty", std::string()}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Mouse("SN42key.json"));
    if (c.keyFile) WriteFileBytes(Mouse("SN42key.json"), *c.keyFile);
    WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc(std::string("shipped ") + c.name, "Action_VI"));
    LoadLocal();
    EXPECT_EQ(ProductName(), L"shipped " + std::wstring(c.name, c.name + std::strlen(c.name)));
  }
}

TEST_F(ModelLoadTest, EmptySerialStillLoadsFromKeyJson) {
  CAppConfig::Instance()->SetSn(L"");
  WriteFileBytes(Mouse("key.json"), KeyDoc("no serial", "Action_VS"));
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("shipped", "Action_VI"));
  LoadLocal();
  EXPECT_EQ(ProductName(), L"no serial");
}

TEST_F(ModelLoadTest, DefaultFileOfTheGivenProductCode) {
  WriteFileBytes(Mouse("113defaultkey.json"), KeyDoc("bluetooth", "Action_GPT"));
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("receiver", "Action_VI"));
  LoadLocal("113");
  EXPECT_EQ(ProductName(), L"bluetooth");
}

TEST_F(ModelLoadTest, NeitherFileLoadsNothingAndChangesNothing) {
  RecordingWindow settings(kSettingsWindowClass);
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(KeyDoc("earlier", "Action_VI", kLanguages), "50"));
  settings.Messages();
  const Snapshot before = Snapshot::Take();
  const std::vector<unsigned> seen = settings.Messages();

  LoadLocal();  // no files at all
  EXPECT_EQ(Snapshot::Take(), before);

  WriteFileBytes(Mouse("SN42key.json"), "[1,2,3]");
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("bad", "Action_VI", R"("name":{"a":1},)"));
  LoadLocal();  // both present, neither readable
  EXPECT_EQ(Snapshot::Take(), before);
  EXPECT_EQ(settings.Messages(), seen);
}

TEST_F(ModelLoadTest, HostileKeyFileLeavesTheModelUnchanged) {
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(KeyDoc("earlier", "Action_VI", kLanguages), "50"));
  const Snapshot before = Snapshot::Take();
  std::string huge = R"({"data":{"keyInfos":[)";
  for (std::size_t i = 0; i <= kMaxModelInfoRecords; ++i) huge += i ? R"(,{"key":"k"})" : R"({"key":"k"})";
  huge += "]}}";
  for (const std::string& hostile :
       {huge, "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
        std::string(kMaxModelInfoBytes + 1, ' ') + KeyDoc("padded", "Action_VS")}) {
    WriteFileBytes(Mouse("SN42key.json"), hostile);
    LoadLocal();
    EXPECT_EQ(Snapshot::Take(), before);
  }
}

TEST_F(ModelLoadTest, NamesFromTheDeviceMustBePlainBeforeAFileIsOpened) {
  // Where "Mouse/" + the name would lead: files the load must never read.
  WriteFileBytes(folders_.program() / "evilkey.json", KeyDoc("escaped", "Action_OF"));
  WriteFileBytes(folders_.program() / "evildefaultkey.json", KeyDoc("escaped", "Action_OF"));
  std::filesystem::create_directories(folders_.program() / "Mouse" / "a");
  WriteFileBytes(Mouse("a/bkey.json"), KeyDoc("escaped", "Action_OF"));

  for (const wchar_t* serial : {L"../evil", L"a/b", L"a\\b", L"..", L"SN\x01"}) {
    SCOPED_TRACE(std::string(serial, serial + std::wcslen(serial)));
    CAppConfig::Instance()->SetSn(serial);
    LoadLocal("../evil");
    EXPECT_FALSE(CModelConfig::Instance()->HasKeys());
  }
}

TEST_F(ModelLoadTest, CommitsTheProductValuesToTheSettings) {
  CAppConfig* config = CAppConfig::Instance();
  WriteFileBytes(
      Mouse("SN42key.json"),
      KeyDoc("m", "Action_VI",
             R"("appkey":"ak-1","pLevel":"P2","lives":"1","chatIeUrl":"http://chat/ie",)"
             R"("chatChromeUrl":"http://chat/cr","functions":[{"name":"ReportRate","code":"125,500"}],)"));
  LoadLocal();
  EXPECT_EQ(config->m_serverAppKey.Get(), "ak-1");
  EXPECT_EQ(config->m_pLevel.Get(), "P2");
  EXPECT_EQ(config->m_lives.Get(), "1");
  EXPECT_EQ(config->m_chatIeUrl.Get(), "http://chat/ie");
  EXPECT_EQ(config->m_chatChromeUrl.Get(), "http://chat/cr");
  EXPECT_TRUE(config->m_reportRateSupported.load());
  EXPECT_EQ(config->m_reportRates.Get(), (std::vector<std::string>{"125", "500"}));
  EXPECT_EQ(CModelConfig::Instance()->GetProduct().appkey, L"ak-1");

  // Missing values become empty; the report-rate switch is never reset.
  WriteFileBytes(Mouse("SN42key.json"), KeyDoc("m2", "Action_VI"));
  LoadLocal();
  EXPECT_EQ(config->m_serverAppKey.Get(), "");
  EXPECT_EQ(config->m_lives.Get(), "");
  EXPECT_EQ(config->m_chatChromeUrl.Get(), "");
  EXPECT_TRUE(config->m_reportRateSupported.load());
  EXPECT_EQ(config->m_reportRates.Get(), (std::vector<std::string>{"125", "500"}));
}

TEST_F(ModelLoadTest, LanguageListsAreReplacedOnlyByFilledArrays) {
  CModelConfig* model = CModelConfig::Instance();
  ASSERT_TRUE(model->LoadDocument(KeyDoc("a", "Action_VI", std::string(kLanguages) + kTransLanguages), "50"));
  ASSERT_TRUE(model->LoadDocument(KeyDoc("b", "Action_VI", R"("languages":[],"transLanguages":{},)"), "50"));
  ASSERT_EQ(model->GetLanguages().size(), 1u);
  EXPECT_EQ(model->GetLanguages()[0].code, L"ZH_CN");
  EXPECT_EQ(model->GetTransLanguages().at(0).code, L"EN_US");
}

struct MessageCase {
  const char* name;
  std::string mouseType;
  std::string document;
  std::vector<unsigned> settingsMessages;
  std::vector<unsigned> translationMessages;  // the same at "ScrTransWnd" and "SearchWnd"
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ModelLoadMessagesTest : public ModelLoadTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ModelLoadMessagesTest, PostsWhatChanged) {
  const MessageCase& c = GetParam();
  CAppConfig::Instance()->SetMouseType(c.mouseType);
  RecordingWindow settings(kSettingsWindowClass);
  RecordingWindow screenTranslation(L"ScrTransWnd");
  RecordingWindow search(L"SearchWnd");
  WriteFileBytes(Mouse(c.mouseType + "defaultkey.json"), c.document);
  LoadLocal(c.mouseType);
  EXPECT_EQ(settings.Messages(), c.settingsMessages);
  EXPECT_EQ(screenTranslation.Messages(), c.translationMessages);
  EXPECT_EQ(search.Messages(), c.translationMessages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelLoadMessagesTest,
    ::testing::Values(
        MessageCase{"KeysAndBothLanguageLists",
                    "50",
                    KeyDoc("m", "Action_VI", std::string(kLanguages) + kTransLanguages),
                    {UM_SET_MODEL_INFO_LOADED, UM_SET_TRANSLATION_LANGUAGES, UM_SET_RECOGNITION_LANGUAGES},
                    {UM_LANGUAGES_CHANGED}},
        MessageCase{"ModelNoticeAgainForProduct84",
                    "84",
                    KeyDoc("m", "Action_VI", kLanguages),
                    {UM_SET_MODEL_INFO_LOADED, UM_SET_RECOGNITION_LANGUAGES, UM_SET_MODEL_INFO_LOADED},
                    {}},
        MessageCase{"NoKeysNoModelNotice",
                    "50",
                    std::string(R"({"data":{)") + kTransLanguages + R"("x":0}})",
                    {UM_SET_TRANSLATION_LANGUAGES},
                    {UM_LANGUAGES_CHANGED}},
        MessageCase{"PhrasesTellTheCommandList",
                    "50",
                    KeyDoc("m", "Action_VI", R"("cmds":[{"customCmd":"你好","cmdType":"phrase"}],)"),
                    {UM_SET_MODEL_INFO_LOADED, UM_SET_COMMANDS_CHANGED},
                    {}},
        MessageCase{"PicturesTellTheKeyPanel",
                    "50",
                    KeyDoc("m", "Action_VI", R"("images":[{"EN_US":[{"img":"http://h/a.jpg"}]}],)"),
                    {UM_SET_MODEL_INFO_LOADED, UM_SET_KEY_CONFIG_CHANGED},
                    {}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST_F(ModelLoadTest, KeysAreCommittedWithoutASettingsWindow) {
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("m", "Action_VI"));
  LoadLocal();
  EXPECT_EQ(CModelConfig::Instance()->GetAssignedCommand(L"voice_key", L"sk")->cmd, L"Action_VI");
}

TEST_F(ModelLoadTest, PicturePathsAreRegisteredOnceAndKeepTheFirstProduct) {
  CModelConfig* model = CModelConfig::Instance();
  const std::wstring folder = (folders_.program() / "Mouse").wstring();
  ASSERT_TRUE(model->LoadDocument(
      KeyDoc("m", "Action_VI", R"("images":[{"EN_US":[{"img":"http://h/e.jpg"}]}],)"), "50"));
  EXPECT_EQ(model->GetImagePath(), L"");  // no "ZH_CN" picture yet
  EXPECT_EQ(model->GetImagePathFor(L"EN_US"), folder + L"/50EN_US.jpg");
  EXPECT_EQ(model->GetImagePathFor(L"KO_KR"), L"");
  EXPECT_EQ(model->GetImagePaths().size(), 1u);  // a lookup adds nothing

  ASSERT_TRUE(model->LoadDocument(
      KeyDoc("m", "Action_VI", R"("images":[{"ZH_CN":[{"img":"http://h/z.jpg"}]},{"EN_US":[{"img":"x"}]}],)"),
      "84"));
  EXPECT_EQ(model->GetImagePath(), folder + L"/84ZH_CN.jpg");
  EXPECT_EQ(model->GetImagePathFor(L"ZH_CN"), folder + L"/84ZH_CN.jpg");
  EXPECT_EQ(model->GetImagePathFor(L"EN_US"), folder + L"/50EN_US.jpg");
}

TEST_F(ModelLoadTest, LoadAsyncRunsTheLocalLoadForAKnownProduct) {
  WriteFileBytes(Mouse("50defaultkey.json"), KeyDoc("shipped", "Action_VI"));
  CAppConfig::Instance()->SetMouseType("-1");
  CModelConfig::Instance()->LoadAsync(true);
  EXPECT_FALSE(CModelConfig::Instance()->HasKeys());
  EXPECT_FALSE(std::filesystem::exists(folders_.program() / "Mouse" / "SN42key.json"));

  CAppConfig::Instance()->SetMouseType("50");
  CModelConfig::Instance()->LoadAsync(true);
  EXPECT_EQ(ProductName(), L"shipped");
}

}  // namespace
