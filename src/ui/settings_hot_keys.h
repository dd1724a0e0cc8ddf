// The global hot keys of the window manager above the settings window; the
// shell installs its implementation at start-up. Until then nothing is
// registered.
#pragma once

#include "uilib/dui_string.h"

class ISettingsHotKeys {
 public:
  virtual ~ISettingsHotKeys() = default;
  // (Re)registers the named hot key ("scrtrans", "input", "trans",
  // "search") from its stored setting; a refusal is the registrar's to show.
  virtual void RegisterHotKey(const CDuiString& name) = 0;
  virtual void UnregisterHotKey(const CDuiString& name) = 0;
};

ISettingsHotKeys& GetSettingsHotKeys();
ISettingsHotKeys* InstallSettingsHotKeys(ISettingsHotKeys* hotKeys);
