// The effects of the key configuration live above it (the commands
// subsystem): CModelConfig looks up what a key does and hands the action to
// the executor in force. Start-up installs the commands' executor before the
// readers start; until then a key press does nothing.
#pragma once

#include <string>

class IKeyActionExecutor {
 public:
  virtual ~IKeyActionExecutor() = default;

  // Runs one assigned action (its name and first parameter) on the calling
  // thread; nothing for a name outside the vocabulary.
  virtual void RunKeyAction(const std::wstring& action, const std::wstring& parameter) = 0;
  // The held delete key's repeat; Stop sends the one key-up.
  virtual void StartRepeatDelete(int periodMs) = 0;
  virtual void StopRepeatDelete() = 0;
  // A key was asked for before any key configuration was loaded: the device
  // is polled again (the poll stopped, 20 ms of pause, the poll started).
  virtual void RequestKeyConfiguration() = 0;
};

IKeyActionExecutor& GetKeyActionExecutor();
IKeyActionExecutor* InstallKeyActionExecutor(IKeyActionExecutor* executor);
