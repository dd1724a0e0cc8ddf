// The program's entry on this system.
#include "app/program.h"
#include "browser/cef.h"
#include "os/desktop.h"

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();
  // The user's X11 session when there is one; tests and the run tool's demo
  // enter at wWinMain and keep the in-process desktop.
  os::StartDesktop();
  // The chat pages run in headless Chromium when it is installed; without
  // it the in-process engine keeps the program whole but shows no page.
  if (std::filesystem::path chromium = CefFindInstalledChromium(); !chromium.empty()) {
    CefUseChromium(CefChromiumOptions{chromium, {}, {}});
  }
  return wWinMain(argc, argv);
}
