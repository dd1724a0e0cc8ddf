// Where a Chromium page's context menu is shown. Headless Chromium shows no
// menu of its own, so the engine hands the items the client's context-menu
// handler left to the runner in force, which shows them at the pointer and
// says which one the user chose. The default shows nothing (no menu opens);
// the program installs one that opens its own menu window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/seam.h"
#include "os/window_system.h"

namespace cef_chromium {

struct ContextMenuItem {
  int commandId = 0;
  std::wstring label;
  friend bool operator==(const ContextMenuItem&, const ContextMenuItem&) = default;
};

class IContextMenuRunner {
 public:
  virtual ~IContextMenuRunner() = default;
  // Called on the engine's UI thread with at least one item; at is on the
  // screen, owner the browser's window. chosen may be called once, from any
  // thread, with the command of the item the user picked; a menu closed
  // without a choice never calls it.
  virtual void Run(os::WindowHandle owner, os::Point at, std::vector<ContextMenuItem> items,
                   std::function<void(int commandId)> chosen) = 0;
};

IContextMenuRunner& GetContextMenuRunner();
// Returns the runner it replaces (nullptr: the default); nullptr puts the
// default back.
IContextMenuRunner* InstallContextMenuRunner(IContextMenuRunner* runner);

}  // namespace cef_chromium
