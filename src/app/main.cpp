// The program's entry on this system.
#include "app/program.h"

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();
  return wWinMain(argc, argv);
}
