// The word-capture library is loaded by its full path in the program's
// folder, never along the library search path, where a same-named file in
// another folder would be run instead.
#include "translate/word_capture.h"

#include "os/dynamic_library.h"
#include "os/paths.h"

namespace {

// Every export the library must have, in the order they are resolved.
constexpr const char* kExports[] = {
    "SetNotifyWnd",          "UnSetNotifyWnd",
    "SetDelay",              "EnableCursorCapture",
    "EnableHotkeyCapture",   "EnableHighlightCapture",
    "GetString",             "GetString2",
    "FreeString",            "GetRectString",
    "GetRectStringPairs",    "GetPointStringPairs",
    "FreePairs",             "GetPairItem",
    "GetHighlightText",      "GetHighlightText2",
    "SetCaptureReadyCallback", "RemoveCaptureReadyCallback",
    "SetHighlightReadyCallback", "RemoveHighlightReadyCallback",
    "SetMouseMonitorCallback", "RemoveMouseMonitorCallback",
};

// The UI thread only, like the table.
os::DynamicLibrary& Module() {
  static os::DynamicLibrary* const module = new os::DynamicLibrary();  // outlives every caller
  return *module;
}

bool ResolveAll(const os::DynamicLibrary& module, WordCaptureFunctions& table) {
  for (const char* name : kExports) {
    if (module.Symbol(name) == nullptr) return false;
  }
  table.SetDelay = module.Get<decltype(table.SetDelay)>("SetDelay");
  table.EnableHighlightCapture = module.Get<decltype(table.EnableHighlightCapture)>("EnableHighlightCapture");
  table.GetHighlightText2 = module.Get<decltype(table.GetHighlightText2)>("GetHighlightText2");
  table.FreeString = module.Get<decltype(table.FreeString)>("FreeString");
  table.SetHighlightReadyCallback =
      module.Get<decltype(table.SetHighlightReadyCallback)>("SetHighlightReadyCallback");
  return true;
}

}  // namespace

WordCaptureFunctions& WordCaptureTable() {
  static WordCaptureFunctions table;
  return table;
}

bool LoadWordCapture() {
  os::DynamicLibrary& module = Module();
  WordCaptureFunctions& table = WordCaptureTable();
  // A start while loaded keeps the one module it holds: loading again would
  // take a second reference that the single release leaves behind.
  if (!module.IsOpen() && !module.Open(os::ProgramFolder() / kWordCaptureLibrary)) {
    table = WordCaptureFunctions{};
    return false;
  }
  table = WordCaptureFunctions{};
  if (ResolveAll(module, table)) return true;
  table = WordCaptureFunctions{};
  module.Close();
  return false;
}

bool UnloadWordCapture() {
  WordCaptureTable() = WordCaptureFunctions{};
  os::DynamicLibrary& module = Module();
  if (!module.IsOpen()) return false;
  module.Close();
  return true;
}
