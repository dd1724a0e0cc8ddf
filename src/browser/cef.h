// The embedded-browser engine stand-in: the part of the browser engine's
// interface the program uses, over an in-process recording engine or a
// headless Chromium (cef_chromium.h) that the engine's browsers drive.
//
// The engine has a UI thread of its own (not the program's) on which every
// client callback arrives, and a render thread standing in for the render
// process, on which the render-process handler runs. The engine keeps, per
// frame, the addresses loaded and the scripts run. On its own it renders no
// page, and tests drive what a page would do (loads, load errors, popups,
// context menus, downloads, iframes) through cef_testing; with Chromium
// chosen, Chromium's pages do it.
//
// The engine runs the program's own executable again for its sub-processes,
// each started with a "--type=<kind>" switch; here a sub-process only runs its
// application object's hooks and ends, and the render process of the
// program's pages is the render thread (CefSetRenderProcessApp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/window_handle.h"

// ---- reference counting ---------------------------------------------------------

// One count per object; the object is deleted when its count drops to zero.
// A class with several counted bases implements the three operations once
// (IMPLEMENT_REFCOUNTING), which serves all of them.
class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  virtual bool Release() const = 0;  // true when this deleted the object
  virtual bool HasOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

class CefRefCount {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }

 private:
  mutable std::atomic<int> count_{0};
};

#define IMPLEMENT_REFCOUNTING(ClassName)                 \
 public:                                                 \
  void AddRef() const override { ref_count_.AddRef(); } \
  bool Release() const override {                       \
    if (ref_count_.Release()) {                         \
      delete static_cast<const ClassName*>(this);       \
      return true;                                      \
    }                                                   \
    return false;                                       \
  }                                                     \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
                                                        \
 private:                                               \
  CefRefCount ref_count_

template <typename T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.ptr_) {}
  CefRefPtr(CefRefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
  ~CefRefPtr() {
    if (ptr_ != nullptr) ptr_->Release();
  }
  CefRefPtr& operator=(CefRefPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  friend bool operator==(const CefRefPtr& a, const CefRefPtr& b) { return a.ptr_ == b.ptr_; }
  friend bool operator==(const CefRefPtr& a, std::nullptr_t) { return a.ptr_ == nullptr; }

 private:
  T* ptr_ = nullptr;
};

// ---- strings and values -------------------------------------------------------

// Text as the engine passes it: wide inside, UTF-8 at the narrow edges.
class CefString {
 public:
  CefString() = default;
  CefString(const wchar_t* text) : value_(text != nullptr ? text : L"") {}
  CefString(std::wstring text) : value_(std::move(text)) {}
  CefString(const char* utf8);
  CefString(const std::string& utf8);
  std::string ToString() const;  // UTF-8
  const std::wstring& ToWString() const { return value_; }
  const wchar_t* c_str() const { return value_.c_str(); }
  bool empty() const { return value_.empty(); }
  friend bool operator==(const CefString&, const CefString&) = default;

 private:
  std::wstring value_;
};

class CefListValue : public CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();
  std::size_t GetSize() const { return values_.size(); }
  bool SetSize(std::size_t size) {
    values_.resize(size);
    return true;
  }
  bool SetString(std::size_t index, const CefString& value);
  CefString GetString(std::size_t index) const { return index < values_.size() ? values_[index] : CefString(); }

 private:
  std::vector<CefString> values_;
  IMPLEMENT_REFCOUNTING(CefListValue);
};

class CefDictionaryValue : public CefBaseRefCounted {
  IMPLEMENT_REFCOUNTING(CefDictionaryValue);
};
class CefRequestContext : public CefBaseRefCounted {
  IMPLEMENT_REFCOUNTING(CefRequestContext);
};

enum CefProcessId { PID_BROWSER, PID_RENDERER };

class CefProcessMessage : public CefBaseRefCounted {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);
  CefString GetName() const { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() const { return arguments_; }

 private:
  CefString name_;
  CefRefPtr<CefListValue> arguments_ = CefListValue::Create();
  IMPLEMENT_REFCOUNTING(CefProcessMessage);
};

// ---- command line --------------------------------------------------------------

