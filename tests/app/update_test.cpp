// The self-update: the version rule and its texts, and whole checks against
// a fake download site over TLS, with the dialogs answered by script and the
// installer's start recorded by a process starter of the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "app/update.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "os/dialogs.h"
#include "os/file_io.h"
#include "os/network_state.h"
#include "os/paths.h"
#include "os/process.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;

// ---- the version rule ------------------------------------------------------------

TEST(VersionRuleTest, TheSiteIsNewerByMainVersionFirstThenByPatch) {
  const struct Case {
    const char* versionFile;
    const wchar_t* own;
    bool newer;
  } cases[] = {
      {"2.6.12", L"2.6.11", true},
      {"2.6.12\r\n", L"2.6.11", false},  // the line break counts: patch 0
      {"2.6.12\n", L"2.6.11", false},
      {"2.6.10", L"2.6.9", true},
      {"2.7", L"2.6.11", true},
      {"2.5.99", L"2.6.1", false},
      {"2.6.11", L"2.6.11", false},
      {"version?", L"2.6.11", false},  // not a number: main version 0
      {"2.6.1\r\n", L"2.6.0", true},   // "1\n" at index 4 reads as 1
      {"2.6.123456789", L"2.6.11", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionFile);
    const std::string line = VersionFileFirstLine(c.versionFile);
    std::wstring remote(line.begin(), line.end());
    EXPECT_EQ(IsNewerVersion(remote, c.own), c.newer);
  }
  EXPECT_EQ(VersionFileFirstLine("2.6.12\r\nnext"), "2.6.12\n");
  EXPECT_EQ(VersionFileFirstLine("2.6.123456789"), "2.6.12345");
  EXPECT_EQ(VersionFileFirstLine("12345678\r\n"), "12345678\n");
  EXPECT_EQ(VersionFileFirstLine("2.6.1\r\r\n"), "2.6.1\r\n");  // only CR LF pairs become LF
}

TEST(VersionRuleTest, NumbersReadTheSameInEveryLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name) != nullptr) {
      switched = true;
      break;
    }
  EXPECT_DOUBLE_EQ(MainVersionOf(L"2.6.11"), 2.6);
  EXPECT_TRUE(IsNewerVersion(L"2.7", L"2.6.11"));
  std::setlocale(LC_ALL, saved.c_str());
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST(VersionRuleTest, EachDisplayLanguageHasItsTextsAndAnyOtherTheEnglishOnes) {
  testsupport::ScopedProgramFolders folders;
  const std::map<int, std::wstring> table = CAppConfig::Instance()->GetVersionPromptTexts();
  const VersionPromptTexts korean = VersionPromptTextsFor(L"KO_KR", table);
  EXPECT_EQ(korean.newVersion, L"Find a new version, please upgrade");
  EXPECT_EQ(korean.latestVersion, L"The current version is the latest version");
  EXPECT_EQ(korean.caption, L"Online update");
  EXPECT_EQ(VersionPromptTextsFor(L"EN_US", table).caption, L"Online update");
  EXPECT_EQ(VersionPromptTextsFor(L"ZH_CN", table).newVersion, L"发现新版本，请升级");
  EXPECT_EQ(VersionPromptTextsFor(L"ZH_TW", table).latestVersion, L"當前版本為最新版本");
  EXPECT_EQ(VersionPromptTextsFor(L"JA_JP", table).caption, L"オンラインアップ");
  EXPECT_EQ(VersionPromptTextsFor(L"VI_VN", table).newVersion, L"Một phiên bản mới được tìm thấy, vui lòng nâng cấp");
  EXPECT_EQ(VersionPromptTextsFor(L"zh_cn", table).newVersion, korean.newVersion);  // compared exactly
}

// ---- whole checks ----------------------------------------------------------------

class SwitchableNetwork final : public os::INetworkState {
 public:
  bool IsConnected() override { return connected; }
  std::atomic<bool> connected{true};
};

// Records each start with the file as it was at that moment.
class RecordingStarter final : public os::IProcessStarter {
 public:
  struct Started {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::string bytes;
    unsigned mode = 0;
  };
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    struct stat info {};
    ::stat(program.c_str(), &info);
    starts.push_back({program, arguments, os::ReadRegularFile(program, 1 << 20).value_or(""),
                      static_cast<unsigned>(info.st_mode & 07777)});
    return succeed;
  }
  std::vector<Started> starts;
  bool succeed = true;
};

