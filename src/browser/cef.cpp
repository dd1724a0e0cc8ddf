#include "browser/cef.h"

#include <mutex>

#include "os/thread_annotations.h"

namespace {

os::Mutex g_engineMutex;
bool g_initialized GUARDED_BY(g_engineMutex) = false;
CefSettings g_settings GUARDED_BY(g_engineMutex);
CefRefPtr<CefApp> g_application GUARDED_BY(g_engineMutex);

constexpr const char* kProcessTypeSwitch = "type";

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return std::make_shared<CefCommandLine>(); }

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
  switches_.clear();
  arguments_.clear();
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string word = argv[i];
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) {
        switches_[word.substr(2)] = "";
      } else {
        switches_[word.substr(2, equals - 2)] = word.substr(equals + 1);
      }
    } else {
      arguments_.push_back(word);
    }
  }
}

bool CefCommandLine::HasSwitch(const std::string& name) const { return switches_.count(name) != 0; }

std::string CefCommandLine::GetSwitchValue(const std::string& name) const {
  const auto found = switches_.find(name);
  return found == switches_.end() ? std::string() : found->second;
}

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
  CefCommandLine commandLine;
  commandLine.InitFromArgv(args.argc, args.argv);
  if (!commandLine.HasSwitch(kProcessTypeSwitch)) return -1;  // the browser process
  // A sub-process: the renderer initialises its script engine, then ends;
  // nothing is rendered by this engine.
  if (application && commandLine.GetSwitchValue(kProcessTypeSwitch) == "renderer") {
    if (CefRenderProcessHandler* handler = application->GetRenderProcessHandler()) handler->OnWebKitInitialized();
  }
  return 0;
}

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> application, void*) {
  CefBrowserProcessHandler* handler = application ? application->GetBrowserProcessHandler() : nullptr;
  {
    os::MutexLock lock(g_engineMutex);
    g_initialized = true;
    g_settings = settings;
    g_application = application;
  }
  if (handler != nullptr) handler->OnContextInitialized();
  return true;
}

void CefShutdown() {
  os::MutexLock lock(g_engineMutex);
  g_initialized = false;
  g_application.reset();
}

void CefEnableHighDPISupport() {}

namespace cef_testing {

bool IsInitialized() {
  os::MutexLock lock(g_engineMutex);
  return g_initialized;
}

CefSettings LastSettings() {
  os::MutexLock lock(g_engineMutex);
  return g_settings;
}

}  // namespace cef_testing
