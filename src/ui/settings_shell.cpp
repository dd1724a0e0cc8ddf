#include "ui/settings_shell.h"

#include "os/seam.h"

namespace {

ISettingsShell& TheNoShell() {
  static NoSettingsShell shell;
  return shell;
}

os::Seam<ISettingsShell> g_settingsShell{TheNoShell};

}  // namespace

ISettingsShell& GetSettingsShell() { return g_settingsShell.Get(); }
ISettingsShell* InstallSettingsShell(ISettingsShell* shell) { return g_settingsShell.Install(shell); }
