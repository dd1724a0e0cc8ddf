// The command executor over common.ini: the phrase rules, the sections a
// type names, the semantic-parse fallback and the web search, with the shell
// and the timed GET replaced by recording twins.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "config/semantic_reply.h"
#include "os/drives.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "support/installed.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kSearch = L"https://www.baidu.com/s?ie=utf-8&wd=";
const std::wstring kNotepad = L"C:\\Windows\\notepad.exe";

// Answers every GET with one scripted result and records the addresses.
class ScriptedTimedGet final : public ITimedHttpGet {
 public:
  int HttpGetWithTimeout(const char* url, std::string& output, int timeoutSeconds) override {
    urls.emplace_back(url);
    seconds = timeoutSeconds;
    if (!reply) return 0;
    output += *reply;
    return 1;
  }
  std::optional<std::string> reply;  // nullopt: the transfer fails
  std::vector<std::string> urls;
  int seconds = 0;
};

class CommonIniTest : public ::testing::Test {
 protected:
  CommonIniTest() {
    os::MapDrive('C', c_.path());
    fs::create_directories(c_ / "Windows");
    testsupport::WriteFileBytes(c_ / "Windows" / "notepad.exe", "x");
    fs::create_directories(c_ / "Docs");
  }
  ~CommonIniTest() override { os::UnmapAllDrives(); }

  void WriteCommonIni(const std::string& text) {
    testsupport::WriteFileBytes(folders_.program() / "common.ini", text);
  }
  void SetOpenKey(const std::string& key) {
    os::IniWriteString(os::PathToAnsi(folders_.program() / "custom.ini"), "regex_match_key", "regex_match_open_key",
                       key);
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder c_;
  testsupport::RecordingShellBackend shell_;
  testsupport::Installed<os::IShellBackend> shellGuard_{os::InstallShellBackend, &shell_};
  ScriptedTimedGet get_;
  testsupport::Installed<ITimedHttpGet> getGuard_{InstallTimedHttpGet, &get_};
};

TEST_F(CommonIniTest, PhrasesMatchExactlyOrAsAPatternAfterTheOpenKey) {
  struct Case {
    const char* what;
    std::string ini;
    std::string openKey;
    std::string type;
    std::string text;
    bool opened;
    std::vector<std::wstring> targets;
  };
  const std::string notepad = "[file]\nnotepad=C:\\Windows\\notepad.exe\n";
  const std::vector<Case> cases = {
      {"exact", notepad, "", "", "notepad", true, {kNotepad}},
      {"a pattern ignores case", notepad, "", "", "Notepad", true, {kNotepad}},
      {"anything before the phrase", notepad, "", "", "please open notepad", true, {kNotepad}},
      {"nothing after it", notepad, "", "", "notepad please", false, {kSearch + L"notepad%20please"}},
      {"the open key must begin the text", notepad, "(open|start)", "", "please open notepad", false,
       {kSearch + L"please%20open%20notepad"}},
      {"the open key ignores case too", notepad, "(open|start)", "", "Open my Notepad", true, {kNotepad}},
      {"an empty phrase matches the empty text", "[website]\n=https://empty.example/\n", "(x)", "", "", true,
       {L"https://empty.example/"}},
      {"with an empty open key it matches every text", "[website]\n=https://empty.example/\n", "", "", "anything",
       true, {L"https://empty.example/"}},
      {"a line without = is phrase and target", "[website]\nmailto:calc\n", "", "", "mailto:calc", true,
       {L"mailto:calc"}},
      {"no expression: only the exact match", "[file]\nc++=C:\\Windows\\notepad.exe\n", "", "", "c++", true,
       {kNotepad}},
      {"no expression: no pattern match", "[file]\nc++=C:\\Windows\\notepad.exe\n", "", "", "C++", false,
       {kSearch + L"C%2B%2B"}},
      {"the type names its section", "[folder]\nnotepad=C:\\Docs\n" + notepad, "", "file", "notepad", true,
       {kNotepad}},
      {"sections in order without a type", notepad + "[folder]\nnotepad=C:\\Docs\n", "", "", "notepad", true,
       {L"C:\\Docs"}},
      {"a type in capitals names no section", "[website]\nweb=https://web.example/\n", "", "Website", "web", false,
       {kSearch + L"web"}},
      {"a target that does not open is passed over",
       "[folder]\nnotepad=C:\\missing\n[file]\nnotepad=C:\\Windows\\notepad.exe\n", "", "", "notepad", true,
       {kNotepad}},
      {"escapes in phrase and target", "[file]\n\\u8bb0\\u4e8b=C:\\Windows\\notepad.exe\n", "", "", "\xBC\xC7\xCA\xC2",
       true, {kNotepad}},
      {"a section is cut at 2,048 bytes", "[file]\n" + std::string(2040, 'p') + "=x\n" + notepad.substr(7), "", "",
       "notepad", false, {kSearch + L"notepad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCommonIni(c.ini);
    SetOpenKey(c.openKey);
    testsupport::RecordingShellBackend shell;
    testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
    EXPECT_EQ(CAppConfig::Instance()->ExecuteCommonIniCommand(c.type, c.text), c.opened);
    EXPECT_EQ(shell.Opened(), c.targets);
  }
}

TEST_F(CommonIniTest, TheWideEntrySearchesEverySectionInCodePage936) {
  WriteCommonIni("[folder]\ndocs=C:\\Docs\n[website]\n\xBC\xC7\xCA\xC2\xB1\xBE=https://notes.example/\n");
  EXPECT_TRUE(CAppConfig::Instance()->ExecuteCommonIniCommandW(L"记事本"));
  EXPECT_TRUE(CAppConfig::Instance()->ExecuteCommonIniCommandW(L"DOCS"));
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{L"https://notes.example/", L"C:\\Docs"}));
}

TEST_F(CommonIniTest, TheQuestionReachesTheServiceAndTheSearchWithItsSeparatorsEscaped) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetWebService(CAppConfig::WebService::kSemanticParseHost, "sp.example");
  config->SetWebService(CAppConfig::WebService::kSemanticParseEngineId, "0123456789abcdef0123456789abcdef");
  const std::string question = "a&b #1+2=3 100%/c?d 记";
  const std::string encoded = "a%26b%20%231%2B2%3D3%20100%25/c?d%20%E8%AE%B0";
  EXPECT_FALSE(config->ExecuteCommonIniCommand("", "a&b #1+2=3 100%/c?d \xBC\xC7"));
  EXPECT_FALSE(config->ExecuteCommonIniCommandW(L"a&b #1+2=3 100%/c?d 记"));
  const std::string url =
      "http://sp.example/dbzy/saapi.json?question=" + encoded + "&engineid=0123456789abcdef0123456789abcdef";
  EXPECT_EQ(get_.urls, (std::vector<std::string>{url, url}));
  EXPECT_EQ(get_.seconds, 3);
  const std::wstring search = kSearch + std::wstring(encoded.begin(), encoded.end());
  EXPECT_EQ(shell_.Opened(), (std::vector<std::wstring>{search, search}));
}

