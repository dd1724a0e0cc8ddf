// The wake-phrase executor: the partner edition's wake phrases, the user's
// and the common commands on code page 936 bytes, the semantic-parse service
// on the fake maker API and the web search, with a recording shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "commands/partner_edition.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/drives.h"
#include "os/network_state.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/os_doubles.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;

const std::wstring kSearch = L"https://www.baidu.com/s?ie=utf-8&wd=";
const std::string kPartner = "partner_test";
// 億 is 0x83 0x7C in code page 936: its trail byte is "|".
const PartnerEdition kEdition{kPartner, L"小维", L"小維", L"商億"};
const std::string kSemantic = "/dbzy/saapi.json";

CustomCommand User(const std::wstring& word, const std::wstring& target) {
  CustomCommand command;
  command.customCmd = word;
  command.customName = target;
  return command;
}

std::string Narrow(const std::wstring& text) { return WideToAnsi(text); }

class WakePhraseTest : public testsupport::DesktopTest {
 protected:
  void Start(const std::string& channel) {
    testsupport::ClearProxyEnvironment();
    // The channel is read once, when the settings object is made.
    testsupport::WriteFileBytes(folders_.program() / "custom.ini", "[channel]\nchannel=" + channel + "\n");
    SetPartnerEditionForTesting(kEdition);
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetWebService(CAppConfig::WebService::kSemanticParseHost, api_.Host());
    config->SetWebService(CAppConfig::WebService::kSemanticParseEngineId, "00112233445566778899aabbccddeeff");
    config->SetLanguage("ZH_CN");
    api_.Script("/api/commonCmd",
                MakerApiReply::Json(R"({"data":[)"
                                    R"({"cmdWord":"商億","cmdExecute":"https://shop.example/","isSys":"1"},)"
                                    R"({"cmdWord":"Tool","cmdExecute":"C:\\Tools\\tool.exe","executePar":"/x","isSys":"1"}]})"));
    CCommandManager::Instance()->FetchCommonCommands();
    ASSERT_EQ(CCommandManager::Instance()->GetCommonCommands().size(), 2u);
    os::MapDrive('C', drive_.path());
    fs::create_directories(drive_ / "Tools");
    testsupport::WriteFileBytes(drive_ / "Tools" / "tool.exe", "#!/bin/sh\n");
    ::chmod((drive_ / "Tools" / "tool.exe").c_str(), 0755);

    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message == UM_TRAY_ICON) trayMessages_.push_back({static_cast<long>(wParam), static_cast<long>(lParam)});
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    ASSERT_NE(os::CreateWindowW(params), nullptr);
  }
  void TearDown() override {
    os::UnmapAllDrives();
    SetPartnerEditionForTesting(BuildPartnerEdition());
    testsupport::DesktopTest::TearDown();
  }

  // Runs the phrase (wide text, converted to code page 936) with the user's
  // commands and the failing targets.
  bool Run(const std::wstring& phrase, std::vector<CustomCommand> user = {},
           const std::vector<std::wstring>& failing = {}) {
    CCommandManager::Instance()->SetCustomCommands(std::move(user));
    for (const std::wstring& target : failing) shell_.FailOpening(target);
    const bool result = CCommandManager::Instance()->ExecutePhraseWithWakeWords(Narrow(phrase));
    os::RunUntilIdle();
    return result;
  }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  testsupport::TempFolder drive_;
  testsupport::RecordingShellBackend shell_;
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> onlineGuard_{os::InstallNetworkState, &online_};
  std::vector<std::pair<long, long>> trayMessages_;
};

TEST_F(WakePhraseTest, TheWakePhraseOfThePartnerEditionOnlyOpensTheSettingsWindow) {
  Start(kPartner);
  const std::vector<CustomCommand> notes = {User(L"记事本", L"https://notes.example/")};
  EXPECT_TRUE(Run(L"哈罗小维，打开记事本", notes));
  EXPECT_TRUE(Run(L"hello,小維", notes));
  EXPECT_EQ(trayMessages_, (std::vector<std::pair<long, long>>{{0, os::WM_LBUTTONUP}, {0, os::WM_LBUTTONUP}}));
  EXPECT_TRUE(shell_.Opened().empty());
  // Bytes compare with their case: no wake phrase, the command runs.
  EXPECT_TRUE(Run(L"Hello小维 记事本", notes));
  EXPECT_EQ(trayMessages_.size(), 2u);
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{L"https://notes.example/"}));
}

