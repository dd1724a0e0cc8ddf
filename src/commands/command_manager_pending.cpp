// Not yet built: the voice-command manager. Until it comes, the common
// commands are never fetched and the lists stay empty.
#include "commands/command_manager.h"

CCommandManager* CCommandManager::Instance() {
  // Never freed: detached threads may still use it while the process ends.
  static CCommandManager* const instance = new CCommandManager();
  return instance;
}

void CCommandManager::FetchCommonCommands() {}
