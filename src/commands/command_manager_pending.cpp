// Not yet built: the voice-command manager. Until it comes, the common
// commands are never fetched, the lists stay empty, phrases handed over are
// dropped and no customCmds.json is read or seeded.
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
