// The program's entry. Start-up and shut-down grow here as the shell is built.
#include <pthread.h>

#include <csignal>
#include <cstdio>

#include "config/app_config.h"
#include "os/network.h"

int main() {
  // Block the ending signals before any thread starts, so only the wait
  // below receives them and the program ends through its own shut-down.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  CAppConfig* config = CAppConfig::Instance();  // loads custom.ini once
  os::InitNetworkLibrary();

  std::printf("talvex: running (UI language %s, mouse type %s); Ctrl+C stops it\n",
              config->DetectUiLanguage().c_str(), config->GetMouseType().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&endSignals, &received);

  os::CleanupNetworkLibrary();
  std::puts("talvex: stopped");
  return 0;
}
