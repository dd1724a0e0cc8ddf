#include "browser/cef_chromium.h"

#include <algorithm>
#include <cstdio>

#include "os/json_text.h"

namespace cef_chromium {

namespace {

// The page's two bindings: calls of bound functions and popups. The
// document script takes them off the global object before the page's own
// scripts run.
constexpr const char* kCallBinding = "__talvexBoundCall";
constexpr const char* kPopupBinding = "__talvexPopup";

std::string Quoted(const std::string& text) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, Json::Value(text));
}

std::string ValueScript(const CefRefPtr<CefV8Value>& value, const std::string& pathArray, int depth) {
  if (!value || depth > 16) return "undefined";
  if (value->IsFunction()) {
    return "function () { call(JSON.stringify({path: " + pathArray +
           ", args: Array.prototype.map.call(arguments, String)})); }";
  }
  if (value->IsString()) return Quoted(value->GetStringValue().ToString());
  if (!value->IsObject()) return "undefined";
  std::string script = "{";
  bool first = true;
  for (const CefString& key : value->GetKeys()) {
    const std::string name = key.ToString();
    const std::string childPath = pathArray.substr(0, pathArray.size() - 1) + (pathArray.size() > 2 ? ", " : "") +
                                  Quoted(name) + "]";
    script += (first ? "" : ", ") + Quoted(name) + ": " + ValueScript(value->GetValue(key), childPath, depth + 1);
    first = false;
  }
  return script + "}";
}

// The routing of popups: window.open and links to a new window ask the
// program (the life-span handler) and open nothing themselves.
constexpr const char* kPopupScript = R"JS(
  var popupOf = function (url, disposition) {
    var target;
    try { target = new URL(String(url), document.baseURI).href; } catch (e) { return; }
    popup(JSON.stringify({url: target, disposition: disposition,
                          gesture: !!(navigator.userActivation && navigator.userActivation.isActive)}));
  };
  window.open = function (url, name, features) {
    popupOf(url === undefined ? "about:blank" : url, features ? "popup" : "tab");
    return null;
  };
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || !event.target || !event.target.closest) return;
    var link = event.target.closest("a[href]");
    if (!link || String(link.target).toLowerCase() !== "_blank") return;
    event.preventDefault();
    popupOf(link.href, "tab");
  });
)JS";

}  // namespace

std::string BindingsScript(CefRefPtr<CefV8Value> global) {
  std::string script = "(function () {\n";
  script += std::string("  var call = window.") + kCallBinding + ", popup = window." + kPopupBinding + ";\n";
  script += std::string("  delete window.") + kCallBinding + "; delete window." + kPopupBinding + ";\n";
  if (global) {
    for (const CefString& key : global->GetKeys()) {
      const std::string name = key.ToString();
      script += "  window[" + Quoted(name) + "] = " + ValueScript(global->GetValue(key), "[" + Quoted(name) + "]", 0) +
                ";\n";
    }
  }
  return script + kPopupScript + "})();\n";
}

std::string OriginOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::string name = url.substr(0, scheme);
  if (name != "https" && name != "http") return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end);
}

cef_errorcode_t ErrorCode(const std::string& errorText) {
  static const std::pair<const char*, cef_errorcode_t> kCodes[] = {
      {"net::ERR_ABORTED", ERR_ABORTED},
      {"net::ERR_CONNECTION_REFUSED", ERR_CONNECTION_REFUSED},
      {"net::ERR_NAME_NOT_RESOLVED", ERR_NAME_NOT_RESOLVED},
      {"net::ERR_CERT_AUTHORITY_INVALID", ERR_CERT_AUTHORITY_INVALID},
  };
  for (const auto& [text, code] : kCodes) {
    if (errorText == text) return code;
  }
  return ERR_FAILED;
}

// ---- page ----------------------------------------------------------------------

Page::Page(ChromiumProcess& process, std::shared_ptr<IPageEvents> events)
    : process_(process), events_(std::move(events)) {}

