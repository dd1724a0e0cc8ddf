// The recording engine: a UI thread and a render thread of its own, each
// with a message queue of the window system, the browsers it created and
// what their frames loaded and ran.
//
// Client callbacks run on the engine's UI thread, render-process handlers on
// the render thread. A navigation runs OnLoadStart on the UI thread, then a
// fresh script context on the render thread (the old one released), then
// OnLoadEnd with status 200 on the UI thread.
//
// With Chromium chosen, each browser also drives a Chromium page: loads and
// scripts go there, and the page's loads, load errors, contexts, popups and
// calls of bound functions come back as the same callbacks on the same
// threads. The bindings the render handler gives the page's first (blank)
// context become the script every later document runs first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "browser/cef.h"
#include "browser/cef_chromium.h"
#include "browser/context_menu_runner.h"
#include "browser/page_view.h"
#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/thread_annotations.h"
#include "os/window_display.h"
#include "os/window_system.h"

namespace {

using cef_testing::BrowserRecord;
using cef_testing::FrameRecord;
using cef_testing::ProcessMessageRecord;

class RecordingBrowser;

// A thread whose loop is the window system's: tasks arrive as thread tasks,
// and the windows it creates (the browsers' own) are served by it.
class EngineThread {
 public:
  void Start() {
    std::promise<std::thread::id> ready;
    std::future<std::thread::id> started = ready.get_future();
    thread_ = std::thread([&ready] {
      os::EnsureThreadQueue();
      ready.set_value(std::this_thread::get_id());
      os::RunMessageLoop();
    });
    id_ = started.get();
  }
  void Stop() {
    os::PostThreadTask(id_, [] { os::PostQuitMessage(0); });
    thread_.join();
    id_ = {};
  }
  std::thread::id Id() const { return id_; }

 private:
  std::thread thread_;
  std::thread::id id_;
};

struct Engine {
  // Start and stop are one at a time; the threads' ids are read under mutex.
  std::mutex lifecycle;
  EngineThread ui;
  EngineThread render;