TEST_F(WakePhraseTest, InAnyOtherEditionTheSamePhraseRunsTheCommand) {
  Start("talvex");
  EXPECT_TRUE(Run(L"哈罗小维，打开记事本", {User(L"记事本", L"https://notes.example/")}));
  EXPECT_TRUE(trayMessages_.empty());
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{L"https://notes.example/"}));
}

TEST_F(WakePhraseTest, CommandsMatchOnCodePageBytesInListOrder) {
  Start("talvex");
  struct Case {
    const char* what;
    std::string language;
    std::wstring phrase;
    std::vector<CustomCommand> user;
    std::vector<std::wstring> failing;
    bool result;
    std::vector<std::wstring> opened;
  };
  const std::vector<Case> cases = {
      {"an empty word matches every phrase", "ZH_CN", L"随便什么",
       {User(L"", L"https://any.example/"), User(L"随便", L"https://second.example/")}, {}, true,
       {L"https://any.example/"}},
      {"a failing exact match skips that record's other tests", "ZH_CN", L"mail",
       {User(L"mail", L"https://down.example/"), User(L"mai", L"https://mail.example/")},
       {L"https://down.example/"}, true, {L"https://down.example/", L"https://mail.example/"}},
      {"capitals are found through the open verbs", "ZH_CN", L"打开word文档", {User(L"WORD", L"https://w.example/")},
       {}, true, {L"https://w.example/"}},
      {"the open verbs of another language", "JA_JP", L"開くword文档", {User(L"WORD", L"https://w.example/")}, {},
       true, {L"https://w.example/"}},
      {"not a verb of this language", "ZH_CN", L"開くword文档", {User(L"WORD", L"https://w.example/")}, {}, false,
       {kSearch + L"%E9%96%8B%E3%81%8Fword%E6%96%87%E6%A1%A3"}},
      {"the shop's expressions need the shop's name", "ZH_CN", L"随便", {}, {}, false,
       {kSearch + L"%E9%9A%8F%E4%BE%BF"}},
      {"the shop by its name", "ZH_CN", L"去商億看看", {}, {}, true, {L"https://shop.example/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAppConfig::Instance()->SetLanguage(c.language);
    testsupport::RecordingShellBackend shell;
    testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
    CCommandManager::Instance()->SetCustomCommands(c.user);
    for (const std::wstring& target : c.failing) shell.FailOpening(target);
    EXPECT_EQ(CCommandManager::Instance()->ExecutePhraseWithWakeWords(Narrow(c.phrase)), c.result);
    EXPECT_EQ(shell.Opened(), c.opened);
  }
}

TEST_F(WakePhraseTest, ACommonCommandOpensWithItsParameters) {
  Start("talvex");
  EXPECT_TRUE(Run(L"Tool"));
  ASSERT_EQ(shell_.Launched().size(), 1u);
  EXPECT_EQ(shell_.Launched()[0].arguments, (std::vector<std::string>{"/x"}));
}

TEST_F(WakePhraseTest, TheServiceReplyOpensItsValueSearchesOrEndsTheCall) {
  Start("talvex");
  const std::wstring search = kSearch + L"a+b+%E8%AE%B0";
  struct Case {
    const char* what;
    MakerApiReply reply;
    std::vector<std::wstring> opened;
  };
  MakerApiReply dropped = MakerApiReply::Json("{}");
  dropped.drop = true;
  const std::vector<Case> cases = {
      {"rc a number", MakerApiReply::Json(R"({"rc":0})"), {search}},
      {"no interpretation", MakerApiReply::Json(R"({"rc":"0","semantic":[]})"), {search}},
      {"semantic an object", MakerApiReply::Json(R"({"rc":"0","semantic":{}})"), {search}},
      {"an empty body", MakerApiReply::Json(""), {search}},
      {"no JSON", MakerApiReply::Json("<html>"), {}},
      {"a failed transfer", dropped, {}},
      {"the value", MakerApiReply::Json(R"({"rc":"0","semantic":[{"pars":[{"value":"https://v.example/"}]}]})"),
       {L"https://v.example/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    api_.Script(kSemantic, c.reply);
    testsupport::RecordingShellBackend shell;
    testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
    CCommandManager::Instance()->SetCustomCommands({});
    EXPECT_FALSE(CCommandManager::Instance()->ExecutePhraseWithWakeWords(Narrow(L"a b 记")));
    EXPECT_EQ(shell.Opened(), c.opened);
  }
  // Spaces as "+", the UTF-8 bytes as "%XX", then the engine id.
  const std::vector<testsupport::MakerApiRequest> requests = api_.Requests(kSemantic);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().query, "question=a+b+%E8%AE%B0&engineid=00112233445566778899aabbccddeeff");
}

}  // namespace