void Page::Attached(const std::string& targetId, const std::string& sessionId) {
  bool closed = false;
  {
    os::MutexLock lock(mutex_);
    target_ = targetId;
    session_ = sessionId;
    closed = closed_;
  }
  if (closed) {  // the browser went while its page was being opened
    process_.Forget(sessionId);
    Json::Value params(Json::objectValue);
    params["targetId"] = targetId;
    process_.Send("Target.closeTarget", params);
    return;
  }
  PrepareSession(sessionId, false);
}

void Page::PrepareSession(const std::string& sessionId, bool child) {
  process_.Send("Page.enable", Json::Value(), sessionId);
  process_.Send("Network.enable", Json::Value(), sessionId);
  Json::Value call(Json::objectValue);
  call["name"] = kCallBinding;
  process_.Send("Runtime.addBinding", call, sessionId);
  Json::Value popup(Json::objectValue);
  popup["name"] = kPopupBinding;
  process_.Send("Runtime.addBinding", popup, sessionId);
  std::string script;
  {
    os::MutexLock lock(mutex_);
    script = documentScript_;
  }
  if (child && !script.empty()) {
    Json::Value params(Json::objectValue);
    params["source"] = script;
    process_.Send("Page.addScriptToEvaluateOnNewDocument", params, sessionId);
  }
  // Frames in other processes get sessions of their own, held until these
  // steps have run there.
  Json::Value autoAttach(Json::objectValue);
  autoAttach["autoAttach"] = true;
  autoAttach["waitForDebuggerOnStart"] = true;
  autoAttach["flatten"] = true;
  process_.Send("Target.setAutoAttach", autoAttach, sessionId);
  // Last: it reports the document's context (the blank one's, for the
  // page's own session, which starts the rest).
  process_.Send("Runtime.enable", Json::Value(), sessionId);
  if (child) process_.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
}

std::pair<std::string, int> Page::FrameSession(const std::string& frameId) {
  os::MutexLock lock(mutex_);
  std::string session = session_;
  if (const auto found = frameSessions_.find(frameId); found != frameSessions_.end()) session = found->second;
  const auto context = contexts_.find(frameId);
  return {session, context != contexts_.end() && context->second.session == session ? context->second.id : 0};
}

void Page::Detached(const std::string& sessionId) {
  bool own = false;
  {
    os::MutexLock lock(mutex_);
    own = sessionId == session_;
    for (auto it = frameSessions_.begin(); it != frameSessions_.end();) {
      it = it->second == sessionId ? frameSessions_.erase(it) : std::next(it);
    }
  }
  if (own) Ended();
}

void Page::Run(std::function<void()> command) {
  {
    os::MutexLock lock(mutex_);
    if (closed_) return;
    if (!ready_) {
      waiting_.push_back(std::move(command));
      return;
    }
  }
  command();
}

void Page::SetDocumentScript(const std::string& bindings) {
  std::vector<std::function<void()>> waiting;
  {
    os::MutexLock lock(mutex_);
    if (ready_ || closed_) return;
    ready_ = true;
    documentScript_ = bindings;
    waiting.swap(waiting_);
  }
  Json::Value params(Json::objectValue);
  params["source"] = bindings;
  process_.Send("Page.addScriptToEvaluateOnNewDocument", params, Session());
  // The commands go in the order they were asked for, after the script.
  for (auto& command : waiting) command();
}

void Page::Navigate(const std::string& frameId, const std::string& url) {
  std::weak_ptr<Page> weak = weak_from_this();
  Run([weak, frameId, url] {
    std::shared_ptr<Page> self = weak.lock();
    if (!self) return;
    Json::Value params(Json::objectValue);
    params["url"] = url;
    if (!frameId.empty()) params["frameId"] = frameId;
    self->process_.Send("Page.navigate", params, self->FrameSession(frameId).first);
  });
}

void Page::Evaluate(const std::string& frameId, const std::string& script) {
  std::weak_ptr<Page> weak = weak_from_this();
  Run([weak, frameId, script] {
    std::shared_ptr<Page> self = weak.lock();
    if (!self) return;
    Json::Value params(Json::objectValue);
    params["expression"] = script;
    const auto [session, context] = self->FrameSession(frameId);
    if (!frameId.empty()) {
      if (context == 0) return;  // the frame has no document: nothing runs
      params["contextId"] = context;
    }
    self->process_.Send("Runtime.evaluate", params, session);
  });
}

