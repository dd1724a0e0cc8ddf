// The program's entry on this system.
#include "app/program.h"
#include "os/desktop.h"

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();
  // The user's X11 session when there is one; tests and the run tool's demo
  // enter at wWinMain and keep the in-process desktop.
  os::StartDesktop();
  return wWinMain(argc, argv);
}