// An Ed25519 key pair of the test's publisher.
class Publisher {
 public:
  Publisher() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key_);
    EVP_PKEY_CTX_free(context);
  }
  ~Publisher() { EVP_PKEY_free(key_); }

  std::string PublicKeyBase64() const {
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return Base64Encode(raw, static_cast<int32_t>(length));
  }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(context);
    return signature;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest() {
    testsupport::ClearProxyEnvironment();
    testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                                "[mainver]\r\nmainver=2.6.11\r\n[channel]\r\nchannel=talvex_cn\r\n");
    EXPECT_TRUE(site_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetUpdateSite(site_.Url("/"));
    config->SetUpdatePublicKey(publisher_.PublicKeyBase64());
    config->SetDisplayLanguage("EN_US");
    os::testing::ResetDialogs();
  }
  ~UpdateCheckTest() override { os::testing::ResetDialogs(); }

  // Offers a version and its installer with a signature.
  void Offer(const std::string& version, const std::optional<std::string>& signature) {
    site_.ServeFile("/talvex_cn/update.txt", version, "text/plain");
    site_.ServeFile("/talvex_cn/Talvex.exe", installer_, "application/octet-stream");
    if (signature) site_.ServeFile("/talvex_cn/Talvex.exe.sig", *signature, "application/octet-stream");
  }

  int Check() { return checker_.UpdateCheckThread(); }

  std::vector<std::wstring> DialogTexts() const {
    std::vector<std::wstring> texts;
    for (const os::testing::DialogRecord& record : os::testing::RecordedDialogs()) texts.push_back(record.text);
    return texts;
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "ca.pem"};
  SwitchableNetwork network_;
  testsupport::Installed<os::INetworkState> installedNetwork_{os::InstallNetworkState, &network_};
  RecordingStarter starter_;
  testsupport::Installed<os::IProcessStarter> installedStarter_{os::InstallProcessStarter, &starter_};
  FakeMakerApi site_{FakeMakerApi::Transport::kTls, &ca_};
  Publisher publisher_;
  const std::string installer_ = "#!/bin/sh\necho installer\n";
  int ends_ = 0;
  ServerUpdateChecker checker_{[this] { ++ends_; }};
};

TEST_F(UpdateCheckTest, AVerifiedInstallerStartsWithInstallAndTheProgramEnds) {
  Offer("2.6.12", publisher_.Sign(installer_));
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Choice(os::IDOK));
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(DialogTexts(), std::vector<std::wstring>{L"Find a new version, please upgrade"});
  EXPECT_EQ(os::testing::RecordedDialogs().at(0).caption, L"Online update");
  EXPECT_EQ(os::testing::RecordedDialogs().at(0).flags, os::MB_OKCANCEL);
  ASSERT_EQ(starter_.starts.size(), 1u);
  const RecordingStarter::Started& start = starter_.starts[0];
  EXPECT_EQ(start.arguments, std::vector<std::string>{"/install"});
  EXPECT_EQ(start.bytes, installer_);
  EXPECT_EQ(start.mode, 0700u);
  EXPECT_EQ(start.program.filename(), "install_.exe");
  // In a folder of this user alone, not the current folder.
  struct stat folder {};
  ASSERT_EQ(::stat(start.program.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_NE(start.program.parent_path(), std::filesystem::current_path());
  EXPECT_EQ(ends_, 1);
}

TEST_F(UpdateCheckTest, NothingUnverifiedIsOfferedOrStarted) {
  Publisher stranger;
  const std::string good = publisher_.Sign(installer_);
  const struct Case {
    const char* name;
    std::optional<std::string> signature;
    bool installerMissing;
    std::string publicKey;
  } cases[] = {
      {"signature of other bytes", publisher_.Sign("other"), false, publisher_.PublicKeyBase64()},
      {"signature of another key", stranger.Sign(installer_), false, publisher_.PublicKeyBase64()},
      {"no signature", std::nullopt, false, publisher_.PublicKeyBase64()},
      {"short signature", good.substr(1), false, publisher_.PublicKeyBase64()},
      {"installer download fails", good, true, publisher_.PublicKeyBase64()},
      {"no publisher key", good, false, ""},
      {"a key that is not Base64", good, false, "not a key!"},
      {"the stranger's key", good, false, stranger.PublicKeyBase64()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    FakeMakerApi site(FakeMakerApi::Transport::kTls, &ca_);
    ASSERT_TRUE(site.Start());
    site.ServeFile("/talvex_cn/update.txt", "2.6.12", "text/plain");
    if (!c.installerMissing) site.ServeFile("/talvex_cn/Talvex.exe", installer_, "application/octet-stream");
    if (c.signature) site.ServeFile("/talvex_cn/Talvex.exe.sig", *c.signature, "application/octet-stream");
    CAppConfig::Instance()->SetUpdateSite(site.Url("/"));
    CAppConfig::Instance()->SetUpdatePublicKey(c.publicKey);
    os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Choice(os::IDOK));
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(DialogTexts().empty());
    EXPECT_TRUE(starter_.starts.empty());
    EXPECT_EQ(ends_, 0);
  }
}

TEST_F(UpdateCheckTest, TheUsersRefusalOrAFailedStartLeavesTheProgramRunning) {
  Offer("2.6.12", publisher_.Sign(installer_));
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Cancel());
  EXPECT_EQ(Check(), 0);
  EXPECT_TRUE(starter_.starts.empty());

  starter_.succeed = false;
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Choice(os::IDOK));
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(starter_.starts.size(), 1u);
  EXPECT_EQ(ends_, 0);
}