void Page::EvaluateForValue(const std::string& frameId, const std::string& script, Value done) {
  std::weak_ptr<Page> weak = weak_from_this();
  Run([weak, frameId, script, done = std::move(done)] {
    std::shared_ptr<Page> self = weak.lock();
    if (!self) return;
    Json::Value params(Json::objectValue);
    params["expression"] = script;
    params["returnByValue"] = true;
    const auto [session, context] = self->FrameSession(frameId);
    if (!frameId.empty()) {
      if (context == 0) return done(Json::Value());
      params["contextId"] = context;
    }
    self->process_.Send("Runtime.evaluate", params, session,
                        [done](const Json::Value& result, const std::string& error) {
                          const bool threw = !error.empty() || result.isMember("exceptionDetails");
                          done(threw ? Json::Value() : result["result"]["value"]);
                        });
  });
}

namespace {

// What the element under a point is and what is selected; a text field's
// selection counts where it has the caret (the document's selection does
// not hold it), a password field's never does, as browsers copy none.
constexpr const char* kSelectionScript = R"JS(
  var selectionOf = function () {
    var active = document.activeElement;
    if (active && (active.tagName === "INPUT" || active.tagName === "TEXTAREA") &&
        typeof active.selectionStart === "number") {
      if (active.type === "password") return "";
      return active.value.substring(active.selectionStart, active.selectionEnd);
    }
    return String(window.getSelection());
  };
)JS";

constexpr const char* kEditableScript = R"JS(
  var editable = function (element) {
    if (!element) return false;
    if (element.isContentEditable) return true;
    if (element.disabled || element.readOnly) return false;
    if (element.tagName === "TEXTAREA") return true;
    return element.tagName === "INPUT" &&
           /^(text|search|url|tel|email|password|number)$/.test(String(element.type).toLowerCase());
  };
)JS";

}  // namespace

void Page::EditStateAt(int x, int y, std::function<void(int flags)> done) {
  // The click may have moved the focus into the field under the point, or
  // the field under it may take it only later: either counts.
  const std::string script = std::string("(function () {") + kSelectionScript + kEditableScript +
                             "  var target = document.elementFromPoint(" + std::to_string(x) + ", " +
                             std::to_string(y) + ");\n" +
                             "  var active = document.activeElement;\n"
                             "  return {editable: editable(target) || (editable(active) && active.contains(target)),\n"
                             "          selected: selectionOf().length > 0};\n"
                             "})()";
  EvaluateForValue({}, script, [done = std::move(done)](const Json::Value& value) {
    if (!value.isObject()) return done(CM_EDITFLAG_NONE);
    int flags = CM_EDITFLAG_NONE;
    if (value["selected"].asBool()) flags |= CM_EDITFLAG_CAN_COPY;
    if (value["editable"].asBool()) flags |= CM_EDITFLAG_CAN_PASTE;
    done(flags);
  });
}

void Page::SelectedText(const std::string& frameId, std::function<void(std::string text)> done) {
  const std::string script = std::string("(function () {") + kSelectionScript + "  return selectionOf();\n})()";
  EvaluateForValue(frameId, script, [done = std::move(done)](const Json::Value& value) {
    done(value.isString() ? value.asString() : std::string());
  });
}

void Page::InsertText(const std::string& text) {
  Json::Value params(Json::objectValue);
  params["text"] = text;
  DispatchInput("Input.insertText", std::move(params));
}

void Page::Close() {
  std::string target;
  std::vector<std::string> sessions;
  {
    os::MutexLock lock(mutex_);
    if (closed_) return;
    closed_ = true;
    waiting_.clear();
    target = target_;
    sessions.push_back(session_);
    for (const auto& [frame, session] : frameSessions_) sessions.push_back(session);
  }
  for (const std::string& session : sessions) process_.Forget(session);
  if (!target.empty()) {
    Json::Value params(Json::objectValue);
    params["targetId"] = target;
    process_.Send("Target.closeTarget", params);
  }
}