// Switches of the form "--name=value" or "--name"; everything else is an
// argument. Appended switches keep their order.
class CefCommandLine : public CefBaseRefCounted {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  void InitFromArgv(int argc, const char* const* argv);
  bool HasSwitch(const std::string& name) const;
  std::string GetSwitchValue(const std::string& name) const;
  void AppendSwitchWithValue(const std::string& name, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& GetSwitches() const { return switches_; }
  const std::vector<std::string>& GetArguments() const { return arguments_; }

 private:
  std::vector<std::pair<std::string, std::string>> switches_;
  std::vector<std::string> arguments_;
  IMPLEMENT_REFCOUNTING(CefCommandLine);
};

// ---- threads -------------------------------------------------------------------

enum CefThreadId { TID_UI, TID_RENDERER };

class CefTask : public CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Queues the task on the engine's thread; false when the engine is not
// running.
bool CefPostTask(CefThreadId thread, CefRefPtr<CefTask> task);
bool CefPostTask(CefThreadId thread, std::function<void()> task);
bool CefCurrentlyOn(CefThreadId thread);

// ---- script values (the render side) ------------------------------------------

class CefBrowser;
class CefFrame;
class CefV8Value;
class CefV8Accessor : public CefBaseRefCounted {};
class CefV8Interceptor : public CefBaseRefCounted {};
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // True when the function call was handled; retval and exception are then
  // the call's result.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

enum CefV8PropertyAttribute {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 2,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 4,
};

// A script value: undefined, a string, an object with properties or a
// function bound to a handler.
class CefV8Value : public CefBaseRefCounted {
 public:
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                            CefRefPtr<CefV8Interceptor> interceptor);
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

  bool IsUndefined() const { return kind_ == Kind::Undefined; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsObject() const { return kind_ == Kind::Object || kind_ == Kind::Function; }
  bool IsFunction() const { return kind_ == Kind::Function; }
  CefString GetStringValue() const { return text_; }
  CefString GetFunctionName() const { return IsFunction() ? text_ : CefString(); }
  CefRefPtr<CefV8Handler> GetFunctionHandler() const { return handler_; }

  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, CefV8PropertyAttribute attribute);
  bool HasValue(const CefString& key) const;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) const;  // empty when absent
  int GetPropertyAttribute(const CefString& key) const;        // -1 when absent
  std::vector<CefString> GetKeys() const;
  // Calls the function as a page would: the handler's result when it handled
  // the call, undefined when it did not.
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments);

 private:
  enum class Kind { Undefined, String, Object, Function };
  struct Property {
    CefString key;
    CefRefPtr<CefV8Value> value;
    CefV8PropertyAttribute attribute;
  };
  Kind kind_ = Kind::Undefined;
  CefString text_;  // the string, or the function's name
  CefRefPtr<CefV8Handler> handler_;
  std::vector<Property> properties_;
  IMPLEMENT_REFCOUNTING(CefV8Value);
};

// The script context of one frame's document.
class CefV8Context : public CefBaseRefCounted {
 public:
  CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  CefRefPtr<CefFrame> GetFrame() const { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() const { return global_; }

 private:
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Value> global_;
  IMPLEMENT_REFCOUNTING(CefV8Context);
};

// ---- browsers and frames -----------------------------------------------------

class CefBrowserHost;
class CefClient;

class CefFrame : public CefBaseRefCounted {
 public:
  virtual bool IsMain() const = 0;
  virtual CefString GetName() const = 0;
  virtual CefString GetURL() const = 0;
  virtual std::int64_t GetIdentifier() const = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;
  virtual void LoadURL(const CefString& url) = 0;
  virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) = 0;
  virtual void Copy() = 0;
  virtual void Paste() = 0;
  virtual void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowser : public CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual int GetIdentifier() const = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> other) const = 0;
};

struct CefWindowInfo {
  os::WindowHandle parent_window = nullptr;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CefString window_name;
};

struct CefBrowserSettings {};