  os::Mutex mutex;
  bool running GUARDED_BY(mutex) = false;
  std::thread::id uiId GUARDED_BY(mutex);
  std::thread::id renderId GUARDED_BY(mutex);
  CefSettings settings GUARDED_BY(mutex);
  CefRefPtr<CefApp> browserApp GUARDED_BY(mutex);
  CefRefPtr<CefApp> renderApp GUARDED_BY(mutex);
  std::vector<std::pair<std::string, std::string>> browserSwitches GUARDED_BY(mutex);
  std::vector<CefRefPtr<RecordingBrowser>> browsers GUARDED_BY(mutex);
  std::vector<ProcessMessageRecord> messages GUARDED_BY(mutex);
  std::map<std::int64_t, CefRefPtr<CefV8Context>> contexts GUARDED_BY(mutex);  // by frame
  cef_testing::ScriptRunner scriptRunner GUARDED_BY(mutex);
  std::optional<CefChromiumOptions> chromiumChoice GUARDED_BY(mutex);
  // The Chromium of this run, started with the first browser; made and
  // ended on the engine's UI thread or after it stopped.
  std::optional<CefChromiumOptions> chromiumOptions GUARDED_BY(mutex);
  std::unique_ptr<cef_chromium::ChromiumProcess> chromium GUARDED_BY(mutex);
  bool chromiumFailed GUARDED_BY(mutex) = false;
  // The origins whose media access was asked for, in this Chromium's run.
  std::set<std::string> mediaOrigins GUARDED_BY(mutex);
  std::filesystem::path chromiumTempFolder GUARDED_BY(mutex);
  int nextBrowserId GUARDED_BY(mutex) = 1;
  std::int64_t nextFrameId GUARDED_BY(mutex) = 1;
  std::atomic<std::uint64_t> posted{0};
};

Engine& E() {
  static Engine* engine = new Engine();  // outlives every thread that may post to it
  return *engine;
}

bool PostEngineTask(CefThreadId thread, std::function<void()> task) {
  std::thread::id target;
  {
    os::MutexLock lock(E().mutex);
    if (!E().running) return false;
    target = thread == TID_UI ? E().uiId : E().renderId;
  }
  E().posted.fetch_add(1);
  return os::PostThreadTask(target, std::move(task));
}

// Runs task on the engine thread and waits for it. The engine never sends to
// another thread, so the caller's own messages wait: what the engine posts
// to the program's UI thread runs when that thread next pumps. False when
// the engine is not running.
bool RunOnEngineAndWait(CefThreadId thread, std::function<void()> task) {
  if (CefCurrentlyOn(thread)) {
    task();
    return true;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  if (!PostEngineTask(thread, [&task, &done] {
        task();
        done.set_value();
      })) {
    return false;
  }
  finished.wait();
  return true;
}

CefRefPtr<CefRenderProcessHandler> RenderHandler() {
  CefRefPtr<CefApp> app;
  {
    os::MutexLock lock(E().mutex);
    app = E().renderApp;
  }
  return app ? app->GetRenderProcessHandler() : nullptr;
}

class RecordingFrame final : public CefFrame {
 public:
  RecordingFrame(RecordingBrowser* browser, std::int64_t id, std::string name, bool main)
      : browser_(browser), id_(id), name_(std::move(name)), main_(main) {
    record_.id = id;
    record_.name = name_;
    record_.main = main;
  }

  bool IsMain() const override { return main_; }
  CefString GetName() const override {
    os::MutexLock lock(E().mutex);
    return CefString(name_);
  }
  CefString GetURL() const override {
    os::MutexLock lock(E().mutex);
    return CefString(url_);
  }
  std::int64_t GetIdentifier() const override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() const override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;
  void Copy() override;
  void Paste() override;
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

  // On the engine's UI thread.
  void Navigate(const std::string& url);
  FrameRecord Record() const REQUIRES(E().mutex) { return record_; }
  RecordingBrowser* Owner() const { return browser_; }
  // Chromium's frame: its id (empty for the main frame), then what it shows.
  void SetRemoteId(const std::string& id) {
    os::MutexLock lock(E().mutex);
    remoteId_ = id;
  }
  std::string RemoteIdLocked() const REQUIRES(E().mutex) { return remoteId_; }
  void Navigated(const std::string& name, const std::string& url) {
    os::MutexLock lock(E().mutex);
    if (!main_) name_ = name;
    url_ = url;
  }

 private:
  void RunScript(const std::string& script);

  RecordingBrowser* browser_;  // kept by the engine until it stops
  const std::int64_t id_;
  std::string name_ GUARDED_BY(E().mutex);
  const bool main_;
  std::string url_ GUARDED_BY(E().mutex);
  std::string remoteId_ GUARDED_BY(E().mutex);
  FrameRecord record_ GUARDED_BY(E().mutex);
  IMPLEMENT_REFCOUNTING(RecordingFrame);
};

class RecordingBrowser final : public CefBrowser, public CefBrowserHost {
 public:
  RecordingBrowser(int id, CefRefPtr<CefClient> client, os::WindowHandle parent, std::string url)
      : id_(id), parent_(parent), createdUrl_(std::move(url)), client_(std::move(client)) {}

  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() const override { return id_; }
  CefRefPtr<CefFrame> GetMainFrame() override {
    os::MutexLock lock(E().mutex);
    return frames_.empty() ? nullptr : frames_.front();
  }
  bool IsSame(CefRefPtr<CefBrowser> other) const override { return other && other->GetIdentifier() == id_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  os::WindowHandle GetWindowHandle() override {
    os::MutexLock lock(E().mutex);
    return window_;
  }

  CefRefPtr<CefClient> Client() {
    os::MutexLock lock(E().mutex);
    return client_;
  }
  CefRefPtr<RecordingFrame> AddFrame(const std::string& name, bool main) {
    os::MutexLock lock(E().mutex);
    CefRefPtr<RecordingFrame> frame = new RecordingFrame(this, E().nextFrameId++, name, main);
    frames_.push_back(frame);
    return frame;
  }
  void SetWindow(os::WindowHandle window) {
    os::MutexLock lock(E().mutex);
    window_ = window;
  }
  void SetPage(std::shared_ptr<cef_chromium::Page> page) {
    os::MutexLock lock(E().mutex);
    page_ = std::move(page);
  }
  std::shared_ptr<cef_chromium::Page> Page() {
    os::MutexLock lock(E().mutex);
    return page_;
  }
  void SetView(std::shared_ptr<cef_chromium::PageView> view) {
    os::MutexLock lock(E().mutex);
    view_ = std::move(view);
  }
  std::shared_ptr<cef_chromium::PageView> View() {
    os::MutexLock lock(E().mutex);
    return view_;
  }
  // The frame Chromium names; the main frame for main.
  CefRefPtr<RecordingFrame> FrameByRemote(const std::string& remoteId, bool main) {
    os::MutexLock lock(E().mutex);
    if (main) return frames_.empty() ? nullptr : frames_.front();
    for (const auto& frame : frames_) {
      if (!frame->IsMain() && frame->RemoteIdLocked() == remoteId) return frame;
    }
    return nullptr;
  }
  // A child frame Chromium took away; the engine lets go of it.
  CefRefPtr<RecordingFrame> RemoveChildFrame(const std::string& remoteId) {
    os::MutexLock lock(E().mutex);
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      if (!(*it)->IsMain() && (*it)->RemoteIdLocked() == remoteId) {
        CefRefPtr<RecordingFrame> frame = *it;
        frames_.erase(it);
        return frame;
      }
    }
    return nullptr;
  }
  // The context whose global object holds the bound functions the page
  // calls (render thread only).
  CefRefPtr<CefV8Context> bindings;
  // The browser's window went: the client hears of the close once, then the
  // engine lets go of it.
  void OnWindowDestroyed();
  // A right click released at lParam's point of the window: the page says
  // what is under it, then the handler's menu opens there.
  void ContextMenuAt(os::WindowHandle window, os::Lparam lParam);
  BrowserRecord Record() const REQUIRES(E().mutex) {
    BrowserRecord record{id_, window_, parent_, createdUrl_, closed_, {}};
    for (const auto& frame : frames_) record.frames.push_back(frame->Record());
    return record;
  }
  std::vector<CefRefPtr<RecordingFrame>> Frames() const REQUIRES(E().mutex) { return frames_; }
  bool Closed() const REQUIRES(E().mutex) { return closed_; }
  os::WindowHandle WindowLocked() const REQUIRES(E().mutex) { return window_; }

 private:
  const int id_;
  const os::WindowHandle parent_;
  const std::string createdUrl_;
  os::WindowHandle window_ GUARDED_BY(E().mutex) = nullptr;
  std::shared_ptr<cef_chromium::Page> page_ GUARDED_BY(E().mutex);
  std::shared_ptr<cef_chromium::PageView> view_ GUARDED_BY(E().mutex);
  CefRefPtr<CefClient> client_ GUARDED_BY(E().mutex);
  std::vector<CefRefPtr<RecordingFrame>> frames_ GUARDED_BY(E().mutex);
  bool closed_ GUARDED_BY(E().mutex) = false;
  IMPLEMENT_REFCOUNTING(RecordingBrowser);
};

CefRefPtr<CefBrowser> RecordingFrame::GetBrowser() const { return browser_; }

// A new document's script context for the frame, on the render thread: the
// frame's previous one is released, then the handler hears of the new one.
CefRefPtr<CefV8Context> EnterNewContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  CefRefPtr<CefV8Context> previous;
  CefRefPtr<CefV8Context> context = new CefV8Context(browser, frame);
  {
    os::MutexLock lock(E().mutex);
    previous = E().contexts[frame->GetIdentifier()];
    E().contexts[frame->GetIdentifier()] = context;
  }
  if (handler && previous) handler->OnContextReleased(browser, frame, previous);
  if (handler) handler->OnContextCreated(browser, frame, context);
  return context;
}

void RecordingFrame::LoadURL(const CefString& url) {
  CefRefPtr<RecordingFrame> self(this);
  PostEngineTask(TID_UI, [self, url = url.ToString()] { self->Navigate(url); });
}

void RecordingFrame::Navigate(const std::string& url) {
  std::string remoteId;
  {
    os::MutexLock lock(E().mutex);
    record_.urls.push_back(url);
    remoteId = remoteId_;
  }
  if (std::shared_ptr<cef_chromium::Page> page = browser_->Page()) {
    // Chromium reports the load; the frame's address changes when it commits.
    if (main_ || !remoteId.empty()) page->Navigate(remoteId, url);
    return;
  }
  {
    os::MutexLock lock(E().mutex);
    url_ = url;
  }
  CefRefPtr<CefBrowser> browser(browser_);
  CefRefPtr<CefFrame> frame(this);
  CefRefPtr<CefClient> client = browser_->Client();
  CefRefPtr<CefLoadHandler> load = client ? client->GetLoadHandler() : nullptr;
  if (load) {
    load->OnLoadingStateChange(browser, true, false, false);
    load->OnLoadStart(browser, frame, TT_EXPLICIT);
  }
  PostEngineTask(TID_RENDERER, [browser, frame, load] {
    EnterNewContext(browser, frame);
    PostEngineTask(TID_UI, [browser, frame, load] {
      if (!load) return;
      load->OnLoadEnd(browser, frame, 200);
      load->OnLoadingStateChange(browser, false, false, false);
    });
  });
}

void RecordingFrame::ExecuteJavaScript(const CefString& code, const CefString&, int) {
  if (CefCurrentlyOn(TID_RENDERER)) {
    RunScript(code.ToString());
    return;
  }
  CefRefPtr<RecordingFrame> self(this);
  PostEngineTask(TID_RENDERER, [self, script = code.ToString()] { self->RunScript(script); });
}

// Chromium's own clipboard is not the desktop's: the selection goes to the
// program's clipboard, and a paste types the program's clipboard text.
void RecordingFrame::Copy() {
  std::string remoteId;
  {
    os::MutexLock lock(E().mutex);
    ++record_.copies;
    remoteId = remoteId_;
  }
  std::shared_ptr<cef_chromium::Page> page = browser_->Page();
  if (!page || (!main_ && remoteId.empty())) return;
  page->SelectedText(remoteId, [](std::string text) {
    if (text.empty()) return;  // nothing selected: the clipboard keeps what it has
    PostEngineTask(TID_UI, [text = std::move(text)] { os::SetClipboardText(os::DecodeUtf8(text)); });
  });
}

void RecordingFrame::Paste() {
  {
    os::MutexLock lock(E().mutex);
    ++record_.pastes;
  }
  std::shared_ptr<cef_chromium::Page> page = browser_->Page();
  if (!page) return;
  const std::optional<std::wstring> text = os::GetClipboardText();
  // The text goes to the focused element, in whichever frame holds it.
  if (text && !text->empty()) page->InsertText(os::EncodeUtf8(*text));
}

void RecordingFrame::RunScript(const std::string& script) {
  cef_testing::ScriptRunner runner;
  std::string remoteId;
  {
    os::MutexLock lock(E().mutex);
    record_.scripts.push_back(script);
    runner = E().scriptRunner;
    remoteId = remoteId_;
  }
  if (std::shared_ptr<cef_chromium::Page> page = browser_->Page()) {
    if (main_ || !remoteId.empty()) page->Evaluate(remoteId, script);
    return;
  }
  if (runner) runner(this, script);
}

void RecordingFrame::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  if (target != PID_RENDERER || !message) return;
  CefRefPtr<CefBrowser> browser(browser_);
  CefRefPtr<CefFrame> frame(this);
  PostEngineTask(TID_RENDERER, [browser, frame, message] {
    CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
    const bool handled = handler && handler->OnProcessMessageReceived(browser, frame, PID_BROWSER, message);
    ProcessMessageRecord record{browser->GetIdentifier(), message->GetName().ToString(), {}, handled};
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    for (std::size_t i = 0; i < arguments->GetSize(); ++i) record.arguments.push_back(arguments->GetString(i).ToString());
    os::MutexLock lock(E().mutex);
    E().messages.push_back(std::move(record));
  });
}