void Page::SetMediaAccess(const std::string& origin, bool audio, bool video) {
  for (const auto& [name, granted] : {std::pair{"microphone", audio}, std::pair{"camera", video}}) {
    Json::Value params(Json::objectValue);
    params["permission"]["name"] = name;
    params["setting"] = granted ? "granted" : "denied";
    params["origin"] = origin;
    process_.Send("Browser.setPermission", params);
  }
}

void Page::ContinueDownload(const std::string& guid, const std::filesystem::path& path) {
  process_.ContinueDownload(guid, path);
}

void Page::CancelDownload(const std::string& guid) { process_.CancelDownload(guid); }

bool Page::OwnsFrame(const std::string& frameId) {
  os::MutexLock lock(mutex_);
  return !closed_ && (frameId == target_ || contexts_.count(frameId) != 0);
}

void Page::SetViewSize(int width, int height) {
  {
    os::MutexLock lock(mutex_);
    viewWidth_ = std::max(width, 1);
    viewHeight_ = std::max(height, 1);
  }
  SendView(false);
}

void Page::SetScreencast(bool on) {
  {
    os::MutexLock lock(mutex_);
    if (screencast_ == on) return;
    screencast_ = on;
  }
  if (on) {
    SendView(false);
  } else {
    DispatchInput("Page.stopScreencast", Json::Value(Json::objectValue));
  }
}

void Page::SendView(bool restart) {
  int width = 0;
  int height = 0;
  bool screencast = false;
  {
    os::MutexLock lock(mutex_);
    width = viewWidth_;
    height = viewHeight_;
    screencast = screencast_;
  }
  if (width > 0) {
    Json::Value params(Json::objectValue);
    params["width"] = width;
    params["height"] = height;
    params["deviceScaleFactor"] = 1;
    params["mobile"] = false;
    DispatchInput("Emulation.setDeviceMetricsOverride", std::move(params));
  }
  if (screencast) {
    // A page of another process that was swapped in may have dropped a
    // running screencast (or the ask for it): it is started afresh. Only
    // the front page of a headless Chromium draws.
    if (restart) DispatchInput("Page.stopScreencast", Json::Value(Json::objectValue));
    DispatchInput("Page.bringToFront", Json::Value(Json::objectValue));
    Json::Value params(Json::objectValue);
    params["format"] = "png";  // lossless: the window shows the page's own pixels
    DispatchInput("Page.startScreencast", std::move(params));
  }
}

void Page::AckFrame(int ackId) {
  Json::Value params(Json::objectValue);
  params["sessionId"] = ackId;
  process_.Send("Page.screencastFrameAck", params, Session());
}

void Page::DispatchInput(const std::string& method, Json::Value params) {
  std::weak_ptr<Page> weak = weak_from_this();
  Run([weak, method, params = std::move(params)] {
    if (std::shared_ptr<Page> self = weak.lock()) self->process_.Send(method, params, self->Session());
  });
}

void Page::SetFocused(bool focused) {
  // A headless page has no window to be focused in: the emulation gives the
  // document the focus (its caret, focus events) the window has.
  if (focused) DispatchInput("Page.bringToFront", Json::Value());
  Json::Value params(Json::objectValue);
  params["enabled"] = focused;
  DispatchInput("Emulation.setFocusEmulationEnabled", std::move(params));
}

void Page::Ended() {
  {
    os::MutexLock lock(mutex_);
    closed_ = true;
    waiting_.clear();
  }
  events_->Gone();
}

