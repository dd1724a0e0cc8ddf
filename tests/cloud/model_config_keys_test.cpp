#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cloud/model_config.h"
#include "cloud/model_load_neighbours.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kAdd = "/api/addCustomerKey";
constexpr const char* kReset = "/api/resetCustomerKey";
constexpr const char* kModelInfo = "/api/getModelInfo.json";
constexpr auto kWait = std::chrono::seconds(5);

// Product 7: voice_key offers Action_VI (assigned) and Action_OW on a short
// press, and Action_OW on a long press.
constexpr const char* kProduct = R"({"status":0,"data":{"id":7,"name":"local","keyInfos":[
  {"key":"voice_key","childs":[
    {"operation":"sk","childs":[
      {"cmd":"Action_VI","first":1,"opId":11,"cmdId":21,"keyId":31},
      {"cmd":"Action_OW","first":0,"opId":12,"cmdId":22,"keyId":32}]},
    {"operation":"lk","childs":[
      {"cmd":"Action_OW","first":1,"opId":13,"cmdId":23,"keyId":33,"attr0":"https://long.test/"}]}]}]}})";

std::string RestoredDoc(const std::string& status) {
  return R"({"status":)" + status +
         R"(,"data":{"name":"restored","keyInfos":[{"key":"voice_key","childs":[{"operation":"sk","childs":[{"cmd":"Action_VS","first":1}]}]}]}})";
}

class RecordingDpi final : public IModelLoadNeighbours {
 public:
  void SeedCustomCommands(const std::vector<CustomCommand>&) override {}
  void SetPhrases(std::vector<CustomCommand>) override {}
  void LoadCustomCommands() override {}
  bool HasCustomCommands() override { return false; }
  void RequestSpeechChipData() override {}
  void SendDpiLevel(const std::string& level) override {
    std::lock_guard<std::mutex> lock(mutex_);
    levels_.push_back(level);
  }
  std::vector<std::string> levels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return levels_;
  }

 private:
  std::mutex mutex_;  // guards levels_
  std::vector<std::string> levels_;
};

class KeyAssignmentTest : public ::testing::Test {
 protected:
  KeyAssignmentTest() {
    std::filesystem::create_directories(folders_.program() / "Mouse");
    CAppConfig* config = CAppConfig::Instance();
    config->SetSn(L"SN42");
    config->SetMouseType("50");
    config->SetDisplayLanguage("EN_US");
    config->SetMouseDpi("1");
  }
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(kProduct, "50"));
  }

  std::filesystem::path Mouse(const std::string& name) const { return folders_.program() / "Mouse" / name; }
  std::wstring MouseIni(const std::string& section, const std::string& key) const {
    return os::IniReadString(os::PathToWide(Mouse("SN42mouse.ini")), AnsiToWide(section), AnsiToWide(key),
                             L"<absent>", 2048);
  }
  // first and attr0 of every command under voice_key and the press kind.
  std::vector<std::pair<int, std::wstring>> Flags(const std::wstring& kind) {
    std::vector<std::pair<int, std::wstring>> flags;
    for (const KeyInfo& key : CModelConfig::Instance()->GetKeyInfos()) {
      for (const KeyOperation& operation : key.childs) {
        if (operation.operation != kind) continue;
        for (const KeyCommand& command : operation.childs) flags.emplace_back(command.first, command.attr0);
      }
    }
    return flags;
  }
  // Waits for the refresh a reset starts to have replaced the key file.
  bool WaitForKeyFile(const std::string& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (ReadFileBytes(Mouse("SN42key.json")) != bytes) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  RecordingDpi dpi_;
  testsupport::Installed<IModelLoadNeighbours> installedDpi_{InstallModelLoadNeighbours, &dpi_};
};