void RecordingBrowser::OnWindowDestroyed() {
  CefRefPtr<CefClient> client;
  std::vector<CefRefPtr<RecordingFrame>> frames;
  {
    os::MutexLock lock(E().mutex);
    if (closed_) return;
    closed_ = true;
    client = std::move(client_);  // the client holds the browser: the cycle ends here
    client_ = nullptr;
    window_ = nullptr;
    frames = frames_;
  }
  CefRefPtr<RecordingBrowser> self(this);
  std::shared_ptr<cef_chromium::Page> page;
  std::shared_ptr<cef_chromium::PageView> view;
  {
    os::MutexLock lock(E().mutex);
    page = std::move(page_);
    page_ = nullptr;
    view = std::move(view_);
    view_ = nullptr;
  }
  if (view) view->Stop();  // no frame of its reaches the window after this
  if (page) page->Close();
  if (CefRefPtr<CefLifeSpanHandler> lifeSpan = client ? client->GetLifeSpanHandler() : nullptr) {
    lifeSpan->DoClose(self);
    lifeSpan->OnBeforeClose(self);
  }
  PostEngineTask(TID_RENDERER, [self, frames] {
    self->bindings = nullptr;  // its context holds the browser
    CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
    for (const auto& frame : frames) {
      CefRefPtr<CefV8Context> context;
      {
        os::MutexLock lock(E().mutex);
        auto found = E().contexts.find(frame->GetIdentifier());
        if (found == E().contexts.end()) continue;
        context = found->second;
        E().contexts.erase(found);
      }
      if (handler) handler->OnContextReleased(self, frame, context);
    }
  });
}

