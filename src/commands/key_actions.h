// The key-action executor (installed behind CModelConfig::ExecuteKeyAction
// and its neighbours in model_config.h), the window manager's operations it
// calls, and what it uses that stands on its own: the DPI ladders and the
// repeat-delete timer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/key_action_executor.h"
#include "os/window_handle.h"

// The repeat-delete timer on the main window: an id of its own, so starting
// or stopping it never touches the link monitor (timer 1) or any other timer
// of that window.
inline constexpr std::uintptr_t kRepeatDeleteTimerId = 0xDE1E;

// One tick of the repeat-delete timer: a Backspace key-down and no key-up,
// as a held key's auto-repeat.
void RepeatDeleteTimerProc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);

// The DPI level after level on the ladder of the mouse model (and, for
// models 3 and 5, the device family); empty when the model has no ladder or
// the level is not on it.
std::string NextDpiLevel(int modelIndex, int deviceFamily, const std::string& level);

// The commands' executor: messages to the main window, injected keys, the
// clipboard, the device's key chords and the shell.
class KeyActionExecutor final : public IKeyActionExecutor {
 public:
  void RunKeyAction(const std::wstring& action, const std::wstring& parameter) override;
  void StartRepeatDelete(int periodMs) override;
  void StopRepeatDelete() override;
  void RequestKeyConfiguration() override;
};

// The one executor of the process, which start-up installs.
IKeyActionExecutor& TheKeyActionExecutor();

// The feature windows the key actions open, which the window manager above
// the commands owns; start-up installs it. Until then nothing opens.
class IFeatureWindows {
 public:
  virtual ~IFeatureWindows() = default;
  virtual void SearchSelection() = 0;
  virtual void SendChatText(const std::wstring& text, bool maximize) = 0;
};

IFeatureWindows& GetFeatureWindows();
IFeatureWindows* InstallFeatureWindows(IFeatureWindows* windows);
