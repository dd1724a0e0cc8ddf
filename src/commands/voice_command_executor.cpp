// Executing a recognised voice command: the user's commands, then the
// installed applications, then the server's common commands, else the web
// search; or the AI search when its partner is the configured engine.
#include <chrono>
#include <thread>

#include "cloud/model_config.h"
#include "commands/command_manager.h"
#include "commands/installed_apps.h"
#include "commands/voice_command_match.h"
#include "config/text_helpers.h"
#include "config/web_search.h"
#include "config/app_config.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/shell.h"

namespace {

using namespace std::chrono_literals;

constexpr int kShellSuccessAbove = 32;
constexpr unsigned kVkV = 'V';

bool OpenTarget(const std::wstring& target, const std::wstring& parameters) {
  return os::ShellExecuteOpen(target, parameters) > kShellSuccessAbove;
}

// Puts the text on the clipboard and types Ctrl+V into the focused
// application. The earlier clipboard contents are not restored.
void PasteText(const std::wstring& text) {
  if (!os::OpenClipboard(nullptr)) return;
  if (!os::EmptyClipboard()) {
    os::CloseClipboard();
    return;
  }
  os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(text));
  os::CloseClipboard();
  os::Sleep(20ms);
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent(kVkV, 0, 0);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(kVkV, 0, os::KEYEVENTF_KEYUP);
}

// The phrase in the three forms the tests use.
struct Phrase {
  std::wstring wide;
  std::string cp936;
};

bool RunUserCommands(const std::vector<CustomCommand>& commands, const Phrase& phrase) {
  for (const CustomCommand& command : commands) {
    const PhraseMatch match = MatchPhrase(phrase.wide, phrase.cp936, command.customCmd, WideToAnsi(command.customCmd));
    if (match == PhraseMatch::kNone) continue;
    // An exact match of a text command pastes as a containing match does:
    // an equal phrase also contains the word.
    if (command.cmdType == L"text") {
      PasteText(command.customName);
      return true;
    }
    if (OpenTarget(command.customName, L"")) return true;
  }
  return false;
}

bool RunApplications(const std::vector<InstalledApp>& apps, const Phrase& phrase) {
  for (const InstalledApp& app : apps) {
    const std::wstring name = os::FromUtf16(app.name);
    if (MatchPhrase(phrase.wide, phrase.cp936, name, WideToAnsi(name)) == PhraseMatch::kNone) continue;
    if (OpenTarget(os::FromUtf16(app.path), L"")) return true;
  }
  return false;
}

bool RunCommonCommands(const std::vector<CustomCommand>& commands, const Phrase& phrase) {
  for (const CustomCommand& command : commands) {
    if (!MatchesExactly(phrase.wide, command.customName) &&
        !MatchesContainingExactCase(phrase.cp936, WideToAnsi(command.customName))) {
      continue;
    }
    if (OpenTarget(command.customCmd, command.executePar)) return true;
  }
  return false;
}

}  // namespace

bool CCommandManager::ExecuteVoiceCommandAsync(const std::string& utf8Phrase) {
  std::thread(VoiceCommandThread, utf8Phrase).detach();
  return true;
}

void VoiceCommandThread(std::string utf8Phrase) {
  os::Sleep(10ms);
  CCommandManager::Instance()->ExecuteVoiceCommand(utf8Phrase);
}

bool CCommandManager::ExecuteVoiceCommand(const std::string& utf8Phrase) {
  const std::map<std::string, std::string> table = GetSearchEngineTable();
  const auto engine = table.find(CAppConfig::Instance()->GetSearchEngine());
  if (engine != table.end() && IsAiSearchAddress(engine->second)) {
    CModelConfig::Instance()->StartAiSearch(utf8Phrase);
    return true;
  }
  Phrase phrase;
  phrase.wide = os::DecodeUtf8(utf8Phrase);
  phrase.cp936 = WideToAnsi(phrase.wide);
  if (RunUserCommands(GetCustomCommands(), phrase)) return true;
  if (RunApplications(GetInstalledAppTable().GetInstalledAppList(), phrase)) return true;
  if (RunCommonCommands(GetCommonCommands(), phrase)) return true;
  OpenWebSearch(phrase.wide);
  return false;
}
