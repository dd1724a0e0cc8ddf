// The embedded-browser engine stand-in: process dispatch, initialisation
// and shut-down of the browser engine, as the program's start-up uses them.
//
// The engine runs the program's own executable again for its sub-processes,
// each started with a "--type=<kind>" switch. Here no page is ever rendered:
// a sub-process only runs its application object's hooks and ends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename T>
using CefRefPtr = std::shared_ptr<T>;

class CefBrowserProcessHandler {
 public:
  virtual ~CefBrowserProcessHandler() = default;
  // The engine's context is ready in the browser process.
  virtual void OnContextInitialized() {}
};

class CefRenderProcessHandler {
 public:
  virtual ~CefRenderProcessHandler() = default;
  virtual void OnWebKitInitialized() {}
};

// The application object each process hands the engine.
class CefApp {
 public:
  virtual ~CefApp() = default;
  virtual CefBrowserProcessHandler* GetBrowserProcessHandler() { return nullptr; }
  virtual CefRenderProcessHandler* GetRenderProcessHandler() { return nullptr; }
};

struct CefMainArgs {
  CefMainArgs(int argc, char** argv) : argc(argc), argv(argv) {}
  int argc;
  char** argv;
};

// Switches of the form "--name=value" or "--name"; everything else is an
// argument.
class CefCommandLine {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  void InitFromArgv(int argc, const char* const* argv);
  bool HasSwitch(const std::string& name) const;
  std::string GetSwitchValue(const std::string& name) const;
  const std::vector<std::string>& GetArguments() const { return arguments_; }

 private:
  std::map<std::string, std::string> switches_;
  std::vector<std::string> arguments_;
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
// Starts the engine in the browser process; true when it started.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* sandboxInfo);
void CefShutdown();
void CefEnableHighDPISupport();

namespace cef_testing {
// What the engine was started with; settings of the last CefInitialize.
bool IsInitialized();
CefSettings LastSettings();
}  // namespace cef_testing