TEST_F(CommonIniTest, TheReplyDecidesBetweenItsTargetTheWebSearchAndNothing) {
  CAppConfig::Instance()->SetWebService(CAppConfig::WebService::kSemanticParseHost, "sp.example");
  const std::wstring search = kSearch + L"q";
  const std::wstring target = L"https://v.example/";
  struct Case {
    const char* what;
    std::optional<std::string> reply;
    std::vector<std::wstring> narrowOpens;
    std::vector<std::wstring> wideOpens;
  };
  const std::vector<Case> cases = {
      {"no reply", std::nullopt, {search}, {search}},
      {"an empty body", "", {search}, {search}},
      {"no JSON", "<html>", {}, {}},
      {"rc a number", R"({"rc":0})", {search}, {search}},
      {"rc 1", R"({"rc":"1"})", {search}, {search}},
      {"no semantic", R"({"rc":"0"})", {}, {search}},
      {"the value", R"({"rc":"0","semantic":[{"pars":[{"value":"https://v.example/"}]}]} // ok)", {target},
       {target}},
      {"semantic an object", R"({"rc":"0","semantic":{}})", {search}, {search}},
      {"value an array", R"({"rc":"0","semantic":[{"pars":[{"value":[]}]}]})", {search}, {search}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    get_.reply = c.reply;
    {
      testsupport::RecordingShellBackend shell;
      testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
      EXPECT_FALSE(CAppConfig::Instance()->ExecuteCommonIniCommand("", "q"));
      EXPECT_EQ(shell.Opened(), c.narrowOpens);
    }
    testsupport::RecordingShellBackend shell;
    testsupport::Installed<os::IShellBackend> guard(os::InstallShellBackend, &shell);
    EXPECT_FALSE(CAppConfig::Instance()->ExecuteCommonIniCommandW(L"q"));
    EXPECT_EQ(shell.Opened(), c.wideOpens);
  }
}

TEST(SemanticReplyTest, ThePathReadsAsTextAndItsWrongKindsAskForTheSearch) {
  using K = SemanticReply::Kind;
  struct Case {
    std::string body;
    K kind;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"", K::kNotJson, ""},
      {"{", K::kNotJson, ""},
      {"[1]", K::kWebSearch, ""},
      {R"({"rc":"0","semantic":[]})", K::kValue, ""},
      {R"({"rc":"0","semantic":[{}]})", K::kValue, ""},
      {R"({"rc":"0","semantic":[{"pars":[]}]})", K::kValue, ""},
      {R"({"rc":"0","semantic":[{"pars":[{"value":null}]}]})", K::kValue, ""},
      {R"({"rc":"0","semantic":[{"pars":[{"value":12}]}]})", K::kValue, "12"},
      {R"({"rc":"0","semantic":[{"pars":[{"value":true}]}]})", K::kValue, "true"},
      {R"({"rc":"0","semantic":"x"})", K::kWebSearch, ""},
      {R"({"rc":"0","semantic":[{"pars":{}}]})", K::kWebSearch, ""},
      {R"({"rc":"0","semantic":[{"pars":["v"]}]})", K::kWebSearch, ""},
      {R"({"rc":"0","semantic":[{"pars":[{"value":{}}]}]})", K::kWebSearch, ""},
      {R"(/* c */ {"rc":"0","semantic":[{"pars":[{"value":"记"}]}]})", K::kValue, "记"},
      {std::string(5000, '['), K::kNotJson, ""},  // past the reader's nesting limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const SemanticReply reply = ReadSemanticReply(c.body);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.value, c.value);
  }
}

}  // namespace
