// Not yet built: executing a recognised voice command. Until it comes, a
// voice-command session's final text runs nothing.
#include "commands/command_manager.h"

bool CCommandManager::ExecuteVoiceCommandAsync(const std::string&) { return true; }