void CreateOnUi(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url);

// Asks the life-span handler about a popup of frame with the defaults every
// popup starts from; true when it cancels. An allowed popup opens with
// windowInfo and popupClient as the handler left them.
bool PopupCancelled(CefLifeSpanHandler& lifeSpan, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                    const std::string& url, cef_window_open_disposition_t disposition, bool userGesture,
                    CefWindowInfo& windowInfo, CefRefPtr<CefClient>& popupClient) {
  CefPopupFeatures features;
  CefBrowserSettings settings;
  CefRefPtr<CefDictionaryValue> extra;
  bool noJavascriptAccess = false;
  return lifeSpan.OnBeforePopup(browser, frame, CefString(url), CefString(), disposition, userGesture, features,
                                windowInfo, popupClient, settings, extra, &noJavascriptAccess);
}

// A media-access answer for one origin, carried to Chromium.
class MediaAccessCallback final : public CefMediaAccessCallback {
 public:
  MediaAccessCallback(std::shared_ptr<cef_chromium::Page> page, std::string origin)
      : page_(std::move(page)), origin_(std::move(origin)) {}
  void Continue(std::uint32_t allowed) override {
    page_->SetMediaAccess(origin_, (allowed & CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE) != 0,
                          (allowed & CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE) != 0);
  }
  void Cancel() override {}

 private:
  std::shared_ptr<cef_chromium::Page> page_;
  const std::string origin_;
  IMPLEMENT_REFCOUNTING(MediaAccessCallback);
};

// Where the download handler wants a download (the engine's own dialog is
// never shown: a request for it is a path like any other).
class ChromiumDownloadCallback final : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& downloadPath, bool) override { path = downloadPath.ToString(); }
  std::filesystem::path path;
  IMPLEMENT_REFCOUNTING(ChromiumDownloadCallback);
};

// One browser's Chromium page reporting, from the pipe's reader thread: the
// frame records change at once (under the engine's lock), callbacks go to
// the engine's threads. The engine keeps the browser until it stops, and
// Chromium stops first.
class ChromiumPageEvents final : public cef_chromium::IPageEvents {
 public:
  explicit ChromiumPageEvents(RecordingBrowser* browser) : browser_(browser) {}

