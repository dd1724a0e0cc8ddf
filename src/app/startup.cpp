#include "app/startup.h"

#include <spawn.h>
#include <sys/types.h>

#include <fstream>
#include <mutex>

#include "app/connection_state.h"
#include "cloud/event_log.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/autostart.h"
#include "os/thread_annotations.h"

extern char** environ;

namespace {

struct FirstRunRow {
  const char* language;      // the detected code, compared exactly
  const char* translateTo;   // translation target
  const char* searchEngine;  // web search engine
};

constexpr FirstRunRow kFirstRunRows[] = {
    {"ZH_CN", "EN_US", "baidu"},  {"EN_US", "ZH_CN", "google"}, {"JA_JP", "ZH_CN", "google"},
    {"VI_VN", "ZH_CN", "google"}, {"RU_RU", "ZH_CN", "yandex"}, {"KO_KR", "ZH_CN", "google"},
    {"ID_ID", "ZH_CN", "google"},
};

os::Mutex g_relaunchMutex;
std::string g_relaunchExecutable GUARDED_BY(g_relaunchMutex);

// Opened when the program loads, shared with other writers, closed at exit.
std::ofstream g_xfTrace("xf.json", std::ios::app);

}  // namespace

void ApplyFirstRunDefaults(CAppConfig& config, const std::string& languageCode) {
  const FirstRunRow* row = nullptr;
  for (const FirstRunRow& candidate : kFirstRunRows) {
    if (languageCode == candidate.language) row = &candidate;
  }
  config.SetDisplayLanguage(languageCode);
  config.SetLanguage(languageCode);
  config.SetTranslateTarget(row != nullptr ? row->translateTo : "ZH_CN");
  config.SetSearchEngine(row != nullptr ? row->searchEngine : "google");
  config.SetScreenTargetLan(languageCode);
  config.SetScreenInputLan(row != nullptr ? languageCode : "EN_US");
  config.SetGetwordTarget(languageCode);
}

unsigned StartupReportThread(void*) {
  CAppConfig* config = CAppConfig::Instance();
  const int isFirst = config->m_isFirst;
  const std::string startup = config->GetStartup();
  if (isFirst == 0) {
    config->SetAutoStart();
    config->SetIsFirst(1);
    PostEventLog(4, WideToAnsi(L"新装用户"), "");
  } else if (startup == "on") {
    PostEventLog(3, WideToAnsi(L"启动软件"), "");
  }
  return 0;
}

unsigned UsbScanThread(void*) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceConnected = config->DetectUsbDevice();
  // The main window may have started its reader before the ids were stored.
  StartReceiverReaderAfterScan();
  return 0;
}

std::ostream& XfTraceStream() { return g_xfTrace; }

namespace startup_testing {
void SetRelaunchExecutable(const std::string& path) {
  os::MutexLock lock(g_relaunchMutex);
  g_relaunchExecutable = path;
}
}  // namespace startup_testing

bool RelaunchProgram() {
  std::string executable;
  {
    os::MutexLock lock(g_relaunchMutex);
    executable = g_relaunchExecutable;
  }
  if (executable.empty()) executable = os::ExecutablePath().string();
  if (executable.empty()) return false;
  // The program's own argument form: the executable followed by "-reboot".
  char* const argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("-reboot"), nullptr};
  pid_t child = 0;
  return posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, environ) == 0;
}
