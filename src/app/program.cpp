#include "app/program.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/crash_handler.h"
#include "app/main_wnd.h"
#include "app/program_seams.h"
#include "app/startup.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "browser/cef.h"
#include "chat/browser_app.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/module_resource.h"
#include "os/network.h"
#include "os/paths.h"
#include "os/single_instance.h"
#include "os/thread_annotations.h"
#include "os/window_system.h"
#include "translate/translate_engine.h"
#include "translate/word_capture.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "uilib/skin_password.h"
#include "voice/text_plan.h"

namespace {

// Fixed values of the start-up.
constexpr const char* kCefLibraryFolder = "cef_4430";
constexpr const char* kProcessTypeSwitch = "type";
constexpr const char* kCefCacheFolder = "TxCache";
constexpr const char* kCefLocale = "zh-CN";
constexpr const wchar_t* kSkinFolder = L"skin/Talvex/";
constexpr const char* kSkinResourceName = "IDR_ZIPRES";
constexpr const char* kSkinResourceType = "ZIPRES";
constexpr int kResourceTypeZipResource = 4;
constexpr std::uint32_t kMainWindowStyle = 0x10CF0000;  // overlapped window, visible

os::Mutex g_recorderMutex;
std::function<void(std::string_view)> g_stepRecorder GUARDED_BY(g_recorderMutex);

void Step(std::string_view name) {
  std::function<void(std::string_view)> recorder;
  {
    os::MutexLock lock(g_recorderMutex);
    recorder = g_stepRecorder;
  }
  if (recorder) recorder(name);
}

// The single-instance lock lives for the whole run; the relaunch releases it
// before the new process starts.
std::unique_ptr<os::SingleInstanceLock> g_instanceLock;

// The UI thread, for shut-down requests from other threads.
os::Mutex g_uiThreadMutex;
std::thread::id g_uiThread GUARDED_BY(g_uiThreadMutex);
// A request that came before the UI thread could take it is taken up when
// the main window exists.
std::atomic<bool> g_shutdownRequested{false};

std::string ChannelUtf8() { return WideStringToUtf8(AnsiToWide(CAppConfig::Instance()->GetChannel())); }

void StartDetached(unsigned (*body)(void*)) { std::thread([body] { body(nullptr); }).detach(); }

}  // namespace

namespace startup_testing {
void SetStepRecorder(std::function<void(std::string_view)> recorder) {
  os::MutexLock lock(g_recorderMutex);
  g_stepRecorder = std::move(recorder);
}
}  // namespace startup_testing

bool IsWindows81OrGreater() { return false; }

void LoadSkinResource() {
  CPaintManagerUI::SetResourceType(kResourceTypeZipResource);
  const CDuiString path = CPaintManagerUI::GetInstancePath() + CDuiString(kSkinFolder);
  CPaintManagerUI::SetResourcePath(path.GetData());
  const std::optional<std::string> archive = os::LoadModuleResource(kSkinResourceName, kSkinResourceType);
  if (!archive || archive->empty()) return;  // no skin; no message
  CPaintManagerUI::SetResourceZip(archive->data(), static_cast<unsigned>(archive->size()), kSkinPassword);
  CResourceManager::GetInstance()->LoadResource(STRINGorID(L"res.xml"), nullptr);
}

bool InitApplication() {
  CAppConfig* config = CAppConfig::Instance();
  if (config->m_isFirst == 0) ApplyFirstRunDefaults(*config, config->DetectUiLanguage());
  StartDetached(StartupReportThread);

  const std::string channel = ChannelUtf8();
  g_instanceLock = std::make_unique<os::SingleInstanceLock>(channel);
  if (g_instanceLock->AlreadyExists()) {
    // The first instance then shows its settings window, as on a tray click.
    os::SendTrayClickNotice(channel);
    g_instanceLock.reset();
    return true;
  }
  // The notice reaches the main window once it exists; before, it is lost.
  g_instanceLock->ListenForTrayClicks(
      [] { os::PostMessageW(FindMainWindow(), UM_TRAY_ICON, 0, os::WM_LBUTTONUP); });
  return false;
}

void RequestShutdown() {
  g_shutdownRequested = true;
  // Typing in progress holds the UI thread: it ends before its next key.
  StopTextOutput();
  std::thread::id ui;
  {
    os::MutexLock lock(g_uiThreadMutex);
    ui = g_uiThread;
  }
  os::PostThreadTask(ui, [] {
    const os::WindowHandle main = FindMainWindow();
    if (main != nullptr) {
      os::DestroyWindow(main);  // its destroy handler posts the quit message
    } else {
      os::PostQuitMessage(0);
    }
  });
}