  void FrameAttached(const std::string& frameId, const std::string&) override { ChildFrame(frameId); }
  void FrameDetached(const std::string& frameId) override {
    CefRefPtr<RecordingFrame> frame = browser_->RemoveChildFrame(frameId);
    if (!frame) return;
    CefRefPtr<RecordingBrowser> browser(browser_);
    PostEngineTask(TID_RENDERER, [browser, frame] {
      CefRefPtr<CefV8Context> context;
      {
        os::MutexLock lock(E().mutex);
        auto found = E().contexts.find(frame->GetIdentifier());
        if (found == E().contexts.end()) return;
        context = found->second;
        E().contexts.erase(found);
      }
      if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler()) {
        handler->OnContextReleased(browser, frame, context);
      }
    });
  }
  void FrameNavigated(const std::string& frameId, bool main, const std::string& name,
                      const std::string& url) override {
    if (CefRefPtr<RecordingFrame> frame = main ? browser_->FrameByRemote({}, true) : ChildFrame(frameId)) {
      frame->Navigated(name, url);
    }
  }
  void DocumentRequested(const std::string& frameId, bool main, const std::string& origin) override {
    {
      os::MutexLock lock(E().mutex);
      if (!E().mediaOrigins.insert(origin).second) return;  // asked already
    }
    CefRefPtr<RecordingBrowser> browser(browser_);
    CefRefPtr<RecordingFrame> frame = main ? browser_->FrameByRemote({}, true) : ChildFrame(frameId);
    std::shared_ptr<cef_chromium::Page> page = browser_->Page();
    if (!frame || !page) return;
    PostEngineTask(TID_UI, [browser, frame, page, origin] {
      CefRefPtr<CefClient> client = browser->Client();
      CefRefPtr<CefPermissionHandler> permissions = client ? client->GetPermissionHandler() : nullptr;
      CefRefPtr<MediaAccessCallback> callback = new MediaAccessCallback(page, origin);
      // Unanswered, the origin keeps the refusal every page starts with.
      if (permissions) {
        permissions->OnRequestMediaAccessPermission(
            browser, frame, CefString(origin),
            CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE, callback);
      }
    });
  }
  void LoadStarted(const std::string& frameId, bool main) override {
    OnUi(frameId, main, [main](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefLoadHandler& load) {
      if (main) load.OnLoadingStateChange(browser, true, false, false);
      load.OnLoadStart(browser, frame, TT_EXPLICIT);
    });
  }
  void LoadEnded(const std::string& frameId, bool main, int httpStatus) override {
    OnUi(frameId, main,
         [main, httpStatus](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefLoadHandler& load) {
           load.OnLoadEnd(browser, frame, httpStatus);
           if (main) load.OnLoadingStateChange(browser, false, false, false);
         });
  }
  void LoadFailed(const std::string& frameId, bool main, cef_errorcode_t code, const std::string& text,
                  const std::string& url) override {
    OnUi(frameId, main, [code, text, url](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefLoadHandler& load) {
      load.OnLoadError(browser, frame, code, CefString(text), CefString(url));
    });
  }
  void ContextCreated(const std::string& frameId, bool main) override {
    CefRefPtr<RecordingBrowser> browser(browser_);
    CefRefPtr<RecordingFrame> frame = main ? browser_->FrameByRemote({}, true) : ChildFrame(frameId);
    if (!frame) return;
    PostEngineTask(TID_RENDERER, [browser, frame] {
      CefRefPtr<CefV8Context> context = EnterNewContext(browser, frame);
      if (browser->bindings || !frame->IsMain()) return;
      std::shared_ptr<cef_chromium::Page> page = browser->Page();
      if (!page) return;  // closed meanwhile
      // The first context is the blank document the page starts with.
      browser->bindings = context;
      page->SetDocumentScript(cef_chromium::BindingsScript(context->GetGlobal()));
    });
  }
  void PopupRequested(const std::string& frameId, bool main, const std::string& url,
                      cef_window_open_disposition_t disposition, bool userGesture) override {
    CefRefPtr<RecordingBrowser> browser(browser_);
    CefRefPtr<RecordingFrame> frame = browser_->FrameByRemote(frameId, main);
    if (!frame) return;
    PostEngineTask(TID_UI, [browser, frame, url, disposition, userGesture] {
      CefRefPtr<CefClient> client = browser->Client();
      CefRefPtr<CefLifeSpanHandler> lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
      if (!lifeSpan) return;
      CefWindowInfo windowInfo;
      CefRefPtr<CefClient> popupClient = client;
      if (PopupCancelled(*lifeSpan, browser, frame, url, disposition, userGesture, windowInfo, popupClient)) return;
      if (popupClient) CreateOnUi(windowInfo, popupClient, url);
    });
  }
  void BoundFunctionCalled(const std::vector<std::string>& path, const std::vector<std::string>& arguments) override {
    CefRefPtr<RecordingBrowser> browser(browser_);
    PostEngineTask(TID_RENDERER, [browser, path, arguments] {
      if (!browser->bindings || path.empty()) return;
      CefRefPtr<CefV8Value> object = browser->bindings->GetGlobal();
      for (std::size_t i = 0; object && i + 1 < path.size(); ++i) object = object->GetValue(CefString(path[i]));
      CefRefPtr<CefV8Value> function = object ? object->GetValue(CefString(path.back())) : nullptr;
      if (!function || !function->IsFunction()) return;
      CefV8ValueList values;
      for (const std::string& argument : arguments) values.push_back(CefV8Value::CreateString(CefString(argument)));
      // The page already had its answer (nothing): the result stays here.
      function->ExecuteFunction(object, values);
    });
  }
  void DownloadStarted(const std::string& /*frameId*/, bool /*main*/, const std::string& guid,
                       const std::string& url, const std::string& suggestedName) override {
    CefRefPtr<RecordingBrowser> browser(browser_);
    std::shared_ptr<cef_chromium::Page> page = browser_->Page();
    if (!page) return;
    PostEngineTask(TID_UI, [browser, page, guid, url, suggestedName] {
      CefRefPtr<CefClient> client = browser->Client();
      CefRefPtr<CefDownloadHandler> download = client ? client->GetDownloadHandler() : nullptr;
      CefRefPtr<ChromiumDownloadCallback> callback = new ChromiumDownloadCallback();
      if (download) {
        download->OnBeforeDownload(browser, new CefDownloadItem(CefString(url), CefString(suggestedName)),
                                   CefString(suggestedName), callback);
      }
      // A callback not continued while the handler ran cancels the download.
      if (callback->path.empty()) {
        page->CancelDownload(guid);
      } else {
        page->ContinueDownload(guid, callback->path);
      }
    });
  }
  void ScreencastFrame(std::string pngBase64, int ackId) override {
    if (std::shared_ptr<cef_chromium::PageView> view = browser_->View()) view->Frame(std::move(pngBase64), ackId);
  }
  void Gone() override {}

 private:
  CefRefPtr<RecordingFrame> ChildFrame(const std::string& frameId) {
    if (CefRefPtr<RecordingFrame> known = browser_->FrameByRemote(frameId, false)) return known;
    CefRefPtr<RecordingFrame> frame = browser_->AddFrame("", false);
    frame->SetRemoteId(frameId);
    return frame;
  }
  template <typename Call>
  void OnUi(const std::string& frameId, bool main, Call call) {
    CefRefPtr<RecordingBrowser> browser(browser_);
    CefRefPtr<RecordingFrame> frame = main ? browser_->FrameByRemote({}, true) : ChildFrame(frameId);
    if (!frame) return;
    PostEngineTask(TID_UI, [browser, frame, call] {
      CefRefPtr<CefClient> client = browser->Client();
      if (CefRefPtr<CefLoadHandler> load = client ? client->GetLoadHandler() : nullptr) call(browser, frame, *load);
    });
  }

  RecordingBrowser* browser_;
};

std::string SwitchText(const std::pair<std::string, std::string>& entry) {
  return "--" + entry.first + (entry.second.empty() ? "" : "=" + entry.second);
}

// The Chromium page for a new browser when Chromium is chosen, starting
// Chromium with the first browser (on the engine's UI thread); nullptr when
// the recording engine runs, or Chromium could not start.
std::shared_ptr<cef_chromium::Page> OpenChromiumPage(RecordingBrowser* browser) {
  cef_chromium::ChromiumProcess* process = nullptr;
  cef_chromium::LaunchOptions launch;
  {
    os::MutexLock lock(E().mutex);
    if (!E().chromiumOptions || E().chromiumFailed) return nullptr;
    process = E().chromium.get();
    if (process == nullptr) {
      launch.program = E().chromiumOptions->program;
      for (const auto& entry : E().browserSwitches) launch.switches.push_back(SwitchText(entry));
      launch.switches.insert(launch.switches.end(), E().chromiumOptions->extraSwitches.begin(),
                             E().chromiumOptions->extraSwitches.end());
      launch.environment = E().chromiumOptions->environment;
      launch.userDataFolder = E().settings.cache_path;
    }
  }
  if (process == nullptr) {
    std::filesystem::path temporary;
    if (launch.userDataFolder.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "talvex-chromium-XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) temporary = pattern;
      launch.userDataFolder = temporary;
    }
    auto started = std::make_unique<cef_chromium::ChromiumProcess>();
    const bool ok = !launch.userDataFolder.empty() && started->Launch(launch);
    if (!ok) std::fprintf(stderr, "talvex: %s could not be started\n", launch.program.c_str());
    os::MutexLock lock(E().mutex);
    E().chromiumTempFolder = temporary;
    if (!ok) {
      E().chromiumFailed = true;
      return nullptr;
    }
    E().chromium = std::move(started);
    process = E().chromium.get();
  }
  return process->OpenPage(std::make_shared<ChromiumPageEvents>(browser));
}

