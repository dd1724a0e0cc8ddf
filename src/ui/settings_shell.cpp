#include "ui/settings_shell.h"

#include "os/seam.h"

namespace {

class NoShell final : public ISettingsShell {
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

ISettingsShell& TheNoShell() {
  static NoShell shell;
  return shell;
}

os::Seam<ISettingsShell> g_settingsShell{TheNoShell};

}  // namespace

ISettingsShell& GetSettingsShell() { return g_settingsShell.Get(); }
ISettingsShell* InstallSettingsShell(ISettingsShell* shell) { return g_settingsShell.Install(shell); }