void RequestShutdownReleasingInstanceLock() {
  std::thread::id ui;
  {
    os::MutexLock lock(g_uiThreadMutex);
    ui = g_uiThread;
  }
  // Queued before the shut-down's own task, so it runs first.
  os::PostThreadTask(ui, [] {
    if (g_instanceLock) g_instanceLock->Release();
  });
  RequestShutdown();
}

void ShutDownOnEndingSignals() {
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  std::thread([endSignals] {
    for (;;) {
      int received = 0;
      if (sigwait(&endSignals, &received) == 0) RequestShutdown();
    }
  }).detach();
}

int wWinMain(int argc, char** argv) {
  InstallProgramSeams();
  Step("settings");
  CAppConfig* config = CAppConfig::Instance();
  config->m_hidReceiver.store(nullptr);
  Step("network library");
  os::InitNetworkLibrary();
  Step("crash filter");
  InstallCrashHandler();
  // The browser engine's libraries are found through the loader's own path
  // here: the library folder needs no setting.
  Step("library folder");
  (void)kCefLibraryFolder;

  Step("process dispatch");
  CefMainArgs mainArgs(argc, argv);
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(argc, argv);
  CefRefPtr<CefApp> application;
  if (commandLine->GetSwitchValue(kProcessTypeSwitch) == "renderer") {
    application = new CRendererApp();
  } else {
    application = new CBrowserApp();
  }
  const int subProcessCode = CefExecuteProcess(mainArgs, application, nullptr);
  if (subProcessCode >= 0) return subProcessCode;

  {
    os::MutexLock lock(g_uiThreadMutex);
    g_uiThread = std::this_thread::get_id();
  }
  os::EnsureThreadQueue();

  Step("init application");
  if (InitApplication()) return 0;

  Step("skin");
  CPaintManagerUI::SetInstance(nullptr);
  LoadSkinResource();
  Step("dpi awareness");
  if (IsWindows81OrGreater()) {
    // Per-monitor awareness has no counterpart here.
  }
  Step("usb scan");
  StartDetached(UsbScanThread);
  Step("browser dpi");
  CefEnableHighDPISupport();
  CPaintManagerUI::SetAllDPI(config->GetScreenDpi());

  Step("browser engine");
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.command_line_args_disabled = 1;
  settings.persist_user_preferences = 1;
  settings.cache_path = os::ProgramFileForWriting(kCefCacheFolder).string();
  settings.locale = kCefLocale;
  // The pages' render process is a thread of this program.
  CefSetRenderProcessApp(new CRendererApp());
  CefInitialize(mainArgs, settings, application, nullptr);

  Step("main window");
  auto* mainWnd = new CMainWnd();
  if (mainWnd->Create(nullptr, kMainWindowClass, kMainWindowStyle, 0, 0, 0, 800, 572) == nullptr) {
    // Without its window nothing could ever end the message loop: stop here,
    // and say so, instead of running forever with no window.
    std::fprintf(stderr, "talvex: the main window could not be created (is the skin missing?)\n");
    delete mainWnd;
    g_instanceLock.reset();
    return 1;
  }
  mainWnd->CenterWindow();
  mainWnd->ShowWindow(false, true);
  if (g_shutdownRequested) RequestShutdown();

  Step("message loop");
  CPaintManagerUI::MessageLoop();

  // Windows still open (the settings window lives for the whole run) are
  // destroyed with their objects now, so the program ends with nothing left.
  for (os::WindowHandle window : os::EnumerateWindows()) {
    if (os::GetWindowThread(window) == std::this_thread::get_id()) os::DestroyWindow(window);
  }
  Step("delete main window");
  delete mainWnd;
  Step("ui library");
  CPaintManagerUI::Term();
  Step("browser shutdown");
  CefShutdown();
  Step("word capture");
  UnloadWordCapture();
  Step("translation workers");
  StopTranslationWorkers();
  Step("network cleanup");
  os::CleanupNetworkLibrary();
  if (CWindowManager::GetInstance()->IsRelaunchSet()) {
    Step("relaunch");
    // Release the lock first, or the new process finds it held and ends.
    if (g_instanceLock) g_instanceLock->Release();
    RelaunchProgram();
  }
  g_instanceLock.reset();
  return 0;
}