TEST_F(UpdateCheckTest, ACurrentProgramSaysSoAndFetchesNoInstaller) {
  Offer("2.6.12\r\n", publisher_.Sign(installer_));  // patch 0 by the line break
  CAppConfig::Instance()->SetDisplayLanguage("KO_KR");
  EXPECT_EQ(Check(), 0);
  ASSERT_EQ(DialogTexts(), std::vector<std::wstring>{L"The current version is the latest version"});
  EXPECT_EQ(os::testing::RecordedDialogs().at(0).flags, 0x31u);
  EXPECT_TRUE(site_.Requests("/talvex_cn/Talvex.exe").empty());
  EXPECT_TRUE(starter_.starts.empty());
}

TEST_F(UpdateCheckTest, WithoutNetworkOrAVerifiedSiteNothingIsShown) {
  Offer("2.6.12", publisher_.Sign(installer_));
  network_.connected = false;
  EXPECT_EQ(Check(), -1);
  EXPECT_TRUE(site_.Requests().empty());
  network_.connected = true;

  testsupport::TestCa stranger;
  const testsupport::TestCertificate leaf = stranger.Issue();
  FakeMakerApi impostor(FakeMakerApi::Transport::kTls, nullptr, &leaf);
  ASSERT_TRUE(impostor.Start());
  impostor.ServeFile("/talvex_cn/update.txt", "2.6.12", "text/plain");
  CAppConfig* config = CAppConfig::Instance();
  for (const std::string& address : {impostor.Url("/"), std::string(), "http://127.0.0.1:" + std::to_string(site_.port()) + "/"}) {
    SCOPED_TRACE(address);
    config->SetUpdateSite(address);
    EXPECT_EQ(Check(), -1);
  }
  EXPECT_TRUE(DialogTexts().empty());
  EXPECT_TRUE(site_.Requests().empty());
  EXPECT_TRUE(starter_.starts.empty());
}

TEST_F(UpdateCheckTest, TwoRequestsAtOnceRunOneCheck) {
  Offer("2.6.11", std::nullopt);
  MakerApiReply slow;
  slow.body = "2.6.11";
  slow.contentType = "text/plain";
  slow.delay = 300ms;
  site_.Script("/talvex_cn/update.txt", slow);
  testsupport::Installed<IUpdateChecker> installed(InstallUpdateChecker, &checker_);
  StartUpdateCheck(true);
  StartUpdateCheck(true);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (checker_.Running() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(checker_.Running(), 0);
  EXPECT_EQ(site_.Requests("/talvex_cn/update.txt").size(), 1u);
  EXPECT_EQ(DialogTexts().size(), 1u);
}

}  // namespace
