// The drive scan over mapped temporary drives: the prefix rule, the found
// paths, the registration request, link loops and the 260-byte pattern.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_manager.h"
#include "config/app_config.h"
#include "os/drives.h"
#include "os/network_state.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::MakerApiRequest;
// Word and path of each common command, in no order.
using Finds = std::multiset<std::pair<std::wstring, std::wstring>>;

const std::string kRegister = "/api/addCommonCmd.json";

// A pending record as the server lists it: a word, a program name, a kind
// and parameters (isSys "2" puts it on the pending list).
std::string Pending(const std::string& word, const std::string& program, const std::string& kind = "file",
                    const std::string& parameters = "") {
  return R"({"cmdWord":")" + word + R"(","cmdExecute":")" + program + R"(","cmdType":")" + kind +
         R"(","executePar":")" + parameters + R"(","isSys":"2"})";
}

class DriveScanTest : public ::testing::Test {
 protected:
  DriveScanTest() {
    testsupport::ClearProxyEnvironment();
    // Read once, when the settings object is made.
    testsupport::WriteFileBytes(folders_.program() / "custom.ini", "[channel]\nchannel=ch&x=1\n");
    EXPECT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetWebService(CAppConfig::WebService::kMakerAiHost, api_.Host());
    config->SetSn(L"SN 1&2");
    config->m_detectedVid.Set(L"248A");
    config->m_detectedPid.Set(L"8266");
    config->m_macAddress.Set(L"AA:BB#1");
    os::MapDrive('C', c_.path());
  }
  ~DriveScanTest() override { os::UnmapAllDrives(); }

  void ServePending(const std::vector<std::string>& records) {
    std::string data;
    for (const std::string& record : records) data += (data.empty() ? "" : ",") + record;
    api_.Script("/api/commonCmd", MakerApiReply::Json(R"({"data":[)" + data + "]}"));
    CCommandManager::Instance()->FetchCommonCommands();
    ASSERT_EQ(CCommandManager::Instance()->GetPendingCommands().size(), records.size());
  }

  // The common commands' word and path.
  static Finds Found() {
    Finds found;
    for (const CustomCommand& command : CCommandManager::Instance()->GetCommonCommands()) {
      found.emplace(command.customName, command.customCmd);
    }
    return found;
  }

  static void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, "x");
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  testsupport::TempFolder c_;
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> onlineGuard_{os::InstallNetworkState, &online_};
};

TEST_F(DriveScanTest, FilesBeginningWithAProgramNameAreFoundInEveryFolderOfEveryMappedDrive) {
  testsupport::TempFolder e;
  os::MapDrive('E', e.path());
  Touch(c_ / "Windows" / "notepad.exe");
  Touch(c_ / "notes.txt");
  Touch(e / "deep" / "er" / "notepad.exe");
  ServePending({Pending("记事本", "notepad.exe"), Pending("笔记", "note"), Pending("big", "Notepad.exe")});

  CCommandManager::Instance()->ScanDrives();

  // The path is the folder and the record's text, not the file's name; the
  // case of the name counts.
  const Finds expected = {
      {L"记事本", L"C:\\Windows\\notepad.exe"}, {L"记事本", L"E:\\deep\\er\\notepad.exe"},
      {L"笔记", L"C:\\Windows\\note"},         {L"笔记", L"C:\\note"},
      {L"笔记", L"E:\\deep\\er\\note"},
  };
  EXPECT_EQ(Found(), expected);
  std::multiset<std::string> registered;
  for (const MakerApiRequest& request : api_.Requests(kRegister)) registered.insert(request.Field("customCmd"));
  EXPECT_EQ(registered, (std::multiset<std::string>{"C:\\Windows\\notepad.exe", "E:\\deep\\er\\notepad.exe",
                                                    "C:\\Windows\\note", "C:\\note", "E:\\deep\\er\\note"}));
  EXPECT_EQ(CCommandManager::Instance()->GetPendingCommands().size(), 3u);
}