TEST_F(KeyAssignmentTest, AnAssignmentMarksTheTreeAndReachesServerMapAndMouseIni) {
  struct Case {
    const char* name;
    std::wstring path, cmd, attr0;
    Fields fields;
    std::vector<std::pair<int, std::wstring>> shortPress;
  };
  const std::vector<Case> cases = {
      {"offered, a web address with a query and non-ASCII text",
       L"voice_key|sk",
       L"Action_OW",
       L"https://x.test/?q=语音&b=2#top",
       {{"opId", "12"}, {"userModelId", "7"}, {"cmdId", "22"}, {"keyId", "32"}, {"sno", "SN42"},
        {"attr0", "https://x.test/?q=\xE8\xAF\xAD\xE9\x9F\xB3&b=2#top"}},
       {{0, L""}, {1, L"https://x.test/?q=语音&b=2#top"}}},
      {"not offered by the press kind, no parameter",
       L"voice_key|sk",
       L"Action_GPT",
       L"",
       {{"opId", ""}, {"userModelId", "7"}, {"cmdId", ""}, {"keyId", ""}, {"sno", "SN42"}},
       {{0, L""}, {0, L""}}},
      {"compared with case", L"voice_key|sk", L"action_ow", L"", {{"opId", ""}, {"userModelId", "7"}, {"cmdId", ""},
       {"keyId", ""}, {"sno", "SN42"}}, {{0, L""}, {0, L""}}},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(kProduct, "50"));
    EXPECT_TRUE(CModelConfig::Instance()->AddCustomerKey(c.path, c.cmd, c.attr0));
    EXPECT_EQ(Flags(L"sk"), c.shortPress);
    // The long press of the same key keeps its assignment.
    EXPECT_EQ(Flags(L"lk"), (std::vector<std::pair<int, std::wstring>>{{1, L"https://long.test/"}}));

    ASSERT_TRUE(api_.WaitForRequests(kAdd, ++sent, kWait));
    const testsupport::MakerApiRequest request = api_.Requests(kAdd).back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.fields, c.fields);

    const CommandBinding binding = CModelConfig::Instance()->GetCommandBindings().at(c.path);
    EXPECT_EQ(binding.cmd, c.cmd);
    EXPECT_EQ(binding.attr0, c.attr0);
    EXPECT_EQ(MouseIni("voice_key|sk", "cmdType"), c.cmd);
    EXPECT_EQ(MouseIni("voice_key|sk", "cmdValue"), c.attr0);
  }
}

TEST_F(KeyAssignmentTest, AParameterTheIniCannotHoldLeavesNoOldValueBesideTheNewCommand) {
  CModelConfig::Instance()->AddCustomerKey(L"voice_key|sk", L"Action_OW", L"https://old.test/");
  CModelConfig::Instance()->AddCustomerKey(L"voice_key|sk", L"Action_ST", L"first line\r\nsecond line");
  EXPECT_EQ(MouseIni("voice_key|sk", "cmdType"), L"Action_ST");
  EXPECT_EQ(MouseIni("voice_key|sk", "cmdValue"), L"");
  // The binding keeps the whole text.
  EXPECT_EQ(CModelConfig::Instance()->GetCommandBindings().at(L"voice_key|sk").attr0, L"first line\r\nsecond line");
  ASSERT_TRUE(api_.WaitForRequests(kAdd, 2, kWait));
}

TEST_F(KeyAssignmentTest, ALongerPathIsRecordedUnderItselfAndItsTwoParts) {
  CModelConfig::Instance()->AddCustomerKey(L"voice_key|lk|Action_OW", L"Action_OW", L"https://a.test/");
  EXPECT_EQ(Flags(L"lk"), (std::vector<std::pair<int, std::wstring>>{{1, L"https://a.test/"}}));
  EXPECT_EQ(MouseIni("voice_key|lk|Action_OW", "cmdType"), L"Action_OW");
  EXPECT_EQ(MouseIni("voice_key|lk", "cmdValue"), L"https://a.test/");
  ASSERT_TRUE(api_.WaitForRequests(kAdd, 1, kWait));
  EXPECT_EQ(api_.Requests(kAdd)[0].Field("opId"), "13");
}