void CreateOnUi(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url) {
  int id = 0;
  {
    os::MutexLock lock(E().mutex);
    id = E().nextBrowserId++;
  }
  CefRefPtr<RecordingBrowser> browser = new RecordingBrowser(id, client, info.parent_window, url);
  os::WindowCreateParams params;
  params.className = L"CefBrowserWindow";
  params.title = info.window_name.ToWString();
  params.style = info.style;
  params.exStyle = info.ex_style;
  params.parent = info.parent_window;
  params.x = info.x;
  params.y = info.y;
  params.width = info.width;
  params.height = info.height;
  RecordingBrowser* raw = browser.get();
  params.proc = [raw](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
    if (message == os::WM_DESTROY) raw->OnWindowDestroyed();
    if (std::shared_ptr<cef_chromium::PageView> view = raw->View()) {
      if (message == os::WM_SIZE) {
        const os::Rect client = os::GetClientRect(window);
        view->Sized(static_cast<int>(client.Width()), static_cast<int>(client.Height()));
      } else if (view->HandleMessage(message, wParam, lParam)) {
        if (message == os::WM_RBUTTONUP) raw->ContextMenuAt(window, lParam);
        return os::Lresult{0};
      }
    }
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  // Entered before the window exists, so the engine keeps the browser the
  // procedure points to for as long as the window can call it.
  {
    os::MutexLock lock(E().mutex);
    E().browsers.push_back(browser);
  }
  const os::WindowHandle window = os::CreateWindowW(params);
  if (window == nullptr) {
    // The parent went before the engine came to it: no browser, no callbacks.
    os::MutexLock lock(E().mutex);
    E().browsers.pop_back();
    return;
  }
  browser->SetWindow(window);
  CefRefPtr<RecordingFrame> main = browser->AddFrame("", true);
  browser->SetPage(OpenChromiumPage(browser.get()));
  if (std::shared_ptr<cef_chromium::Page> page = browser->Page()) {
    // The page renders at the window's size, and its frames come while the
    // display shows the window.
    auto view = std::make_shared<cef_chromium::PageView>(page, window);
    browser->SetView(view);
    const os::Rect client = os::GetClientRect(window);
    view->Sized(static_cast<int>(client.Width()), static_cast<int>(client.Height()));
    std::weak_ptr<cef_chromium::PageView> watched = view;
    os::GetWindowDisplay().WatchShown(window, [watched](bool shown) {
      PostEngineTask(TID_UI, [watched, shown] {
        if (std::shared_ptr<cef_chromium::PageView> view = watched.lock()) view->Shown(shown);
      });
    });
  }
  if (CefRefPtr<CefLifeSpanHandler> lifeSpan = client->GetLifeSpanHandler()) lifeSpan->OnAfterCreated(browser);
  if (!url.empty()) main->Navigate(url);
}

CefRefPtr<RecordingBrowser> FindBrowser(int id) {
  os::MutexLock lock(E().mutex);
  for (const auto& browser : E().browsers) {
    if (browser->GetIdentifier() == id) return browser;
  }
  return nullptr;
}

class RecordingDownloadCallback final : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& path, bool showDialog) override {
    outcome.continued = true;
    outcome.path = path.ToWString();
    outcome.showDialog = showDialog;
  }
  cef_testing::DownloadOutcome outcome;
  IMPLEMENT_REFCOUNTING(RecordingDownloadCallback);
};

// The engine's own items, which a handler may clear.
void AddDefaultMenuItems(CefMenuModel& model) {
  model.AddItem(100, L"Back");
  model.AddItem(101, L"Forward");
  model.AddItem(102, L"Reload");
}

// The menu of a right click: the engine's own items, then what the client's
// handler made of them (an empty model shows no menu).
CefRefPtr<CefMenuModel> ContextMenuOf(CefRefPtr<CefClient> client, CefRefPtr<CefFrame> frame, int editStateFlags) {
  CefRefPtr<CefMenuModel> model = new CefMenuModel();
  AddDefaultMenuItems(*model);
  if (CefRefPtr<CefContextMenuHandler> menu = client ? client->GetContextMenuHandler() : nullptr) {
    menu->OnBeforeContextMenu(frame->GetBrowser(), frame, new CefContextMenuParams(editStateFlags), model);
  }
  return model;
}

bool RunContextMenuCommand(CefRefPtr<CefClient> client, CefRefPtr<CefFrame> frame, int editStateFlags,
                           int commandId) {
  CefRefPtr<CefContextMenuHandler> menu = client ? client->GetContextMenuHandler() : nullptr;
  return menu && menu->OnContextMenuCommand(frame->GetBrowser(), frame, new CefContextMenuParams(editStateFlags),
                                            commandId, 0);
}

