// The program's entry. Start-up and shut-down grow here as the shell is built.
#include <csignal>
#include <cstdio>

int main() {
  // Wait for the session to end us; SIGINT and SIGTERM end the program cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::puts("talvex: running; press Ctrl+C to stop");
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  std::puts("talvex: stopped");
  return 0;
}