class CefBrowserHost : public CefBaseRefCounted {
 public:
  // Asks the engine for a browser; it is created later on the engine's UI
  // thread and announced through the client's OnAfterCreated. False when the
  // engine is not running or there is no client.
  static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                            const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extraInfo,
                            CefRefPtr<CefRequestContext> requestContext);
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // The browser's own window, a child of the window it was created in;
  // destroying it closes the browser.
  virtual os::WindowHandle GetWindowHandle() = 0;
};

// ---- client handlers ------------------------------------------------------------

enum cef_transition_type_t { TT_LINK = 0, TT_EXPLICIT = 1, TT_RELOAD = 8 };
enum cef_errorcode_t {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_CONNECTION_REFUSED = -102,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_CERT_AUTHORITY_INVALID = -202,
};
enum cef_window_open_disposition_t {
  WOD_UNKNOWN,
  WOD_CURRENT_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
};
enum cef_context_menu_edit_state_flags_t {
  CM_EDITFLAG_NONE = 0,
  CM_EDITFLAG_CAN_UNDO = 1,
  CM_EDITFLAG_CAN_REDO = 2,
  CM_EDITFLAG_CAN_CUT = 4,
  CM_EDITFLAG_CAN_COPY = 8,
  CM_EDITFLAG_CAN_PASTE = 16,
  CM_EDITFLAG_CAN_DELETE = 32,
  CM_EDITFLAG_CAN_SELECT_ALL = 64,
};

struct CefPopupFeatures {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class CefContextMenuParams : public CefBaseRefCounted {
 public:
  explicit CefContextMenuParams(int editStateFlags) : flags_(editStateFlags) {}
  int GetEditStateFlags() const { return flags_; }

 private:
  int flags_;
  IMPLEMENT_REFCOUNTING(CefContextMenuParams);
};

class CefMenuModel : public CefBaseRefCounted {
 public:
  bool Clear() {
    items_.clear();
    return true;
  }
  bool AddItem(int commandId, const CefString& label) {
    items_.emplace_back(commandId, label);
    return true;
  }
  std::size_t GetCount() const { return items_.size(); }
  int GetCommandIdAt(std::size_t index) const { return index < items_.size() ? items_[index].first : -1; }
  CefString GetLabelAt(std::size_t index) const { return index < items_.size() ? items_[index].second : CefString(); }

 private:
  std::vector<std::pair<int, CefString>> items_;
  IMPLEMENT_REFCOUNTING(CefMenuModel);
};

class CefDownloadItem : public CefBaseRefCounted {
 public:
  CefDownloadItem(CefString url, CefString suggestedName) : url_(std::move(url)), name_(std::move(suggestedName)) {}
  CefString GetURL() const { return url_; }
  CefString GetSuggestedFileName() const { return name_; }

 private:
  CefString url_;
  CefString name_;
  IMPLEMENT_REFCOUNTING(CefDownloadItem);
};

// Continue starts the download to the path (show_dialog: the engine's own
// save dialog); a callback never continued cancels the download.
class CefBeforeDownloadCallback : public CefBaseRefCounted {
 public:
  virtual void Continue(const CefString& downloadPath, bool showDialog) = 0;
};
class CefDownloadItemCallback : public CefBaseRefCounted {
 public:
  virtual void Cancel() {}
};
class CefFileDialogCallback : public CefBaseRefCounted {};

class CefContextMenuHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                                   CefRefPtr<CefMenuModel>) {}
  virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                                    int /*commandId*/, int /*eventFlags*/) {
    return false;
  }
};

class CefDisplayHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser>, const CefString&) {}
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                                const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) = 0;
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                 CefRefPtr<CefDownloadItemCallback>) {}
};

enum cef_file_dialog_mode_t { FILE_DIALOG_OPEN, FILE_DIALOG_OPEN_MULTIPLE, FILE_DIALOG_SAVE };

