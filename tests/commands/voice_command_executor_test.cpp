// The voice-command executor over the user's commands, the applications and
// the common commands, with scripted open results.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "commands/installed_apps.h"
#include "commands/voice_command_match.h"
#include "config/app_config.h"
#include "config/web_search.h"
#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/drives.h"
#include "os/input.h"
#include "os/input_synthesis.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using Started = testsupport::RecordingShellBackend::Started;

class RecordingKeys final : public os::IInputSynthesizer {
 public:
  void KeyEvent(unsigned vk, unsigned, std::uint32_t flags, std::uintptr_t) override {
    events.push_back((flags & os::KEYEVENTF_KEYUP) != 0 ? -static_cast<int>(vk) : static_cast<int>(vk));
  }
  void MouseEvent(unsigned, os::Point, int, std::uintptr_t) override {}
  bool TypeCharacter(os::WindowHandle, char16_t) override { return true; }
  std::vector<int> events;
};

class FixedApps final : public IInstalledAppTable {
 public:
  std::vector<InstalledApp> GetInstalledAppList() override { return apps; }
  std::vector<InstalledApp> apps;
};

InstalledApp App(const std::wstring& name, const std::wstring& path) {
  InstalledApp app;
  SetInstalledAppField(app.name, os::ToUtf16(name));
  SetInstalledAppField(app.path, os::ToUtf16(path));
  return app;
}

CustomCommand User(const std::wstring& word, const std::wstring& target, const std::wstring& kind = L"website") {
  CustomCommand command;
  command.customCmd = word;
  command.customName = target;
  command.cmdType = kind;
  return command;
}

const std::wstring kBaidu = L"https://www.baidu.com/s?ie=utf-8&wd=";

class VoiceCommandExecutorTest : public ::testing::Test {
 protected:
  VoiceCommandExecutorTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
    api_.Script("/api/commonCmd",
                MakerApiReply::Json(R"({"data":[)"
                                    R"({"cmdWord":"记事本","cmdExecute":"https://notes.example/","isSys":"1"},)"
                                    R"({"cmdWord":"Tool","cmdExecute":"C:\\Tools\\tool.exe","executePar":"/open \"a b\"","isSys":"1"}]})"));
    CCommandManager::Instance()->FetchCommonCommands();
    os::MapDrive('C', drive_.path());
    fs::create_directories(drive_ / "Apps");
    fs::create_directories(drive_ / "Tools");
    testsupport::WriteFileBytes(drive_ / "Apps" / "notepad.exe", "x");
    testsupport::WriteFileBytes(drive_ / "Tools" / "tool.exe", "#!/bin/sh\n");
    ::chmod((drive_ / "Tools" / "tool.exe").c_str(), 0755);
  }
  ~VoiceCommandExecutorTest() override { os::UnmapAllDrives(); }

  testsupport::ScopedProgramFolders folders_;
  FakeMakerApi api_;
  testsupport::TempFolder drive_;
  FixedApps apps_;
  testsupport::Installed<IInstalledAppTable> appsGuard_{InstallInstalledAppTable, &apps_};
  RecordingKeys keys_;
  testsupport::Installed<os::IInputSynthesizer> keysGuard_{os::InstallInputSynthesizer, &keys_};
};

