// The voice-command manager, as the rest of the program calls it.
#pragma once

#include <string>
#include <vector>

#include "config/custom_command.h"

class CCommandManager {
 public:
  // The one manager of the process, created on the first call, never freed.
  static CCommandManager* Instance();

  CCommandManager(const CCommandManager&) = delete;
  CCommandManager& operator=(const CCommandManager&) = delete;

  // Fills the server's common-command lists unless they are filled already.
  // Blocks the calling thread for the request (and its retries while the
  // main list stays empty: 1 s apart, three in the life of the process).
  // Failures leave the lists empty and are not reported.
  void FetchCommonCommands();

  // Replaces the phrase list (also with an empty list).
  void SetPhrases(std::vector<CustomCommand> phrases);
  // Reads the current device's customCmds.json into the user's command list
  // unless that list already holds records.
  void LoadCustomCommands();
  // A copy of the user's command list.
  std::vector<CustomCommand> GetCustomCommands() const;
  // The model loader's seed: writes the records as the current device's
  // customCmds.json when no such file can be opened for reading; an existing
  // file is never overwritten.
  void SeedCustomCommands(const std::vector<CustomCommand>& seed);

  // Executes the recognised phrase (UTF-8) as a voice command on a detached
  // thread of its own, with its own copy of the phrase; returns at once.
  bool ExecuteVoiceCommandAsync(const std::string& utf8Phrase);

 private:
  CCommandManager() = default;
  ~CCommandManager() = default;
};
