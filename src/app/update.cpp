// The self-update. Downloaded code is run only when it is verified: the
// installer comes with a detached Ed25519 signature ("Talvex.exe.sig" beside
// "Talvex.exe") that must verify with the publisher's key before the user is
// even asked. Both files live in a fresh private folder of the user (mode
// 0700, created exclusively), so the file verified is the file started.
#include "app/update.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <charconv>
#include <cwctype>
#include <strings.h>
#include <system_error>
#include <thread>

#include "app/program.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/dialogs.h"
#include "os/download.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/signature.h"

namespace {

constexpr std::size_t kVersionLineChars = 9;
constexpr std::size_t kMaxVersionFileBytes = 64 * 1024;
constexpr std::size_t kMaxInstallerBytes = 512u << 20;
constexpr std::size_t kMaxSignatureFileBytes = 4096;
constexpr unsigned kLatestVersionFlags = 0x31;  // OK and Cancel, the warning icon
constexpr const char* kWorkFolderPrefix = "update-";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The folder that holds the private folders of the checks.
std::filesystem::path UpdateBaseFolder() { return os::UserDataFolder() / "talvex"; }

// Removes what earlier checks left behind (their installers included).
void RemoveEarlierWorkFolders(const std::filesystem::path& base) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kWorkFolderPrefix, 0) != 0) continue;
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) std::filesystem::remove_all(it->path(), ignored);
  }
}

// A new folder of this user only; empty when it cannot be made.
std::filesystem::path MakePrivateWorkFolder(const std::filesystem::path& base) {
  std::error_code error;
  std::filesystem::create_directories(base, error);
  std::string pattern = (base / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700, never an existing one
  return pattern;
}

// The site's address with one trailing "/"; empty unless it is HTTPS.
std::string SiteBase(std::string site) {
  if (!StartsWithNoCase(site, "https://")) return {};
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + "/";
}

// A number at the start of the text, as a C-locale decimal reader takes it.
double LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  double value = 0;
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::wstring ChannelWide() { return AnsiToWide(CAppConfig::Instance()->GetChannel()); }

}  // namespace

// ---- the version rule ------------------------------------------------------------

std::string VersionFileFirstLine(const std::string& file) {
  std::string line;
  for (std::size_t i = 0; i < file.size() && line.size() < kVersionLineChars; ++i) {
    char c = file[i];
    if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;  // text mode: CR LF is LF
    line += c;
    if (c == '\n') break;
  }
  return line;
}

double MainVersionOf(const std::wstring& text) { return LeadingNumber(Narrow(text)); }

int PatchVersionOf(const std::wstring& text) {
  std::wstring digits;
  if (text.size() == 6) {
    digits = text.substr(4, 2);
  } else if (text.size() == 5) {
    digits = text.substr(4, 1);
  } else {
    return 0;
  }
  return static_cast<int>(LeadingNumber(Narrow(digits)));
}

bool IsNewerVersion(const std::wstring& remote, const std::wstring& own) {
  const double remoteMain = MainVersionOf(remote);
  const double ownMain = MainVersionOf(own);
  return remoteMain > ownMain || (remoteMain == ownMain && PatchVersionOf(own) < PatchVersionOf(remote));
}

VersionPromptTexts VersionPromptTextsFor(const std::wstring& language, const std::map<int, std::wstring>& table) {
  int first = 7;  // English, and any language not listed
  if (language == L"ZH_CN") first = 5;
  if (language == L"ZH_TW") first = 8;
  if (language == L"JA_JP") first = 9;
  if (language == L"VI_VN") first = 6;
  auto text = [&table](int key) {
    const auto entry = table.find(key);
    return entry != table.end() ? entry->second : std::wstring();
  };
  return {text(first), text(first + 5), text(first + 10)};
}

// ---- the check -------------------------------------------------------------------

ServerUpdateChecker::ServerUpdateChecker(std::function<void()> endProgram) : endProgram_(std::move(endProgram)) {}

