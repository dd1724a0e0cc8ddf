// The recording engine: a UI thread and a render thread of its own, each
// with a message queue of the window system, the browsers it created and
// what their frames loaded and ran.
//
// Client callbacks run on the engine's UI thread, render-process handlers on
// the render thread. A navigation runs OnLoadStart on the UI thread, then a
// fresh script context on the render thread (the old one released), then
// OnLoadEnd with status 200 on the UI thread.
#include <future>
#include <map>
#include <thread>

#include "browser/cef.h"
#include "os/thread_annotations.h"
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
  CefString GetName() const override { return CefString(name_); }
  CefString GetURL() const override {
    os::MutexLock lock(E().mutex);
    return CefString(url_);
  }
  std::int64_t GetIdentifier() const override { return id_; }
  CefRefPtr<CefBrowser> GetBrowser() const override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;
  void Copy() override {
    os::MutexLock lock(E().mutex);
    ++record_.copies;
  }
  void Paste() override {
    os::MutexLock lock(E().mutex);
    ++record_.pastes;
  }
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

  // On the engine's UI thread.
  void Navigate(const std::string& url);
  FrameRecord Record() const REQUIRES(E().mutex) { return record_; }
  RecordingBrowser* Owner() const { return browser_; }

 private:
  void RunScript(const std::string& script);

  RecordingBrowser* browser_;  // kept by the engine until it stops
  const std::int64_t id_;
  const std::string name_;
  const bool main_;
  std::string url_ GUARDED_BY(E().mutex);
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
  // The browser's window went: the client hears of the close once, then the
  // engine lets go of it.
  void OnWindowDestroyed();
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
  CefRefPtr<CefClient> client_ GUARDED_BY(E().mutex);
  std::vector<CefRefPtr<RecordingFrame>> frames_ GUARDED_BY(E().mutex);
  bool closed_ GUARDED_BY(E().mutex) = false;
  IMPLEMENT_REFCOUNTING(RecordingBrowser);
};

CefRefPtr<CefBrowser> RecordingFrame::GetBrowser() const { return browser_; }

void RecordingFrame::LoadURL(const CefString& url) {
  CefRefPtr<RecordingFrame> self(this);
  PostEngineTask(TID_UI, [self, url = url.ToString()] { self->Navigate(url); });
}

void RecordingFrame::Navigate(const std::string& url) {
  {
    os::MutexLock lock(E().mutex);
    url_ = url;
    record_.urls.push_back(url);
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

void RecordingFrame::RunScript(const std::string& script) {
  cef_testing::ScriptRunner runner;
  {
    os::MutexLock lock(E().mutex);
    record_.scripts.push_back(script);
    runner = E().scriptRunner;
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
  CefRefPtr<CefBrowser> self(this);
  if (CefRefPtr<CefLifeSpanHandler> lifeSpan = client ? client->GetLifeSpanHandler() : nullptr) {
    lifeSpan->DoClose(self);
    lifeSpan->OnBeforeClose(self);
  }
  PostEngineTask(TID_RENDERER, [self, frames] {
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
    CefPopupFeatures features;
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> popupClient = client;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra;
    bool noJavascriptAccess = false;
    cancelled = lifeSpan->OnBeforePopup(frame->GetBrowser(), frame, CefString(targetUrl), CefString(), disposition,
                                        userGesture, features, windowInfo, popupClient, settings, extra,
                                        &noJavascriptAccess);
  });
  return cancelled;
}

std::vector<MenuItem> FireContextMenu(CefRefPtr<CefFrame> frame, int editStateFlags) {
  std::vector<MenuItem> items;
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<CefMenuModel> model = new CefMenuModel();
    AddDefaultMenuItems(*model);
    CefRefPtr<CefClient> client = ClientOf(frame);
    if (CefRefPtr<CefContextMenuHandler> menu = client ? client->GetContextMenuHandler() : nullptr) {
      menu->OnBeforeContextMenu(frame->GetBrowser(), frame, new CefContextMenuParams(editStateFlags), model);
    }
    for (std::size_t i = 0; i < model->GetCount(); ++i) {
      items.push_back(MenuItem{model->GetCommandIdAt(i), model->GetLabelAt(i).ToWString()});
    }
  });
  return items;
}

bool FireContextMenuCommand(CefRefPtr<CefFrame> frame, int editStateFlags, int commandId) {
  bool handled = false;
  RunOnEngineAndWait(TID_UI, [&] {
    CefRefPtr<CefClient> client = ClientOf(frame);
    if (CefRefPtr<CefContextMenuHandler> menu = client ? client->GetContextMenuHandler() : nullptr) {
      handled = menu->OnContextMenuCommand(frame->GetBrowser(), frame, new CefContextMenuParams(editStateFlags),
                                           commandId, 0);
    }
  });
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