TEST_F(DriveScanTest, EveryValueOfTheRegistrationArrivesWhole) {
  Touch(c_ / "Tools" / "tool.exe");
  ServePending({Pending("开 工具&x=1", "tool.exe", "file&a=b", "/p #1 %41")});

  CCommandManager::Instance()->ScanDrives();

  const std::vector<MakerApiRequest> requests = api_.Requests(kRegister);
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"customName", "开 工具&x=1"}, {"customCmd", "C:\\Tools\\tool.exe"}, {"cmdType", "file&a=b"},
      {"info", "/p #1 %41"},         {"isshow", "2"},                      {"vid", "248A"},
      {"pid", "8266"},               {"sn", "SN 1&2"},                     {"channelName", "ch&x=1"},
      {"macAddr", "AA:BB#1"},        {"clientversion", CAppConfig::Instance()->GetMainVer()},
  };
  EXPECT_EQ(requests[0].fields, expected);
}

TEST_F(DriveScanTest, OfflineTheMacAddressIsLeftOutAndWithoutAnAiHostNothingIsSentButTheFindsStay) {
  Touch(c_ / "tool.exe");
  ServePending({Pending("tool", "tool.exe")});
  testsupport::ForcedNetworkState offline(false);
  {
    testsupport::Installed<os::INetworkState> guard(os::InstallNetworkState, &offline);
    CCommandManager::Instance()->ScanDrives();
  }
  const std::vector<MakerApiRequest> requests = api_.Requests(kRegister);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].HasField("macAddr"));
  EXPECT_TRUE(requests[0].HasField("clientversion"));

  CAppConfig::Instance()->SetWebService(CAppConfig::WebService::kMakerAiHost, "");
  CCommandManager::Instance()->ScanDrives();
  EXPECT_EQ(api_.Requests(kRegister).size(), 1u);
  EXPECT_EQ(Found().size(), 2u);  // a second scan adds the find again
}

TEST_F(DriveScanTest, AnEmptyProgramNameTakesEveryFile) {
  Touch(c_ / "a.txt");
  Touch(c_ / "sub" / "b.txt");
  ServePending({Pending("any", "")});
  CCommandManager::Instance()->ScanDrives();
  EXPECT_EQ(Found(), (Finds{{L"any", L"C:\\"}, {L"any", L"C:\\sub\\"}}));
}

TEST_F(DriveScanTest, LinksBackToFoldersAboveEndTheWalk) {
  Touch(c_ / "a" / "b" / "tool.exe");
  fs::create_directory_symlink(c_ / "a", c_ / "a" / "b" / "up");
  fs::create_directory_symlink(c_.path(), c_ / "a" / "root");
  fs::create_symlink(c_ / "missing", c_ / "a" / "dangling");
  ServePending({Pending("tool", "tool.exe")});

  CCommandManager::Instance()->ScanDrives();

  EXPECT_EQ(Found(), (Finds{{L"tool", L"C:\\a\\b\\tool.exe"}}));
}

TEST_F(DriveScanTest, AFolderWhosePatternWouldNotFitIsSkippedAndTheWalkGoesOn) {
  // "C:\" + name + "\*" and the zero: 254 characters fit 260 bytes, 255 do not.
  const std::string fits(254, 'f');
  const std::string tooLong(255, 'g');
  Touch(c_ / fits / "tool.exe");
  Touch(c_ / tooLong / "tool.exe");
  Touch(c_ / "z" / "tool.exe");
  ServePending({Pending("tool", "tool.exe")});

  CCommandManager::Instance()->ScanDrives();

  const std::wstring fitsWide(fits.begin(), fits.end());
  EXPECT_EQ(Found(), (Finds{{L"tool", L"C:\\" + fitsWide + L"\\tool.exe"},
                                                                 {L"tool", L"C:\\z\\tool.exe"}}));
}

TEST_F(DriveScanTest, WithoutMappedDrivesNothingIsFoundAndASecondScanWaitsForNone) {
  Touch(c_ / "tool.exe");
  ServePending({Pending("tool", "tool.exe")});
  api_.Script(kRegister, [] {
    MakerApiReply slow = MakerApiReply::Json(R"({"status":0})");
    slow.delay = 600ms;
    return slow;
  }());

  std::thread first([] { CCommandManager::Instance()->ScanDrives(); });
  ASSERT_TRUE(api_.WaitForRequests(kRegister, 1, 5s));
  const auto start = std::chrono::steady_clock::now();
  CCommandManager::Instance()->ScanDrives();  // the first still walks
  EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
  first.join();
  EXPECT_EQ(api_.Requests(kRegister).size(), 1u);

  os::UnmapAllDrives();
  CCommandManager::Instance()->ScanDrives();
  EXPECT_EQ(api_.Requests(kRegister).size(), 1u);
  EXPECT_EQ(Found().size(), 1u);
}

}  // namespace
