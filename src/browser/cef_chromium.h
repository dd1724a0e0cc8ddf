// The headless Chromium behind the engine stand-in: one browser process,
// started with the engine's first browser and driven over the DevTools
// pipe, with one page target per engine browser.
//
// The engine keeps its browsers, frames, windows and threads; a page only
// carries navigations and scripts to Chromium and reports what happened
// there. Reports arrive on the pipe's reader thread; the engine hands them
// to its own threads.
#pragma once

#include <json/json.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/cef.h"
#include "browser/devtools_pipe.h"

namespace cef_chromium {

// What a page reports; frame ids are Chromium's (the main frame's is the
// page target's id, and `main` says which).
class IPageEvents {
 public:
  virtual ~IPageEvents() = default;
  virtual void FrameAttached(const std::string& frameId, const std::string& parentId) = 0;
  virtual void FrameDetached(const std::string& frameId) = 0;
  virtual void FrameNavigated(const std::string& frameId, bool main, const std::string& name,
                              const std::string& url) = 0;
  // A document of an http(s) origin ("https://host:port") is requested.
  virtual void DocumentRequested(const std::string& frameId, bool main, const std::string& origin) = 0;
  virtual void LoadStarted(const std::string& frameId, bool main) = 0;
  virtual void LoadEnded(const std::string& frameId, bool main, int httpStatus) = 0;
  virtual void LoadFailed(const std::string& frameId, bool main, cef_errorcode_t code, const std::string& text,
                          const std::string& url) = 0;
  // A new document's default script context, the first one included.
  virtual void ContextCreated(const std::string& frameId, bool main) = 0;
  // window.open or a link to a new window; the page opened nothing.
  virtual void PopupRequested(const std::string& frameId, bool main, const std::string& url,
                              cef_window_open_disposition_t disposition, bool userGesture) = 0;
  // A page called one of the functions of the bound objects: the property
  // path from the global object and the arguments as text.
  virtual void BoundFunctionCalled(const std::vector<std::string>& path, const std::vector<std::string>& arguments) = 0;
  // A download begins; Chromium writes it to a folder of its own until the
  // page continues it to a path (or cancels it).
  virtual void DownloadStarted(const std::string& frameId, bool main, const std::string& guid,
                               const std::string& url, const std::string& suggestedName) = 0;
  // A frame of the page's screencast: a PNG, base64 as it came; the page
  // sends the next one once this one's ack id is acknowledged (AckFrame).
  virtual void ScreencastFrame(std::string pngBase64, int ackId) = 0;
  // The page target is gone (closed, or the browser ended).
  virtual void Gone() = 0;
};

class ChromiumProcess;

class Page : public std::enable_shared_from_this<Page> {
 public:
  Page(ChromiumProcess& process, std::shared_ptr<IPageEvents> events);

  // The script every document of the page runs before its own: the bound
  // objects of the first context, and the routing of popups. Navigations and
  // scripts asked for before it wait for it.
  void SetDocumentScript(const std::string& bindings);
  // An empty frame id is the main frame.
  void Navigate(const std::string& frameId, const std::string& url);
  void Evaluate(const std::string& frameId, const std::string& script);
  // The script's value (JSON-able), or null when it threw, the frame has no
  // document or the page went; on the reader thread.
  using Value = std::function<void(const Json::Value& value)>;
  void EvaluateForValue(const std::string& frameId, const std::string& script, Value done);
  // What a right click at the point (CSS pixels) of the main document is
  // on, as the context menu's edit-state flags (CM_EDITFLAG_*); on the
  // reader thread, 0 when the page could not say.
  void EditStateAt(int x, int y, std::function<void(int flags)> done);
  // The frame's selected text (that of its focused text field, where one
  // has the caret; none of a password field); on the reader thread.
  void SelectedText(const std::string& frameId, std::function<void(std::string text)> done);
  // Text typed at the caret of the focused element, as a paste puts it.
  void InsertText(const std::string& text);
  void Close();
  // Grants or refuses the microphone and the camera to an origin.
  void SetMediaAccess(const std::string& origin, bool audio, bool video);
  // A download goes to the path once complete, or stops.
  void ContinueDownload(const std::string& guid, const std::filesystem::path& path);
  void CancelDownload(const std::string& guid);
  bool OwnsFrame(const std::string& frameId);
  // The page renders at width x height CSS pixels (one device pixel each).
  void SetViewSize(int width, int height);
  // Frames of what the page shows come (ScreencastFrame) while on.
  void SetScreencast(bool on);
  void AckFrame(int ackId);
  // An input event of the protocol's Input domain ("Input.dispatchMouseEvent",
  // "Input.dispatchKeyEvent"), or the page's focus.
  void DispatchInput(const std::string& method, Json::Value params);
  void SetFocused(bool focused);