void ServerUpdateChecker::Start(bool) {
  // One check at a time: a second request while one runs does nothing.
  if (busy_.exchange(true)) return;
  ++running_;
  std::thread([this] {
    UpdateCheckThread();
    busy_ = false;
    --running_;
  }).detach();
}

int ServerUpdateChecker::UpdateCheckThread() {
  if (!IsNetworkConnected()) return -1;
  CAppConfig* config = CAppConfig::Instance();
  const std::string site = SiteBase(config->GetUpdateSite());
  if (site.empty()) return -1;
  // The channel names a folder of the site: encoded, it stays one.
  const std::string folder = site + UrlEncode(WideStringToUtf8(ChannelWide())) + "/";

  const std::filesystem::path base = UpdateBaseFolder();
  RemoveEarlierWorkFolders(base);
  const std::filesystem::path work = MakePrivateWorkFolder(base);
  if (work.empty()) return -1;
  const std::filesystem::path versionFile = work / "update.ini";
  std::error_code ignored;

  os::DownloadUrlToFile(folder + "update.txt", versionFile);
  const std::optional<std::string> versionBytes = os::ReadRegularFile(versionFile, kMaxVersionFileBytes);
  if (!versionBytes) {
    std::filesystem::remove_all(work, ignored);
    return -1;
  }
  const std::wstring remote = AnsiToWide(VersionFileFirstLine(*versionBytes));
  const std::wstring own = AnsiToWide(config->GetMainVer());
  const VersionPromptTexts texts = VersionPromptTextsFor(config->GetDisplayLanguage(), config->GetVersionPromptTexts());
  std::filesystem::remove(versionFile, ignored);

  if (!IsNewerVersion(remote, own)) {
    os::MessageBoxW(nullptr, texts.latestVersion, texts.caption, kLatestVersionFlags);
    std::filesystem::remove_all(work, ignored);
    return 0;
  }

  // Verified before anyone is asked: without a good signature of the
  // publisher nothing is shown and nothing is started.
  const std::filesystem::path installer = work / "install_.exe";
  const std::filesystem::path signatureFile = work / "install_.exe.sig";
  const std::optional<std::string> publicKey = Base64Decode(config->GetUpdatePublicKey());
  if (!publicKey || publicKey->empty() || !os::DownloadUrlToFile(folder + "Talvex.exe", installer) ||
      !os::DownloadUrlToFile(folder + "Talvex.exe.sig", signatureFile)) {
    std::filesystem::remove_all(work, ignored);
    return 0;
  }
  const std::optional<std::string> program = os::ReadRegularFile(installer, kMaxInstallerBytes);
  const std::optional<std::string> signature = os::ReadRegularFile(signatureFile, kMaxSignatureFileBytes);
  if (!program || !signature || !os::VerifyEd25519Signature(*program, *signature, *publicKey)) {
    std::filesystem::remove_all(work, ignored);
    return 0;
  }

  if (os::MessageBoxW(nullptr, texts.newVersion, texts.caption, os::MB_OKCANCEL) != os::IDOK) return 0;
  // Only this user may run, change or replace it.
  if (chmod(installer.c_str(), S_IRWXU) != 0) return 0;
  if (!os::StartProcess(installer, {"/install"})) return 0;  // the program keeps running
  if (endProgram_) endProgram_();
  return 0;
}

namespace {

IUpdateChecker& DefaultUpdateChecker() {
  static ServerUpdateChecker* const checker = new ServerUpdateChecker(RequestShutdownReleasingInstanceLock);
  return *checker;
}

os::Seam<IUpdateChecker> g_updateChecker(DefaultUpdateChecker);

}  // namespace

IUpdateChecker& GetUpdateChecker() { return g_updateChecker.Get(); }
IUpdateChecker* InstallUpdateChecker(IUpdateChecker* checker) { return g_updateChecker.Install(checker); }

void StartUpdateCheck(bool manual) { GetUpdateChecker().Start(manual); }
