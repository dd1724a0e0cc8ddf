#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "commands/custom_commands_file.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/network_state.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::MakerApiRequest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

constexpr const char* kSave = "/api/saveDeviceCmd";
constexpr const char* kDelete = "/api/deleteDeviceCmd";
constexpr const char* kCommon = "/api/commonCmd";

class FixedNetworkState : public os::INetworkState {
 public:
  bool IsConnected() override { return connected; }
  bool connected = true;
};

using testsupport::RecordingWindow;

class CommandManagerTest : public ::testing::Test {
 protected:
  CommandManagerTest() {
    std::filesystem::create_directories(folders_.program() / "Mouse");
    WriteFileBytes(folders_.program() / "custom.ini",
                   "[channel]\r\nchannel=talvex-test\r\n[mainver]\r\nmainver=2.6.12\r\n");
    CAppConfig* config = CAppConfig::Instance();
    config->SetSn(L"SN1");
    config->m_detectedVid.Set(L"248A");
    config->m_detectedPid.Set(L"8266");
    config->m_macAddress.Set(L"AA-BB-CC-DD-EE-FF");
  }
  void SetUp() override {
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
  }

  // Every report reaches the fake before the test ends, so no worker
  // outlives it.
  void TearDown() override {
    EXPECT_TRUE(api_.WaitForRequests(kSave, saves_, 5s));
    EXPECT_TRUE(api_.WaitForRequests(kDelete, deletes_, 5s));
  }
  void Save(const std::string& kind, const std::wstring& word, const std::wstring& target) {
    EXPECT_TRUE(manager_->SaveCommand(kind, word, target));
    ++saves_;
  }
  void Delete(const std::wstring& word, int kind) {
    EXPECT_TRUE(manager_->DeleteCommand(word, kind));
    ++deletes_;
  }

  std::filesystem::path File(const std::string& serial) const {
    return folders_.program() / "Mouse" / (serial + "customCmds.json");
  }
  // The records of a device's file as the reader sees them.
  std::vector<CustomCommand> FileRecords(const std::string& serial) const {
    return ReadCustomCommandsFile(ReadFileBytes(File(serial))).value_or(std::vector<CustomCommand>{});
  }
  static std::vector<std::wstring> Words(const std::vector<CustomCommand>& commands) {
    std::vector<std::wstring> words;
    for (const CustomCommand& command : commands) words.push_back(command.customCmd);
    return words;
  }
  MakerApiRequest WaitForRequest(const char* path, std::size_t count) {
    EXPECT_TRUE(api_.WaitForRequests(path, count, 5s));
    const std::vector<MakerApiRequest> requests = api_.Requests(path);
    return requests.size() >= count ? requests[count - 1] : MakerApiRequest{};
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  FixedNetworkState network_;
  testsupport::Installed<os::INetworkState> networkGuard_{os::InstallNetworkState, &network_};
  CCommandManager* manager_ = CCommandManager::Instance();
  std::size_t saves_ = 0;
  std::size_t deletes_ = 0;
};

TEST_F(CommandManagerTest, SavingAWordTwiceKeepsBothAndDeletingRemovesTheFirst) {
  Save("website", L"地图", L"https://maps.example/");
  Save("file", L"地图", L"D:\\maps.pdf");
  EXPECT_EQ(FileRecords("SN1"), manager_->GetCustomCommands());
  ASSERT_EQ(manager_->GetCustomCommands().size(), 2u);

  Delete(L"地图", 2);
  const std::vector<CustomCommand> left = manager_->GetCustomCommands();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].customName, L"D:\\maps.pdf");
  EXPECT_EQ(FileRecords("SN1"), left);

  // The last one takes the file with it.
  Delete(L"地图", -1);
  EXPECT_TRUE(manager_->GetCustomCommands().empty());
  EXPECT_FALSE(std::filesystem::exists(File("SN1")));
  WaitForRequest(kDelete, 2);
}

TEST_F(CommandManagerTest, DeletingAnUnknownWordKeepsTheFileAndStillReports) {
  Save("text", L"签名", L"Best regards");
  const std::string before = ReadFileBytes(File("SN1"));
  Delete(L"签 名", 2);
  Delete(L"签名", 3);  // the phrase list has no such word
  EXPECT_EQ(ReadFileBytes(File("SN1")), before);
  EXPECT_EQ(manager_->GetCustomCommands().size(), 1u);
  WaitForRequest(kDelete, 2);
  std::multiset<std::string> words;  // the workers race each other
  for (const MakerApiRequest& request : api_.Requests(kDelete)) words.insert(request.Field("customCmd"));
  EXPECT_EQ(words, (std::multiset<std::string>{"签 名", "签名"}));
}

