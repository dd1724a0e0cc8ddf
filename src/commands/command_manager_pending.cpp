// Not yet built: the voice-command manager. Until it comes, the common
// commands are never fetched, the lists stay empty, phrases handed over are
// dropped, no customCmds.json is read or seeded and a recognised voice
// command runs nothing.
#include "commands/command_manager.h"

CCommandManager* CCommandManager::Instance() {
  // Never freed: detached threads may still use it while the process ends.
  static CCommandManager* const instance = new CCommandManager();
  return instance;
}

void CCommandManager::FetchCommonCommands() {}

void CCommandManager::SetPhrases(std::vector<CustomCommand>) {}

void CCommandManager::LoadCustomCommands() {}

std::vector<CustomCommand> CCommandManager::GetCustomCommands() const { return {}; }

void CCommandManager::SeedCustomCommands(const std::vector<CustomCommand>&) {}

bool CCommandManager::ExecuteVoiceCommandAsync(const std::string&) { return true; }