TEST_F(VoiceCommandExecutorTest, ThePhraseTakesTheFirstCandidateThatOpens) {
  const std::wstring tool = L"C:\\Tools\\tool.exe";
  struct Case {
    const char* what;
    std::wstring phrase;
    std::vector<CustomCommand> user;
    std::vector<InstalledApp> apps;
    std::vector<std::wstring> failing;
    bool handled;
    std::vector<std::wstring> opened{};
    std::vector<std::string> launchedArguments{};
    std::optional<std::wstring> pasted{};
  };
  const std::vector<Case> cases = {
      {"equal", L"open mail", {User(L"open mail", L"https://mail.example/")}, {}, {}, true, {L"https://mail.example/"}},
      {"contained", L"please open mail now", {User(L"open mail", L"https://mail.example/")}, {}, {}, true,
       {L"https://mail.example/"}},
      {"capitals", L"OPEN MAIL", {User(L"open mail", L"https://mail.example/")}, {}, {}, true,
       {L"https://mail.example/"}},
      {"a full stop matches any character at the start", L"vxp and more", {User(L"v.p", L"https://vp.example/")}, {},
       {}, true, {L"https://vp.example/"}},
      {"a pattern only at the start", L"and vxp", {User(L"v.p", L"https://vp.example/")}, {}, {}, false,
       {kBaidu + L"and vxp"}},
      {"no valid expression", L"x", {User(L"([", L"https://bad.example/")}, {}, {}, false, {kBaidu + L"x"}},
      {"an empty word takes every phrase", L"anything",
       {User(L"", L"https://first.example/"), User(L"anything", L"https://second.example/")}, {}, {}, true,
       {L"https://first.example/"}},
      {"a failing first match", L"mail",
       {User(L"mail", L"https://down.example/"), User(L"mail", L"https://mail.example/")}, {},
       {L"https://down.example/"}, true, {L"https://down.example/", L"https://mail.example/"}},
      {"failing user commands leave the phrase to the applications", L"notepad",
       {User(L"notepad", L"https://down.example/")}, {App(L"Notepad", L"C:\\Apps\\notepad.exe")},
       {L"https://down.example/"}, true, {L"https://down.example/", L"C:\\Apps\\notepad.exe"}},
      {"an application that does not exist", L"gone", {}, {App(L"gone", L"C:\\Apps\\gone.exe")}, {}, false,
       {kBaidu + L"gone"}},
      {"a common command with its parameters", L"Tool", {}, {}, {}, true, {}, {"/open", "a b"}},
      {"common commands match with their case only", L"tool", {}, {}, {}, false, {kBaidu + L"tool"}},
      {"a contained common command", L"打开记事本", {}, {}, {}, true, {L"https://notes.example/"}},
      {"a text command's exact match pastes", L"sign", {User(L"sign", L"Best regards", L"text")}, {}, {}, true, {}, {},
       L"Best regards"},
      {"a text command's containing match pastes", L"my sign here",
       {User(L"sign", L"Best regards", L"text"), User(L"my", L"https://my.example/")}, {}, {}, true, {}, {},
       L"Best regards"},
      // 丄 is 0x81 0x41 in code page 936: its trail byte is no "A".
      {"a trail byte is no letter", L"丄", {User(L"a", L"https://a.example/"), User(L"A", L"https://a2.example/")},
       {App(L"A", L"C:\\Apps\\notepad.exe")}, {}, false, {kBaidu + L"丄"}},
      // 丂丂 is 0x81 0x40 0x81 0x40; "@丂" (0x40 0x81 0x40) lies across its two characters.
      {"a match starts on a character boundary", L"丂丂", {User(L"@丂", L"https://split.example/")}, {}, {}, false,
       {kBaidu + L"丂丂"}},
      {"characters outside code page 936 are all alike", L"😀 x", {User(L"🎉", L"https://emoji.example/")}, {}, {},
       true, {L"https://emoji.example/"}},
  };
  for (const Case& c : cases) {
    testsupport::RecordingShellBackend shell;
    for (const std::wstring& target : c.failing) shell.FailOpening(target);
    os::GetInProcessClipboard().Reset();
    keys_.events.clear();
    CCommandManager::Instance()->SetCustomCommands(c.user);
    apps_.apps = c.apps;
    EXPECT_EQ(CCommandManager::Instance()->ExecuteVoiceCommand(os::EncodeUtf8(c.phrase)), c.handled) << c.what;
    EXPECT_EQ(shell.Opened(), c.opened) << c.what;
    const std::vector<Started> launched = shell.Launched();
    if (c.launchedArguments.empty()) {
      EXPECT_TRUE(launched.empty()) << c.what;
    } else {
      EXPECT_EQ(launched, (std::vector<Started>{{drive_ / "Tools" / "tool.exe", c.launchedArguments}})) << c.what;
    }
    if (c.pasted) {
      EXPECT_EQ(os::GetClipboardText(), c.pasted) << c.what;
      EXPECT_EQ(keys_.events, (std::vector<int>{0x11, 'V', -0x11, -'V'})) << c.what;
    } else {
      EXPECT_TRUE(keys_.events.empty()) << c.what;
    }
  }
}