void Page::Event(const std::string& method, const Json::Value& params, const std::string& sessionId) {
  std::string target;
  bool ready = false;
  {
    os::MutexLock lock(mutex_);
    if (closed_) return;
    target = target_;
    ready = ready_;
  }
  auto isMain = [&target](const std::string& frameId) { return frameId == target; };

  if (method == "Runtime.executionContextCreated") {
    const Json::Value& context = params["context"];
    const Json::Value& aux = context["auxData"];
    if (!aux["isDefault"].asBool() || !aux["frameId"].isString()) return;
    const std::string frameId = aux["frameId"].asString();
    {
      os::MutexLock lock(mutex_);
      contexts_[frameId] = Context{sessionId, context["id"].asInt()};
    }
    events_->ContextCreated(frameId, isMain(frameId));
  } else if (method == "Runtime.bindingCalled") {
    Json::Value payload;
    if (!os::ParseJson(params["payload"].asString(), payload) || !payload.isObject()) return;
    if (params["name"].asString() == kCallBinding) {
      std::vector<std::string> path;
      std::vector<std::string> arguments;
      for (const Json::Value& part : payload["path"]) path.push_back(part.asString());
      for (const Json::Value& argument : payload["args"]) arguments.push_back(argument.asString());
      events_->BoundFunctionCalled(path, arguments);
    } else if (params["name"].asString() == kPopupBinding) {
      std::string frameId;
      {
        os::MutexLock lock(mutex_);
        for (const auto& [frame, context] : contexts_) {
          if (context.session == sessionId && context.id == params["executionContextId"].asInt()) frameId = frame;
        }
      }
      if (frameId.empty()) return;
      const cef_window_open_disposition_t disposition =
          payload["disposition"].asString() == "popup" ? WOD_NEW_POPUP : WOD_NEW_FOREGROUND_TAB;
      events_->PopupRequested(frameId, isMain(frameId), payload["url"].asString(), disposition,
                              payload["gesture"].asBool());
    }
  } else if (method == "Page.screencastFrame") {
    events_->ScreencastFrame(params["data"].asString(), params["sessionId"].asInt());
  } else if (method == "Page.frameAttached") {
    events_->FrameAttached(params["frameId"].asString(), params["parentFrameId"].asString());
  } else if (method == "Target.attachedToTarget") {
    const Json::Value& target = params["targetInfo"];
    const std::string child = params["sessionId"].asString();
    if (target["type"].asString() != "iframe") {
      // A worker or the like: let it run, unwatched.
      process_.Send("Runtime.runIfWaitingForDebugger", Json::Value(), child);
      return;
    }
    {
      os::MutexLock lock(mutex_);
      frameSessions_[target["targetId"].asString()] = child;  // the frame's id is its target's
    }
    process_.Register(child, shared_from_this());
    PrepareSession(child, true);
  } else if (method == "Page.frameDetached") {
    // A frame moving to another process stays; only one taken away goes.
    if (params["reason"].asString() == "swap") return;
    const std::string frameId = params["frameId"].asString();
    {
      os::MutexLock lock(mutex_);
      contexts_.erase(frameId);
      status_.erase(frameId);
    }
    events_->FrameDetached(frameId);
  } else if (method == "Page.frameNavigated") {
    const Json::Value& frame = params["frame"];
    const std::string frameId = frame["id"].asString();
    const bool main = isMain(frameId);
    if (main && ready) SendView(true);
    events_->FrameNavigated(frameId, main, frame["name"].asString(), frame["url"].asString());
  } else if (!ready) {
    // The blank document the page starts with is not one of the program's loads.
  } else if (method == "Page.frameStartedLoading") {
    const std::string frameId = params["frameId"].asString();
    events_->LoadStarted(frameId, isMain(frameId));
  } else if (method == "Page.frameStoppedLoading") {
    const std::string frameId = params["frameId"].asString();
    int status = 0;
    {
      os::MutexLock lock(mutex_);
      const auto found = status_.find(frameId);
      if (found != status_.end()) status = found->second;
    }
    if (isMain(frameId)) SendView(true);
    events_->LoadEnded(frameId, isMain(frameId), status);
  } else if (method == "Network.requestWillBeSent") {
    if (params["type"].asString() != "Document") return;
    const std::string frameId = params["frameId"].asString();
    const std::string url = params["request"]["url"].asString();
    {
      os::MutexLock lock(mutex_);
      documentRequests_[params["requestId"].asString()] = {frameId, url};
    }
    if (const std::string origin = OriginOf(url); !origin.empty()) {
      events_->DocumentRequested(frameId, isMain(frameId), origin);
    }
  } else if (method == "Network.responseReceived") {
    if (params["type"].asString() != "Document") return;
    os::MutexLock lock(mutex_);
    status_[params["frameId"].asString()] = params["response"]["status"].asInt();
  } else if (method == "Network.loadingFailed") {
    if (params["type"].asString() != "Document") return;
    std::pair<std::string, std::string> request;
    {
      os::MutexLock lock(mutex_);
      const auto found = documentRequests_.find(params["requestId"].asString());
      if (found == documentRequests_.end()) return;
      request = found->second;
      documentRequests_.erase(found);
    }
    const std::string errorText = params["errorText"].asString();
    events_->LoadFailed(request.first, isMain(request.first), ErrorCode(errorText), errorText, request.second);
  } else if (method == "Network.loadingFinished") {
    os::MutexLock lock(mutex_);
    documentRequests_.erase(params["requestId"].asString());
  }
}

