// The voice-command manager, as the rest of the program calls it.
#pragma once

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

 private:
  CCommandManager() = default;
  ~CCommandManager() = default;
};
