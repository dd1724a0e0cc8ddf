// Where a registered hot key is taken on the desktop as well. RegisterHotKey
// (os/input.h) keeps its own table and asks the grabs in force for a chord
// no window of the program holds yet; a refusal (another program holds it)
// makes RegisterHotKey fail. The in-process default grants every chord (its
// other programs are testing::ReserveHotKeyForOtherProgram); the X11
// backend grabs the key on the root window and posts WM_HOTKEY itself
// through DeliverHotKey.
#pragma once

#include "os/seam.h"

namespace os {

class IHotKeyGrabs {
 public:
  virtual ~IHotKeyGrabs() = default;
  // modifiers: MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN; false when refused.
  virtual bool Grab(unsigned modifiers, unsigned vk) = 0;
  virtual void Release(unsigned modifiers, unsigned vk) = 0;
};

IHotKeyGrabs& GetHotKeyGrabs();
// Returns the grabs it replaces (nullptr: the in-process default); nullptr
// puts the default back.
IHotKeyGrabs* InstallHotKeyGrabs(IHotKeyGrabs* grabs);

// For a desktop backend: the chord was pressed on the desktop. Posts
// WM_HOTKEY to the window that registered it (none when no window did, or
// when it is a repeat of a MOD_NOREPEAT hot key); true when one was posted.
bool DeliverHotKey(unsigned modifiers, unsigned vk, bool repeat);

}  // namespace os
