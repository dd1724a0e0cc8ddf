// What the recording engine lets a test see and drive: the records of every
// browser and frame, and the events a page would cause. Each hook runs the
// client's handler on the engine's UI thread and returns once it ran; what
// the handler posts to the calling thread runs when that thread pumps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cef_testing {

bool IsInitialized();
CefSettings LastSettings();
// The browser process's command line after its application object saw it.
std::vector<std::pair<std::string, std::string>> BrowserProcessSwitches();

// Waits until the engine's UI and render threads have run everything queued
// so far, and what that queued in turn.
void Flush();

struct FrameRecord {
  std::int64_t id = 0;
  std::string name;
  bool main = false;
  std::vector<std::string> urls;     // loaded, in order (UTF-8)
  std::vector<std::string> scripts;  // run in the page, in order (UTF-8)
  int copies = 0;
  int pastes = 0;
};
struct BrowserRecord {
  int id = 0;
  os::WindowHandle window = nullptr;  // the browser's own window
  os::WindowHandle parent = nullptr;
  std::string createdUrl;
  bool closed = false;
  std::vector<FrameRecord> frames;  // the main frame first
};
// Every browser the engine created since it started, in order.
std::vector<BrowserRecord> Browsers();
CefRefPtr<CefBrowser> GetBrowser(int id);

struct ProcessMessageRecord {
  int browserId = 0;
  std::string name;
  std::vector<std::string> arguments;
  bool handled = false;  // the render-process handler's answer
};
// The messages that reached the render process, in order.
std::vector<ProcessMessageRecord> ProcessMessages();

// Called on the render thread for each script a frame runs, in order: where
// a test evaluates the scripts against a page of its own.
using ScriptRunner = std::function<void(CefRefPtr<CefFrame> frame, const std::string& script)>;
void SetScriptRunner(ScriptRunner runner);
// The script context of the frame's current document; empty before the
// render thread created it.
CefRefPtr<CefV8Context> GetContext(CefRefPtr<CefFrame> frame);

// A page event. Each returns after the handler ran.
CefRefPtr<CefFrame> AddChildFrame(CefRefPtr<CefBrowser> browser, const std::string& name, const std::string& url);
void FireLoadError(CefRefPtr<CefFrame> frame, cef_errorcode_t code, const std::string& text,
                   const std::string& failedUrl);
// The handler's answer: true cancelled the popup.
bool FirePopup(CefRefPtr<CefFrame> frame, const std::string& targetUrl,
               cef_window_open_disposition_t disposition = WOD_NEW_FOREGROUND_TAB, bool userGesture = true);
struct MenuItem {
  int id = 0;
  std::wstring label;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
// A right click: the menu the handler left (empty: no menu is shown).
std::vector<MenuItem> FireContextMenu(CefRefPtr<CefFrame> frame, int editStateFlags);
// A menu item chosen; the handler's answer.
bool FireContextMenuCommand(CefRefPtr<CefFrame> frame, int editStateFlags, int commandId);
struct DownloadOutcome {
  bool continued = false;
  std::wstring path;
  bool showDialog = false;
};
DownloadOutcome FireDownload(CefRefPtr<CefBrowser> browser, const std::string& url, const std::string& suggestedName);

}  // namespace cef_testing