TEST_F(CommandManagerTest, APhraseChangesNoFileAndTellsTheSettingsWindow) {
  RecordingWindow settings(kSettingsWindowClass);
  Save("phrase", L"Talvex", L"");
  EXPECT_EQ(Words(manager_->GetPhrases()), std::vector<std::wstring>{L"Talvex"});
  EXPECT_FALSE(std::filesystem::exists(File("SN1")));
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_COMMANDS_CHANGED});
  EXPECT_EQ(WaitForRequest(kSave, 1).Field("cmdType"), "phrase");

  Delete(L"Talvex", 3);
  EXPECT_TRUE(manager_->GetPhrases().empty());
  EXPECT_EQ(settings.Messages(), std::vector<unsigned>{UM_SET_COMMANDS_CHANGED});  // the callers refresh themselves
}

TEST_F(CommandManagerTest, ReportsCarryTheirFieldsInOrder) {
  Save("website", L"搜索 a&b=c+d#e", L"https://s.example/?q=1&r=2");
  const MakerApiRequest save = WaitForRequest(kSave, 1);
  EXPECT_EQ(save.method, "GET");
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(save.fields, (Fields{{"customName", "https://s.example/?q=1&r=2"},
                                 {"customCmd", "搜索 a&b=c+d#e"},
                                 {"cmdType", "website"},
                                 {"vid", "248A"},
                                 {"pid", "8266"},
                                 {"sn", "SN1"},
                                 {"channelName", "talvex-test"},
                                 {"macAddr", "AA-BB-CC-DD-EE-FF"},
                                 {"clientversion", "2.6.12"}}));

  // Without a connection the MAC address stays home; the report still goes.
  network_.connected = false;
  Delete(L"搜索 a&b=c+d#e", 2);
  EXPECT_EQ(WaitForRequest(kDelete, 1).fields, (Fields{{"customCmd", "搜索 a&b=c+d#e"},
                                                      {"vid", "248A"},
                                                      {"pid", "8266"},
                                                      {"sn", "SN1"},
                                                      {"channelName", "talvex-test"},
                                                      {"clientversion", "2.6.12"}}));
}

TEST_F(CommandManagerTest, AFailedReportKeepsTheLocalChange) {
  api_.Script(kSave, MakerApiReply::Json("", 500));
  Save("text", L"地址", L"1 Main Street");
  WaitForRequest(kSave, 1);
  EXPECT_EQ(FileRecords("SN1"), manager_->GetCustomCommands());
  EXPECT_EQ(manager_->GetCustomCommands().size(), 1u);
}

TEST_F(CommandManagerTest, EachDeviceKeepsItsOwnCommands) {
  Save("text", L"旧", L"old device");
  ASSERT_EQ(Words(FileRecords("SN1")), std::vector<std::wstring>{L"旧"});

  // A device with a file of its own.
  WriteFileBytes(File("SN2"), CustomCommandsFileBytes({manager_->GetCustomCommands()[0]}));
  std::vector<CustomCommand> own = FileRecords("SN2");
  own[0].customCmd = L"新";
  WriteFileBytes(File("SN2"), CustomCommandsFileBytes(own));
  CAppConfig::Instance()->SetSn(L"SN2");
  Save("text", L"加", L"added");
  EXPECT_EQ(Words(FileRecords("SN2")), (std::vector<std::wstring>{L"新", L"加"}));
  EXPECT_EQ(Words(FileRecords("SN1")), std::vector<std::wstring>{L"旧"});

  // A device without a file starts from an empty list.
  CAppConfig::Instance()->SetSn(L"SN3");
  manager_->LoadCustomCommands();
  EXPECT_TRUE(manager_->GetCustomCommands().empty());

  // Back to the first device: its file, not the list held last.
  CAppConfig::Instance()->SetSn(L"SN1");
  manager_->LoadCustomCommands();
  EXPECT_EQ(Words(manager_->GetCustomCommands()), std::vector<std::wstring>{L"旧"});
}