// ---- process -------------------------------------------------------------------

ChromiumProcess::~ChromiumProcess() { Stop(); }

bool ChromiumProcess::Launch(const LaunchOptions& options) {
  std::vector<std::string> arguments = options.switches;
  arguments.push_back("--user-data-dir=" + options.userDataFolder.string());
  arguments.push_back("--no-first-run");
  // A page opens no window of its own: every popup the handler allows is a
  // browser the engine opens, and one that slips past the page's routing
  // (a form into a new window, an open from a frame's first empty document)
  // opens nothing.
  arguments.push_back("--block-new-web-contents");
  os::ChildProcessOptions childOptions;
  childOptions.environment = options.environment;
  if (!pipe_.Start(
          options.program, arguments, childOptions,
          [this](const std::string& method, const Json::Value& params, const std::string& sessionId) {
            OnEvent(method, params, sessionId);
          },
          [this] { OnEnded(); })) {
    return false;
  }
  // Downloads wait in a folder of the run's until the client says where
  // they go; nothing reaches the user's folders unasked.
  downloads_ = options.userDataFolder / "downloads";
  std::error_code error;
  std::filesystem::create_directories(downloads_, error);
  Json::Value downloads(Json::objectValue);
  downloads["behavior"] = "allowAndName";
  downloads["downloadPath"] = downloads_.string();
  downloads["eventsEnabled"] = true;
  Send("Browser.setDownloadBehavior", downloads);
  // Media streams are refused to every page until one is granted.
  for (const char* name : {"microphone", "camera"}) {
    Json::Value params(Json::objectValue);
    params["permission"]["name"] = name;
    params["setting"] = "denied";
    Send("Browser.setPermission", params);
  }
  return true;
}

std::shared_ptr<Page> ChromiumProcess::OpenPage(std::shared_ptr<IPageEvents> events) {
  auto page = std::make_shared<Page>(*this, std::move(events));
  Json::Value create(Json::objectValue);
  create["url"] = "about:blank";
  std::weak_ptr<Page> weak = page;
  Send("Target.createTarget", create, {}, [this, weak](const Json::Value& result, const std::string& error) {
    std::shared_ptr<Page> opened = weak.lock();
    if (!opened) return;
    if (!error.empty()) {
      opened->Ended();
      return;
    }
    const std::string targetId = result["targetId"].asString();
    Json::Value attach(Json::objectValue);
    attach["targetId"] = targetId;
    attach["flatten"] = true;
    Send("Target.attachToTarget", attach, {},
         [this, weak, targetId](const Json::Value& attached, const std::string& attachError) {
           std::shared_ptr<Page> page = weak.lock();
           if (!page) return;
           if (!attachError.empty()) {
             page->Ended();
             return;
           }
           const std::string sessionId = attached["sessionId"].asString();
           {
             os::MutexLock lock(mutex_);
             pages_[sessionId] = page;
           }
           page->Attached(targetId, sessionId);
         });
  });
  return page;
}

void ChromiumProcess::Forget(const std::string& sessionId) {
  os::MutexLock lock(mutex_);
  pages_.erase(sessionId);
}

void ChromiumProcess::Register(const std::string& sessionId, std::shared_ptr<Page> page) {
  os::MutexLock lock(mutex_);
  pages_[sessionId] = std::move(page);
}

