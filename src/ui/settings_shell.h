// What the settings pages ask of the window manager above them; the shell
// installs its implementation at start-up. Until then every call does
// nothing and GetDialogText gives an empty text.
#pragma once

#include <string>

#include "uilib/dui_string.h"

class ISettingsShell {
 public:
  virtual ~ISettingsShell() = default;
  // The chat window to the front; an empty text with maximize maximises it.
  virtual void SendChatText(const std::wstring& text, bool maximize) = 0;
  virtual void NavigateChatTab(bool force) = 0;
  // The presentation tools and the pen countdown on the main window.
  virtual void ResetPresentationModes() = 0;
  virtual void RestartPenCountdown() = 0;
  virtual void StopPenCountdown() = 0;
  virtual void SetSearchPlayState(const std::string& language) = 0;
  // The command editor's result in key-command mode.
  virtual CDuiString GetDialogText() = 0;
  // The update page: the program-update check (manual: the user asked, so a
  // current program is reported too) and the restart through the main window.
  virtual void StartUpdateCheck(bool manual) = 0;
  virtual void RestartProgram() = 0;
};

// The default until the program installs its own: does nothing, and no
// dialog has left a text.
class NoSettingsShell : public ISettingsShell {
 public:
  void SendChatText(const std::wstring&, bool) override {}
  void NavigateChatTab(bool) override {}
  void ResetPresentationModes() override {}
  void RestartPenCountdown() override {}
  void StopPenCountdown() override {}
  void SetSearchPlayState(const std::string&) override {}
  CDuiString GetDialogText() override { return CDuiString(); }
  void StartUpdateCheck(bool) override {}
  void RestartProgram() override {}
};

ISettingsShell& GetSettingsShell();
ISettingsShell* InstallSettingsShell(ISettingsShell* shell);