// A right click on a Chromium page (engine UI thread): the handler's menu
// for what the page says is under the point, shown by the runner in force;
// the choice runs on the engine UI thread, as the handler expects.
void OpenContextMenu(CefRefPtr<RecordingBrowser> browser, os::Point at, int editStateFlags) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  CefRefPtr<CefClient> client = browser->Client();
  const os::WindowHandle window = browser->GetWindowHandle();
  if (!frame || !client || window == nullptr) return;  // closed meanwhile
  CefRefPtr<CefMenuModel> model = ContextMenuOf(client, frame, editStateFlags);
  std::vector<cef_chromium::ContextMenuItem> items;
  for (std::size_t i = 0; i < model->GetCount(); ++i) {
    items.push_back({model->GetCommandIdAt(i), model->GetLabelAt(i).ToWString()});
  }
  if (items.empty()) return;
  cef_chromium::GetContextMenuRunner().Run(
      window, at, std::move(items), [browser, frame, editStateFlags](int commandId) {
        PostEngineTask(TID_UI, [browser, frame, editStateFlags, commandId] {
          if (CefRefPtr<CefClient> client = browser->Client()) {
            RunContextMenuCommand(client, frame, editStateFlags, commandId);
          }
        });
      });
}

void RecordingBrowser::ContextMenuAt(os::WindowHandle window, os::Lparam lParam) {
  std::shared_ptr<cef_chromium::Page> page = Page();
  if (!page) return;
  const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  const os::Point at = os::ClientToScreen(window, os::Point{x, y});
  CefRefPtr<RecordingBrowser> self(this);
  page->EditStateAt(x, y, [self, at](int flags) {
    PostEngineTask(TID_UI, [self, at, flags] { OpenContextMenu(self, at, flags); });
  });
}

}  // namespace

// ---- threads -------------------------------------------------------------------

bool CefPostTask(CefThreadId thread, CefRefPtr<CefTask> task) {
  if (!task) return false;
  return PostEngineTask(thread, [task] { task->Execute(); });
}

bool CefPostTask(CefThreadId thread, std::function<void()> task) {
  if (!task) return false;
  return PostEngineTask(thread, std::move(task));
}

bool CefCurrentlyOn(CefThreadId thread) {
  os::MutexLock lock(E().mutex);
  if (!E().running) return false;
  return std::this_thread::get_id() == (thread == TID_UI ? E().uiId : E().renderId);
}

// ---- browsers ------------------------------------------------------------------

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings&, CefRefPtr<CefDictionaryValue>,
                                   CefRefPtr<CefRequestContext>) {
  if (!client) return false;
  return PostEngineTask(TID_UI, [windowInfo, client, url = url.ToString()] { CreateOnUi(windowInfo, client, url); });
}

// ---- start and stop ------------------------------------------------------------

void CefSetRenderProcessApp(CefRefPtr<CefApp> application) {
  os::MutexLock lock(E().mutex);
  E().renderApp = std::move(application);
}

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application, void*) {
  std::lock_guard<std::mutex> lifecycle(E().lifecycle);
  {
    os::MutexLock lock(E().mutex);
    if (E().running) return false;
  }
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(args.argc, args.argv);
  if (application) application->OnBeforeCommandLineProcessing(CefString(), commandLine);
  E().ui.Start();
  E().render.Start();
  CefRefPtr<CefApp> renderApp;
  {
    os::MutexLock lock(E().mutex);
    E().running = true;
    E().uiId = E().ui.Id();
    E().renderId = E().render.Id();
    E().settings = settings;
    E().chromiumOptions = E().chromiumChoice;
    E().chromiumFailed = false;
    E().mediaOrigins.clear();
    E().browserApp = application;
    E().browserSwitches = commandLine->GetSwitches();
    E().browsers.clear();
    E().messages.clear();
    E().contexts.clear();
    renderApp = E().renderApp;
  }
  if (renderApp) {
    PostEngineTask(TID_RENDERER, [renderApp] {
      CefRefPtr<CefCommandLine> renderLine = CefCommandLine::CreateCommandLine();
      renderLine->AppendSwitchWithValue("type", "renderer");
      renderApp->OnBeforeCommandLineProcessing(CefString("renderer"), renderLine);
      if (CefRefPtr<CefRenderProcessHandler> handler = renderApp->GetRenderProcessHandler()) {
        handler->OnWebKitInitialized();
      }
    });
  }
  if (application) {
    PostEngineTask(TID_UI, [application] {
      if (CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler()) {
        handler->OnContextInitialized();
      }
    });
  }
  return true;
}

void CefShutdown() {
  std::lock_guard<std::mutex> lifecycle(E().lifecycle);
  {
    os::MutexLock lock(E().mutex);
    if (!E().running) return;
  }
  // Browsers still open close now, so their clients hear of it and let go.
  RunOnEngineAndWait(TID_UI, [] {
    std::vector<os::WindowHandle> windows;
    {
      os::MutexLock lock(E().mutex);
      for (const auto& browser : E().browsers) {
        if (!browser->Closed() && browser->WindowLocked() != nullptr) windows.push_back(browser->WindowLocked());
      }
    }
    for (os::WindowHandle window : windows) os::DestroyWindow(window);
  });
  cef_testing::Flush();
  // Chromium goes before the engine's threads and browsers, which its
  // reports reach.
  std::unique_ptr<cef_chromium::ChromiumProcess> chromium;
  std::filesystem::path chromiumTemp;
  {
    os::MutexLock lock(E().mutex);
    chromium = std::move(E().chromium);
    chromiumTemp = std::exchange(E().chromiumTempFolder, {});
  }
  if (chromium) chromium->Stop();
  chromium.reset();
  if (!chromiumTemp.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(chromiumTemp, ignored);
  }
  cef_testing::Flush();
  {
    os::MutexLock lock(E().mutex);
    E().running = false;
  }
  E().render.Stop();
  E().ui.Stop();
  std::vector<CefRefPtr<RecordingBrowser>> browsers;
  std::map<std::int64_t, CefRefPtr<CefV8Context>> contexts;
  CefRefPtr<CefApp> application;
  {
    os::MutexLock lock(E().mutex);
    browsers.swap(E().browsers);
    contexts.swap(E().contexts);
    application = std::move(E().browserApp);
    E().browserApp = nullptr;
    E().scriptRunner = nullptr;
  }
}

