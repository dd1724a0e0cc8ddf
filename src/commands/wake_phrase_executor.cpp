// The second voice-command executor: the partner edition's wake phrases, the
// user's and the common commands by code page 936 bytes (with the "open"
// verbs of the recognition language), then the semantic-parse service, then
// the web search.
#include <array>
#include <string>
#include <vector>

#include "cloud/timed_get.h"
#include "commands/command_manager.h"
#include "commands/partner_edition.h"
#include "config/app_config.h"
#include "config/regex_match.h"
#include "config/semantic_reply.h"
#include "config/text_helpers.h"
#include "config/web_search.h"
#include "messages/window_messages.h"
#include "os/shell.h"
#include "os/window_system.h"

namespace {

constexpr int kShellSuccessAbove = 32;
constexpr int kSemanticTimeoutSeconds = 3;

PartnerEdition& EditionSlot() {
  static PartnerEdition edition = BuildPartnerEdition();
  return edition;
}

// The greetings and the name form each takes.
std::vector<std::string> WakePhrases(const PartnerEdition& edition) {
  const std::wstring& simplified = edition.assistantSimplified;
  const std::wstring& traditional = edition.assistantTraditional;
  const std::array<std::wstring, 8> phrases = {
      L"哈羅" + traditional, L"海羅" + traditional, L"哈罗" + simplified,  L"海罗" + simplified,
      L"hello," + simplified, L"hello," + traditional, L"hello" + simplified, L"hello" + traditional,
  };
  std::vector<std::string> narrow;
  for (const std::wstring& phrase : phrases) narrow.push_back(WideToAnsi(phrase));
  return narrow;
}

// The "open" verbs that may begin a command, by recognition language.
std::string OpenVerbPattern(const std::string& language) {
  if (language == "ZH_CN") return WideToAnsi(L"(打开|开启|启动|open|start)");
  if (language == "ZH_GD" || language == "ZH_TW") return WideToAnsi(L"(打開|開啟|打开|开启|启动|open|start)");
  if (language == "JA_JP") return WideToAnsi(L"(開く|打开|开启|启动|open|start)");
  return WideToAnsi(L"(打开|开启|启动|open|start)");
}

bool Contains(const std::string& phrase, const std::string& word) { return phrase.find(word) != std::string::npos; }

// The byte substring, then the verb pattern, then the word as a prefix
// pattern; the word goes into the expressions unescaped, byte for byte.
bool MatchesLoosely(const std::string& phrase, const std::string& word, const std::string& verbs) {
  return Contains(phrase, word) || FullMatchIgnoringCase(verbs + ".*" + word + ".*", phrase) ||
         FullMatchIgnoringCase(word + ".*", phrase);
}

bool OpenTarget(const std::wstring& target, const std::wstring& parameters) {
  return os::ShellExecuteOpen(target, parameters) > kShellSuccessAbove;
}

// Asks the service what to open; a failed transfer or a body that is no JSON
// opens nothing, every reply that names nothing searches the web.
void AskSemanticParse(const std::wstring& phrase) {
  const std::string question = UrlEncode(WideStringToUtf8(phrase));
  const std::string url = SemanticParseUrl(question);
  std::string body;
  if (url.empty() || HttpGetWithTimeout(url.c_str(), body, kSemanticTimeoutSeconds) == 0) return;
  if (body.empty()) {
    OpenWebSearchA(question);
    return;
  }
  const SemanticReply reply = ReadSemanticReply(body);
  if (reply.kind == SemanticReply::Kind::kNotJson) return;
  if (reply.kind == SemanticReply::Kind::kWebSearch || reply.value.empty()) {
    OpenWebSearchA(question);
    return;
  }
  // The reply is UTF-8; the result is not examined.
  os::ShellExecuteOpen(Utf8StringToWide(reply.value), L"");
}

}  // namespace

PartnerEdition BuildPartnerEdition() { return {"talvex_partner", L"小维", L"小維", L"商城"}; }

const PartnerEdition& GetPartnerEdition() { return EditionSlot(); }

void SetPartnerEditionForTesting(const PartnerEdition& edition) { EditionSlot() = edition; }

bool CCommandManager::ExecutePhraseWithWakeWords(std::string phrase936) {
  const std::wstring wide = AnsiToWide(phrase936);
  CAppConfig* config = CAppConfig::Instance();
  const PartnerEdition& edition = GetPartnerEdition();
  if (config->GetChannel() == edition.channel) {
    for (const std::string& wake : WakePhrases(edition)) {
      if (!Contains(phrase936, wake)) continue;
      os::PostMessageW(FindMainWindow(), UM_TRAY_ICON, 0, os::WM_LBUTTONUP);
      return true;
    }
  }
  const std::string verbs = OpenVerbPattern(config->GetLanguage());

  for (const CustomCommand& command : GetCustomCommands()) {
    if (wide == command.customCmd) {
      if (OpenTarget(command.customName, L"")) return true;
      continue;
    }
    if (MatchesLoosely(phrase936, WideToAnsi(command.customCmd), verbs) && OpenTarget(command.customName, L"")) {
      return true;
    }
  }

  const std::string shop = WideToAnsi(edition.shopName);
  for (const CustomCommand& command : GetCommonCommands()) {
    const std::string word = WideToAnsi(command.customName);
    bool matches = wide == command.customName;
    if (!matches) {
      // The shop's name holds the byte of "|" and so turns both expressions
      // into ones that match everything: only a phrase naming the shop counts.
      matches = MatchesLoosely(phrase936, word, verbs) && !(word == shop && !Contains(phrase936, shop));
    }
    if (matches && OpenTarget(command.customCmd, command.executePar)) return true;
  }

  AskSemanticParse(wide);
  return false;
}