  // From the process, on the reader thread.
  void Attached(const std::string& targetId, const std::string& sessionId);
  // An event of one of the page's sessions: its own, or that of a frame in
  // another process.
  void Event(const std::string& method, const Json::Value& params, const std::string& sessionId);
  // A session ended: the page's own ends the page.
  void Detached(const std::string& sessionId);
  void Ended();
  std::string Session() {
    os::MutexLock lock(mutex_);
    return session_;
  }
  IPageEvents* events() const { return events_.get(); }
  bool IsMainFrame(const std::string& frameId) {
    os::MutexLock lock(mutex_);
    return frameId == target_;
  }

 private:
  void Run(std::function<void()> command);
  // The session that serves the frame (its own for a frame in another
  // process) and the frame's default context there (0 when none).
  std::pair<std::string, int> FrameSession(const std::string& frameId);
  void PrepareSession(const std::string& sessionId, bool child);
  // Asks Chromium for the view last set: the size and whether frames come
  // (restart: a running screencast is started again).
  void SendView(bool restart);

  ChromiumProcess& process_;
  std::shared_ptr<IPageEvents> events_;
  os::Mutex mutex_;
  std::string target_ GUARDED_BY(mutex_);
  std::string session_ GUARDED_BY(mutex_);
  bool ready_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
  std::vector<std::function<void()>> waiting_ GUARDED_BY(mutex_);
  std::string documentScript_ GUARDED_BY(mutex_);
  struct Context {
    std::string session;
    int id = 0;
  };
  std::map<std::string, Context> contexts_ GUARDED_BY(mutex_);             // frame -> default context
  std::map<std::string, std::string> frameSessions_ GUARDED_BY(mutex_);   // frame in another process -> session
  std::map<std::string, int> status_ GUARDED_BY(mutex_);         // frame -> document status
  std::map<std::string, std::pair<std::string, std::string>> documentRequests_ GUARDED_BY(mutex_);  // id -> frame, URL
  // The view last set; sent again with each new main document and when it
  // has loaded, since a document committed in another process may have
  // lost what was asked while it was being swapped in.
  int viewWidth_ GUARDED_BY(mutex_) = 0;  // 0: never set
  int viewHeight_ GUARDED_BY(mutex_) = 0;
  bool screencast_ GUARDED_BY(mutex_) = false;
};

struct LaunchOptions {
  std::filesystem::path program;
  std::vector<std::string> switches;  // "--name=value", in order
  std::filesystem::path userDataFolder;
  std::vector<std::pair<std::string, std::string>> environment;
};

class ChromiumProcess {
 public:
  ~ChromiumProcess();
  bool Launch(const LaunchOptions& options);
  // Opens a page target and attaches to it; events reach the page from then on.
  std::shared_ptr<Page> OpenPage(std::shared_ptr<IPageEvents> events);
  void Send(const std::string& method, Json::Value params, const std::string& sessionId = {},
            DevToolsPipe::Reply reply = {}) {
    pipe_.Send(method, std::move(params), sessionId, std::move(reply));
  }
  void Forget(const std::string& sessionId);
  // Events of a frame's session in another process go to the page too.
  void Register(const std::string& sessionId, std::shared_ptr<Page> page);
  void Stop();
  void ContinueDownload(const std::string& guid, const std::filesystem::path& path);
  void CancelDownload(const std::string& guid);

 private:
  struct Download {
    std::filesystem::path path;  // empty until continued
    bool complete = false;
  };
  void OnEvent(const std::string& method, const Json::Value& params, const std::string& sessionId);
  void OnBrowserEvent(const std::string& method, const Json::Value& params);
  void OnEnded();
  void Deliver(const std::string& guid, const std::filesystem::path& path);

  DevToolsPipe pipe_;
  std::atomic<bool> stopping_{false};
  os::Mutex mutex_;
  std::map<std::string, std::shared_ptr<Page>> pages_ GUARDED_BY(mutex_);  // by session
  std::filesystem::path downloads_;  // set once at launch
  std::map<std::string, Download> pendingDownloads_ GUARDED_BY(mutex_);  // by guid
};

// The script that gives a document the global object's properties as the
// render side bound them: strings as strings, objects as plain objects and
// functions as functions that report their calls through the binding.
std::string BindingsScript(CefRefPtr<CefV8Value> global);

// The origin of an http(s) address ("https://host:port"); empty for others.
std::string OriginOf(const std::string& url);

// The error code of a DevTools error text ("net::ERR_ABORTED").
cef_errorcode_t ErrorCode(const std::string& errorText);

}  // namespace cef_chromium