TEST_F(KeyAssignmentTest, ASerialThatIsNoFileNameWritesNoFile) {
  for (const std::wstring serial : {L"../SN", L"a\\b"}) {
    SCOPED_TRACE(WideToAnsi(serial));
    CAppConfig::Instance()->SetSn(serial);
    EXPECT_TRUE(CModelConfig::Instance()->AddCustomerKey(L"voice_key|sk", L"Action_OW", L"x"));
  }
  // The request still goes out, with the serial as it stands.
  ASSERT_TRUE(api_.WaitForRequests(kAdd, 2, kWait));
  std::vector<std::string> serials;
  for (const testsupport::MakerApiRequest& request : api_.Requests(kAdd)) serials.push_back(request.Field("sno"));
  std::sort(serials.begin(), serials.end());
  EXPECT_EQ(serials, (std::vector<std::string>{"../SN", "a\\b"}));
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders_.program())) {
    if (entry.path().filename().string().find("mouse.ini") != std::string::npos) written.push_back(entry.path());
  }
  EXPECT_TRUE(written.empty());
}

TEST_F(KeyAssignmentTest, ResetWithoutProductPostsAndSetsTheResolutionButFetchesNoModel) {
  CAppConfig::Instance()->SetMouseType("-1");
  // No settings window exists: nothing is posted anywhere.
  EXPECT_TRUE(CModelConfig::Instance()->ResetCustomerKeysAsync());
  EXPECT_EQ(CAppConfig::Instance()->GetMouseDpi(), "3");
  EXPECT_EQ(dpi_.levels(), std::vector<std::string>{"3"});
  ASSERT_TRUE(api_.WaitForRequests(kReset, 1, kWait));
  EXPECT_EQ(api_.Requests(kReset)[0].fields, (Fields{{"sno", "SN42"}, {"userModelId", "7"}}));

  testsupport::RecordingWindow settings(kSettingsWindowClass);
  EXPECT_TRUE(CModelConfig::Instance()->ResetCustomerKeysAsync());
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_DPI_CHANGED});
  ASSERT_TRUE(api_.WaitForRequests(kReset, 2, kWait));
  // The refresh runs after the reset's reply; give a wrong one time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(api_.Requests(kModelInfo).empty());
}

TEST_F(KeyAssignmentTest, AResetRestoresTheModelFromTheTestHost) {
  // The refresh asks the test host even when the model chose the live one.
  FakeMakerApi live;
  ASSERT_TRUE(live.Start());
  CAppConfig::Instance()->SetApiLiveHost(live.Host());
  CAppConfig::Instance()->m_lives.Set("1");
  const std::string restored = RestoredDoc("0");
  api_.Script(kModelInfo, MakerApiReply::Json(restored));
  CModelConfig::Instance()->ResetCustomerKeysAsync();
  ASSERT_TRUE(WaitForKeyFile(restored + "\r\n"));
  ASSERT_TRUE(api_.WaitForRequests(kModelInfo, 1, kWait));
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (CModelConfig::Instance()->GetProduct().name != L"restored" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(CModelConfig::Instance()->GetProduct().name, L"restored");
  EXPECT_EQ(api_.Requests(kModelInfo)[0].fields,
            (Fields{{"productCode", "50"}, {"languageCode", "EN_US"}, {"sno", "SN42"}}));
  EXPECT_TRUE(live.Requests().empty());
}

TEST_F(KeyAssignmentTest, TheRefreshKeepsAnyReplyButAFailure) {
  struct Case {
    const char* name;
    MakerApiReply reply;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"status -1", MakerApiReply::Json(RestoredDoc("-1")), false},
      {"status as text", MakerApiReply::Json(RestoredDoc("\"0\"")), false},
      {"not json", MakerApiReply::Json("{\"status\":0,"), false},
      {"empty", MakerApiReply::Json(""), false},
      {"no status counts as 0", MakerApiReply::Json(R"({"data":{"name":"bare"}})"), true},
      {"accepted", MakerApiReply::Json(RestoredDoc("0")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(Mouse("SN42key.json"), "earlier");
    api_.Script(kModelInfo, c.reply);
    CModelConfig::Instance()->RefreshAfterKeyReset();
    EXPECT_EQ(ReadFileBytes(Mouse("SN42key.json")), c.kept ? c.reply.body + "\r\n" : "earlier");
  }
  EXPECT_EQ(CModelConfig::Instance()->GetProduct().name, L"restored");
}

}  // namespace
