// The voice-command manager, as the rest of the program calls it.
#pragma once

#include <json/value.h>
#include <json/writer.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/custom_command.h"
#include "os/find_files.h"

struct DriveWalk;

// Locking: CCommandManager::m_mutex guards the four lists, the serial the
// user's list belongs to and the retry count. It is held while a list is
// copied or replaced and while a change of the user's list is made together
// with the rewrite (or removal) of customCmds.json, so the file always
// matches the list; never during a network transfer, a wait or a post.
class CCommandManager {
 public:
  // The one manager of the process, created on the first call, never freed.
  static CCommandManager* Instance();

  CCommandManager(const CCommandManager&) = delete;
  CCommandManager& operator=(const CCommandManager&) = delete;

  // Fills the server's common-command lists unless they are filled already.
  // Blocks the calling thread for the request (and its retries while both
  // lists stay empty: 1 s apart, three in the life of the process).
  // Failures leave the lists empty and are not reported.
  void FetchCommonCommands();

  // Copies of the lists.
  std::vector<CustomCommand> GetCustomCommands() const;
  std::vector<CustomCommand> GetCommonCommands() const;
  std::vector<CustomCommand> GetPendingCommands() const;
  std::vector<CustomCommand> GetPhrases() const;

  // Replaces the phrase list (also with an empty list).
  void SetPhrases(std::vector<CustomCommand> phrases);
  // Replaces the user's command list of the current device; the file is not
  // touched.
  void SetCustomCommands(std::vector<CustomCommand> commands);

  // Adds a user command (or, for the kind "phrase", a phrase, in memory
  // only), rewrites customCmds.json, tells the settings window and reports
  // the command to the server on a worker of its own. No duplicate check.
  bool SaveCommand(const std::string& cmdType, const std::wstring& customCmd, const std::wstring& customName);
  // Removes the first phrase (kind 3) or user command whose customCmd is
  // exactly the text, rewrites customCmds.json (removes it with the last
  // command) and reports the deletion to the server, matched or not.
  bool DeleteCommand(const std::wstring& customCmd, int kind);

  // The user's list belongs to the device it was read for: a device with
  // another serial starts from an empty list. Reads the current device's
  // customCmds.json into the list unless it already holds records; an
  // absent, unreadable or unparsable file leaves it empty.
  void LoadCustomCommands();
  // The model loader's seed: writes the records as the current device's
  // customCmds.json when no such file can be opened for reading; an existing
  // file is never overwritten.
  void SeedCustomCommands(const std::vector<CustomCommand>& seed);

  // The text of a JSON value with the writer settings of customCmds.json.
  static std::string ToJsonText(const Json::Value& value);

  // Executes the recognised phrase (UTF-8) as a voice command on a detached
  // thread of its own, with its own copy of the phrase; returns at once.
  bool ExecuteVoiceCommandAsync(const std::string& utf8Phrase);
  // Executes the phrase on the calling thread: the AI search when the
  // configured engine is the AI-search partner's; else the first of the
  // user's commands, the installed applications and the common commands
  // that matches and opens (or, for a text command, pastes); else the web
  // search. True unless it ended in the web search.
  bool ExecuteVoiceCommand(const std::string& utf8Phrase);

  // Executes a phrase in code page 936 on the calling thread: the partner
  // edition's wake phrases open the settings window; else the first of the
  // user's and the common commands that matches and opens; else the
  // semantic-parse service's target or the web search. True when a wake
  // phrase was heard or a command opened.
  bool ExecutePhraseWithWakeWords(std::string phrase936);

  // Walks every mapped drive for files whose names begin with a pending
  // command's program name; each find is registered with the server and
  // added to the common commands. One scan runs at a time: a scan asked for
  // while another walks returns at once.
  void ScanDrives();
  // Registers a found command with the maker's AI host; true in every case.
  bool AddCommonCommand(CustomCommand record);

 private:
  CCommandManager() = default;
  ~CCommandManager() = default;

  // Makes the user's list that of the current device, reading its file when
  // the list is empty. Called with m_mutex held.
  void FollowCurrentDeviceLocked();
  // Rewrites customCmds.json from the list, or removes it for an empty list.
  // Called with m_mutex held.
  void StoreCustomCommandsLocked();
  // Walks the listing behind the handle depth first and closes it.
  void ScanDirectory(os::FindHandle handle, DriveWalk& walk);

  mutable std::mutex m_mutex;
  std::vector<CustomCommand> m_customCommands;   // the user's commands, mirrored in customCmds.json
  std::vector<CustomCommand> m_pendingCommands;  // server commands with isSys neither empty nor "1"
  std::vector<CustomCommand> m_commonCommands;   // server commands with isSys "1"
  std::vector<CustomCommand> m_phrases;
  std::optional<std::wstring> m_customSerial;  // the serial m_customCommands was read for
  int m_commonFetchRetries = 0;                // of the whole process, never reset
};

// The stream writer's default settings with "emitUTF8" on (bytes from 0x80
// up written as they are), built once per process.
const Json::StreamWriterBuilder& MakeJsonWriterSettings();

// Each byte widened to one character.
std::wstring WidenBytes(const std::string& text);

// The voice-command thread's body: waits 10 ms, then executes the phrase.
void VoiceCommandThread(std::string utf8Phrase);

// One request of the save and delete reports: a GET with the transfer
// settings of the HTTP helpers; the reply is ignored, a failure traced.
void SendCommandRequestThread(std::string url);