class CefDialogHandler : public virtual CefBaseRefCounted {
 public:
  // False: the engine shows its own file chooser.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser>, cef_file_dialog_mode_t, const CefString& /*title*/,
                            const CefString& /*defaultFilePath*/, const std::vector<CefString>& /*acceptFilters*/,
                            int /*selectedAcceptFilter*/, CefRefPtr<CefFileDialogCallback>) {
    return false;
  }
};

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  // True cancels the popup.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& /*targetUrl*/,
                             const CefString& /*targetFrameName*/, cef_window_open_disposition_t,
                             bool /*userGesture*/, const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                             CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool* /*noJavascriptAccess*/) {
    return false;
  }
  virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
  virtual bool DoClose(CefRefPtr<CefBrowser>) { return false; }
  virtual void OnBeforeClose(CefRefPtr<CefBrowser>) {}
};

class CefLoadHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool /*isLoading*/, bool /*canGoBack*/,
                                    bool /*canGoForward*/) {}
  virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_transition_type_t) {}
  virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int /*httpStatusCode*/) {}
  virtual void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t, const CefString&,
                           const CefString&) {}
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // True cancels the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& /*url*/,
                              bool /*userGesture*/, bool /*isRedirect*/) {
    return false;
  }
};

enum cef_media_access_permission_types_t {
  CEF_MEDIA_PERMISSION_NONE = 0,
  CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE = 1,
  CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE = 2,
};

class CefMediaAccessCallback : public CefBaseRefCounted {
 public:
  // The permissions granted (a mask of the types above); the rest are refused.
  virtual void Continue(std::uint32_t allowedPermissions) = 0;
  virtual void Cancel() = 0;
};

class CefPermissionHandler : public virtual CefBaseRefCounted {
 public:
  // Whether pages of an origin may capture audio or video; asked once per
  // origin, when a document of it is requested. True when the handler
  // answers through the callback; false refuses them.
  virtual bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                              const CefString& /*requestingOrigin*/,
                                              std::uint32_t /*requestedPermissions*/,
                                              CefRefPtr<CefMediaAccessCallback>) {
    return false;
  }
};

class CefClient : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefPermissionHandler> GetPermissionHandler() { return nullptr; }
  virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
  virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
  virtual CefRefPtr<CefDialogHandler> GetDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
};

// ---- application objects ---------------------------------------------------------

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // The engine's context is ready in the browser process.
  virtual void OnContextInitialized() {}
};

class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
  virtual void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
  // True when the message was handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                        CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

// The application object each process hands the engine.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // Before the engine reads the command line of the process; process_type is
  // empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& /*processType*/,
                                             CefRefPtr<CefCommandLine> /*commandLine*/) {}
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

struct CefMainArgs {
  CefMainArgs(int argc, char** argv) : argc(argc), argv(argv) {}
  int argc;
  char** argv;
};

struct CefSettings {
  int no_sandbox = 0;
  int multi_threaded_message_loop = 0;
  int command_line_args_disabled = 0;
  int persist_user_preferences = 0;
  std::string cache_path;
  std::string locale;
};

// In a sub-process (a "type" switch is present) runs the sub-process with the
// application object and returns its exit code (0 or more); in the browser
// process returns -1 at once.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* sandboxInfo);
// The application object of the render process that serves this program's
// pages; given before CefInitialize.
void CefSetRenderProcessApp(CefRefPtr<CefApp> application);
// Starts the engine (its UI and render threads) in the browser process; true
// when it started.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* sandboxInfo);
// Stops the engine's threads; browsers still open are gone with it.
void CefShutdown();
void CefEnableHighDPISupport();

// ---- the engine behind the stand-in ----------------------------------------------

// A headless Chromium to drive instead of the recording engine: its program,
// switches added after the application's (a test's), and variables set in
// its environment (a test's HOME, whose NSS database trusts the test CA).
struct CefChromiumOptions {
  std::filesystem::path program;
  std::vector<std::string> extraSwitches;
  std::vector<std::pair<std::string, std::string>> environment;
};
// Chromium's headless shell when it is installed (on the PATH or at
// Debian's place for it); empty otherwise.
std::filesystem::path CefFindInstalledChromium();
// The engine the next CefInitialize runs: Chromium with these options, or
// the recording engine (nullopt, the default). Chromium starts with the
// first browser; the engine's sandbox setting does not turn its sandbox off.
void CefUseChromium(std::optional<CefChromiumOptions> options);

#include "browser/cef_testing.h"