void ChromiumProcess::OnEvent(const std::string& method, const Json::Value& params, const std::string& sessionId) {
  if (sessionId.empty() && method.rfind("Browser.", 0) == 0) {
    OnBrowserEvent(method, params);
    return;
  }
  std::shared_ptr<Page> page;
  {
    os::MutexLock lock(mutex_);
    const std::string& key = method == "Target.detachedFromTarget" ? params["sessionId"].asString() : sessionId;
    const auto found = pages_.find(key);
    if (found == pages_.end()) return;
    page = found->second;
    if (method == "Target.detachedFromTarget") pages_.erase(found);
  }
  if (method == "Target.detachedFromTarget") {
    page->Detached(params["sessionId"].asString());
  } else {
    page->Event(method, params, sessionId);
  }
}

void ChromiumProcess::OnBrowserEvent(const std::string& method, const Json::Value& params) {
  const std::string guid = params["guid"].asString();
  if (method == "Browser.downloadWillBegin") {
    const std::string frameId = params["frameId"].asString();
    std::vector<std::shared_ptr<Page>> pages;
    {
      os::MutexLock lock(mutex_);
      pendingDownloads_[guid] = Download{};
      for (const auto& [session, page] : pages_) pages.push_back(page);
    }
    for (const auto& page : pages) {
      if (page->OwnsFrame(frameId)) {
        page->events()->DownloadStarted(frameId, page->IsMainFrame(frameId), guid, params["url"].asString(),
                                        params["suggestedFilename"].asString());
        return;
      }
    }
    CancelDownload(guid);  // no page of ours asked for it
  } else if (method == "Browser.downloadProgress") {
    const std::string state = params["state"].asString();
    std::filesystem::path path;
    {
      os::MutexLock lock(mutex_);
      const auto found = pendingDownloads_.find(guid);
      if (found == pendingDownloads_.end()) return;
      if (state == "canceled") {
        pendingDownloads_.erase(found);
        return;
      }
      if (state != "completed") return;
      found->second.complete = true;
      path = found->second.path;
      if (!path.empty()) pendingDownloads_.erase(found);
    }
    if (!path.empty()) Deliver(guid, path);
  }
}

void ChromiumProcess::ContinueDownload(const std::string& guid, const std::filesystem::path& path) {
  bool complete = false;
  {
    os::MutexLock lock(mutex_);
    const auto found = pendingDownloads_.find(guid);
    if (found == pendingDownloads_.end() || path.empty()) return;
    found->second.path = path;
    complete = found->second.complete;
    if (complete) pendingDownloads_.erase(found);
  }
  if (complete) Deliver(guid, path);
}

void ChromiumProcess::CancelDownload(const std::string& guid) {
  {
    os::MutexLock lock(mutex_);
    pendingDownloads_.erase(guid);
  }
  Json::Value params(Json::objectValue);
  params["guid"] = guid;
  Send("Browser.cancelDownload", params);
  std::error_code ignored;
  std::filesystem::remove(downloads_ / guid, ignored);
}

// The finished file moves to where the client said (the save dialog asked
// before an existing file is replaced).
void ChromiumProcess::Deliver(const std::string& guid, const std::filesystem::path& path) {
  const std::filesystem::path written = downloads_ / guid;
  std::error_code error;
  std::filesystem::rename(written, path, error);
  if (error) {
    error.clear();
    std::filesystem::copy_file(written, path, std::filesystem::copy_options::overwrite_existing, error);
    if (error) std::fprintf(stderr, "talvex: a download could not be saved to %s\n", path.c_str());
    std::filesystem::remove(written, error);
  }
}

void ChromiumProcess::OnEnded() {
  if (!stopping_) std::fputs("talvex: headless Chromium ended; the chat pages are gone\n", stderr);
  std::map<std::string, std::shared_ptr<Page>> pages;
  {
    os::MutexLock lock(mutex_);
    pages.swap(pages_);
  }
  for (auto& [session, page] : pages) page->Ended();
}

void ChromiumProcess::Stop() {
  stopping_ = true;
  pipe_.Stop();
}

}  // namespace cef_chromium