TEST_F(VoiceCommandExecutorTest, WithThePartnerConfiguredOnlyTheAiSearchRuns) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetPartnerSetting(CAppConfig::Partner::kAiSearchEngine, "partner");
  config->SetPartnerSetting(CAppConfig::Partner::kAiSearchHost, "127.0.0.1");
  config->SetPartnerSetting(CAppConfig::Partner::kAiSearchCertificateUrl, api_.Url("/partner/certificate"));
  config->SetSearchEngine("partner");
  api_.Script("/partner/certificate", MakerApiReply::Json("not json"));
  testsupport::RecordingShellBackend shell;
  CCommandManager::Instance()->SetCustomCommands({User(L"", L"https://every.example/")});
  EXPECT_TRUE(CCommandManager::Instance()->ExecuteVoiceCommand("Tool"));
  ASSERT_TRUE(api_.WaitForRequests("/partner/certificate", 1, std::chrono::seconds(5)));
  EXPECT_TRUE(shell.Opened().empty());
  EXPECT_TRUE(shell.Launched().empty());
  // A host that only contains the partner's name is not the partner.
  config->SetSearchEngine("baidu");
  config->SetPartnerSetting(CAppConfig::Partner::kAiSearchHost, "baidu.com");
  EXPECT_TRUE(CCommandManager::Instance()->ExecuteVoiceCommand("Tool"));
  EXPECT_EQ(shell.Opened(), std::vector<std::wstring>{L"https://every.example/"});
}

TEST(VoiceCommandMatchTest, FoldingAndBoundaries) {
  EXPECT_EQ(FoldAsciiCp936("AbC\x81\x41Z"), "abc\x81\x41z");
  EXPECT_TRUE(ContainsAtCharacterBoundary("x\x81\x41", "\x81\x41"));
  EXPECT_FALSE(ContainsAtCharacterBoundary("\x81\x41\x42", "\x41\x42"));
  EXPECT_TRUE(MatchesPrefixPattern("Hello world", "HE.LO"));
  EXPECT_FALSE(MatchesPrefixPattern("say Hello", "hello"));
  EXPECT_TRUE(MatchesPrefixPattern("\xB1\x5C" "abc", "\xB1\x5C" "a"));  // a trail "\" is part of its character
  EXPECT_FALSE(MatchesPrefixPattern(std::string(4095, 'a'), "(a|b)*c"));
  // A quantifier on a quantifier is no expression (the engine would never
  // end on it); a lazy one is.
  EXPECT_FALSE(MatchesPrefixPattern("vv+w", "v.?*+"));
  EXPECT_FALSE(MatchesPrefixPattern("aaa", "a**"));
  EXPECT_TRUE(MatchesPrefixPattern("aab", "a+?b"));
  EXPECT_TRUE(MatchesPrefixPattern("a{2}x", "a\\{2}"));
  // Quantified groups the backtracking engine would try in exponentially
  // many ways are no expression either; other quantified groups are.
  EXPECT_FALSE(MatchesPrefixPattern("aab", "(a*)*b"));
  EXPECT_FALSE(MatchesPrefixPattern("ab", "(?:a|)+b"));
  EXPECT_TRUE(MatchesPrefixPattern("abab", "(a|b)+"));
  EXPECT_TRUE(MatchesPrefixPattern("(a)*", "\\(a\\)*"));
  // Counts and back-references the engine would read past a long's range.
  EXPECT_FALSE(MatchesPrefixPattern("(a)a", "(a)\\1111111111111111111111"));
  EXPECT_FALSE(MatchesPrefixPattern("aa", "a{2,99999999999999999999}"));
  EXPECT_TRUE(MatchesPrefixPattern("aa", "a{1,999}"));
}

}  // namespace
