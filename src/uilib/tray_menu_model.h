// The tray menu as a tray host shows it when it draws the menu itself (an
// exported menu): the entries of the product's own tray menu and what
// choosing one does. The menu lives in the program's shell, above this
// library, so the shell installs the model at start-up; by default the
// menu is empty.
//
// Threads: the tray backend calls from its own thread. Entries never waits
// on the UI thread, and Refresh and Click only hand their work to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "os/seam.h"

struct TrayMenuEntry {
  enum class Kind { Command, Toggle, Separator };
  Kind kind = Kind::Command;
  std::string label;  // UTF-8, in the UI language
  bool enabled = true;
  bool checked = false;  // toggles only

  bool operator==(const TrayMenuEntry&) const = default;
};

class ITrayMenuModel {
 public:
  virtual ~ITrayMenuModel() = default;
  // The entries, in order, as the tray menu opened now would show them (as
  // last read on the UI thread).
  virtual std::vector<TrayMenuEntry> Entries() = 0;
  // Asks for the entries to be read again on the UI thread; when they
  // differ, the tray area in force hears ITrayArea::MenuChanged.
  virtual void Refresh() = 0;
  // The user chose the entry at index of Entries(): does on the UI thread
  // what clicking that item in the tray menu does.
  virtual void Click(std::size_t index) = 0;
};

ITrayMenuModel& GetTrayMenuModel();
// Returns the model it replaces (nullptr: the empty default).
ITrayMenuModel* InstallTrayMenuModel(ITrayMenuModel* model);