TEST_F(CommandManagerTest, TheFileIsReadOnceAndABrokenOneIsReplacedByTheNextSave) {
  WriteFileBytes(File("SN1"), "[{\"customCmd\":\"a\",\"customName\":\"t\",\"cmdType\":\"text\"}");
  manager_->LoadCustomCommands();
  EXPECT_TRUE(manager_->GetCustomCommands().empty());

  Save("text", L"b", L"u");
  EXPECT_EQ(Words(FileRecords("SN1")), std::vector<std::wstring>{L"b"});

  // Held records are not read again.
  WriteFileBytes(File("SN1"), "[]");
  manager_->LoadCustomCommands();
  EXPECT_EQ(Words(manager_->GetCustomCommands()), std::vector<std::wstring>{L"b"});
}

TEST_F(CommandManagerTest, ASaveBeforeTheFirstLoadKeepsTheFilesCommands) {
  WriteFileBytes(File("SN1"), CustomCommandsFileBytes({CustomCommand{0, L"t", L"a", L"text", L"1", L"", L""}}));
  Save("text", L"b", L"u");
  EXPECT_EQ(Words(FileRecords("SN1")), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(CommandManagerTest, TheSeedIsWrittenOnlyWhereNoFileIs) {
  const std::vector<CustomCommand> seed = {CustomCommand{12, L"https://example.com/", L"官网", L"website", L"1", L"", L""}};
  manager_->SeedCustomCommands(seed);
  EXPECT_EQ(ReadFileBytes(File("SN1")), CustomCommandsFileBytes(seed));
  manager_->LoadCustomCommands();
  ASSERT_EQ(manager_->GetCustomCommands().size(), 1u);
  EXPECT_EQ(manager_->GetCustomCommands()[0].id, 0);  // the file has no ids

  WriteFileBytes(File("SN1"), "mine");
  manager_->SeedCustomCommands(seed);
  EXPECT_EQ(ReadFileBytes(File("SN1")), "mine");
}

class CommonCommandsTest : public CommandManagerTest {
 protected:
  testsupport::ManualClock clock_;
  testsupport::Installed<os::IClock> clockGuard_{os::InstallClock, &clock_};
};

TEST_F(CommonCommandsTest, RetriesThreeTimesInTheLifeOfTheProcess) {
  api_.Script(kCommon, MakerApiReply::Json("", 500));
  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 4u);
  EXPECT_EQ(clock_.NowMs(), 3000);

  // Spent for good: a later fetch asks once and does not wait.
  api_.Script(kCommon, MakerApiReply::Json(R"({"data":[]})"));
  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 5u);
  EXPECT_EQ(clock_.NowMs(), 3000);
  EXPECT_TRUE(manager_->GetCommonCommands().empty());
}

TEST_F(CommonCommandsTest, AFilledListEndsTheFetching) {
  api_.Script(kCommon, std::vector<MakerApiReply>{
                           MakerApiReply::Json("not json"),
                           MakerApiReply::Json(R"({"data":[{"cmdWord":"记事本","cmdExecute":"gedit","isSys":"1"}]})"),
                       });
  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 2u);
  EXPECT_EQ(clock_.NowMs(), 1000);
  ASSERT_EQ(manager_->GetCommonCommands().size(), 1u);
  EXPECT_EQ(manager_->GetCommonCommands()[0].customName, L"记事本");
  EXPECT_TRUE(manager_->GetPendingCommands().empty());

  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 2u);
}

TEST_F(CommonCommandsTest, PendingCommandsAloneAlsoEndTheFetching) {
  api_.Script(kCommon, MakerApiReply::Json(R"({"data":[{"cmdWord":"scan","cmdExecute":"x","isSys":"2"}]})"));
  manager_->FetchCommonCommands();
  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 1u);
  EXPECT_EQ(Words(manager_->GetPendingCommands()), std::vector<std::wstring>{L"x"});
  EXPECT_TRUE(manager_->GetCommonCommands().empty());
}

TEST_F(CommonCommandsTest, NoHostAsksNothingAndSpendsNoRetry) {
  CAppConfig::Instance()->SetApiTestHost("");
  manager_->FetchCommonCommands();
  EXPECT_EQ(clock_.NowMs(), 0);
  CAppConfig::Instance()->SetApiTestHost(api_.Host());
  api_.Script(kCommon, MakerApiReply::Json("", 500));
  manager_->FetchCommonCommands();
  EXPECT_EQ(api_.Requests(kCommon).size(), 4u);
}

}  // namespace