// ---- the engine behind the stand-in ----------------------------------------------

std::filesystem::path CefFindInstalledChromium() {
  constexpr const char* kName = "chromium-headless-shell";
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / kName;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  const std::filesystem::path debian = std::filesystem::path("/usr/lib/chromium") / kName;
  return ::access(debian.c_str(), X_OK) == 0 ? debian : std::filesystem::path();
}

void CefUseChromium(std::optional<CefChromiumOptions> options) {
  os::MutexLock lock(E().mutex);
  E().chromiumChoice = std::move(options);
}

// ---- test hooks ----------------------------------------------------------------

namespace cef_testing {

bool IsInitialized() {
  os::MutexLock lock(E().mutex);
  return E().running;
}

CefSettings LastSettings() {
  os::MutexLock lock(E().mutex);
  return E().settings;
}

std::vector<std::pair<std::string, std::string>> BrowserProcessSwitches() {
  os::MutexLock lock(E().mutex);
  return E().browserSwitches;
}

void Flush() {
  for (;;) {
    const std::uint64_t before = E().posted.load();
    if (!RunOnEngineAndWait(TID_UI, [] {})) return;
    if (!RunOnEngineAndWait(TID_RENDERER, [] {})) return;
    if (E().posted.load() == before + 2) return;
  }
}

std::vector<BrowserRecord> Browsers() {
  os::MutexLock lock(E().mutex);
  std::vector<BrowserRecord> records;
  for (const auto& browser : E().browsers) records.push_back(browser->Record());
  return records;
}

CefRefPtr<CefBrowser> GetBrowser(int id) { return FindBrowser(id); }

std::vector<ProcessMessageRecord> ProcessMessages() {
  os::MutexLock lock(E().mutex);
  return E().messages;
}

void SetScriptRunner(ScriptRunner runner) {
  os::MutexLock lock(E().mutex);
  E().scriptRunner = std::move(runner);
}

CefRefPtr<CefV8Context> GetContext(CefRefPtr<CefFrame> frame) {
  if (!frame) return nullptr;
  os::MutexLock lock(E().mutex);
  const auto found = E().contexts.find(frame->GetIdentifier());
  return found == E().contexts.end() ? nullptr : found->second;
}

CefRefPtr<CefFrame> AddChildFrame(CefRefPtr<CefBrowser> browser, const std::string& name, const std::string& url) {
  CefRefPtr<RecordingBrowser> recording = browser ? FindBrowser(browser->GetIdentifier()) : nullptr;
  if (!recording) return nullptr;
  CefRefPtr<RecordingFrame> frame;
  RunOnEngineAndWait(TID_UI, [&] {
    frame = recording->AddFrame(name, false);
    frame->Navigate(url);
  });
  return frame;
}

namespace {

// The frame's browser and client, for a hook.
CefRefPtr<CefClient> ClientOf(CefRefPtr<CefFrame> frame) {
  CefRefPtr<RecordingBrowser> browser = frame ? FindBrowser(frame->GetBrowser()->GetIdentifier()) : nullptr;
  return browser ? browser->Client() : nullptr;
}

}  // namespace

void FireLoadError(CefRefPtr<CefFrame> frame, cef_errorcode_t code, const std::string& text,
                   const std::string& failedUrl) {
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<CefClient> client = ClientOf(frame);
    if (CefRefPtr<CefLoadHandler> load = client ? client->GetLoadHandler() : nullptr) {
      load->OnLoadError(frame->GetBrowser(), frame, code, CefString(text), CefString(failedUrl));
    }
  });
}

bool FirePopup(CefRefPtr<CefFrame> frame, const std::string& targetUrl, cef_window_open_disposition_t disposition,
               bool userGesture) {
  bool cancelled = false;
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<CefClient> client = ClientOf(frame);
    CefRefPtr<CefLifeSpanHandler> lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
    if (!lifeSpan) return;
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> popupClient = client;
    cancelled = PopupCancelled(*lifeSpan, frame->GetBrowser(), frame, targetUrl, disposition, userGesture, windowInfo,
                               popupClient);
  });
  return cancelled;
}

std::vector<MenuItem> FireContextMenu(CefRefPtr<CefFrame> frame, int editStateFlags) {
  std::vector<MenuItem> items;
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<CefMenuModel> model = ContextMenuOf(ClientOf(frame), frame, editStateFlags);
    for (std::size_t i = 0; i < model->GetCount(); ++i) {
      items.push_back(MenuItem{model->GetCommandIdAt(i), model->GetLabelAt(i).ToWString()});
    }
  });
  return items;
}

bool FireContextMenuCommand(CefRefPtr<CefFrame> frame, int editStateFlags, int commandId) {
  bool handled = false;
  RunOnEngineAndWait(TID_UI, [&] { handled = RunContextMenuCommand(ClientOf(frame), frame, editStateFlags, commandId); });
  return handled;
}

DownloadOutcome FireDownload(CefRefPtr<CefBrowser> browser, const std::string& url, const std::string& suggestedName) {
  DownloadOutcome outcome;
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<RecordingBrowser> recording = browser ? FindBrowser(browser->GetIdentifier()) : nullptr;
    CefRefPtr<CefClient> client = recording ? recording->Client() : nullptr;
    CefRefPtr<CefDownloadHandler> download = client ? client->GetDownloadHandler() : nullptr;
    if (!download) return;
    CefRefPtr<RecordingDownloadCallback> callback = new RecordingDownloadCallback();
    download->OnBeforeDownload(browser, new CefDownloadItem(CefString(url), CefString(suggestedName)),
                               CefString(suggestedName), callback);
    outcome = callback->outcome;
  });
  return outcome;
}

}  // namespace cef_testing
