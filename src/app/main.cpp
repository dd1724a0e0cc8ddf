// The program's entry on this system: the ending signals become a shut-down
// request on the UI thread, then the program's own entry runs.
#include <pthread.h>

#include <csignal>
#include <thread>

#include "app/program.h"

int main(int argc, char** argv) {
  // Block the ending signals before any thread starts, so every thread
  // inherits the mask and only the waiter below receives them: no work is
  // ever done inside a signal handler.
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

  return wWinMain(argc, argv);
}
