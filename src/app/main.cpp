// The program's entry on this system.
#include "app/program.h"
#include "browser/cef.h"
#include "os/audio_output_pulse.h"
#include "os/desktop.h"
#include "os/media_player.h"
#include "uilib/pango_text_engine.h"
#include "uilib/present_surface.h"
#include "uilib/sni_tray_area.h"

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();
  // The user's X11 session when there is one; tests and the run tool's demo
  // enter at wWinMain and keep the in-process desktop.
  if (os::StartDesktop() == os::DesktopKind::X11) {
    // Spoken translations are heard through the user's sound server; the
    // output is never destroyed: a play may still run at exit.
    os::InstallAudioOutput(os::MakePulseAudioOutput().release());
    // The tray icon on the session's tray host, by the main window's icon
    // ids (connected, disconnected); without a session bus the in-process
    // tray stays and nothing is shown.
    if (SniTrayArea* tray = SniTrayArea::Connect({}, {{101, "input-mouse"}, {102, "network-offline"}}).release()) {
      InstallTrayArea(tray);
    }
    // The windows' frames go to the screen, drawn with the desktop's fonts;
    // never destroyed, as the backends are not.
    InstallPresentSurface(new DesktopPresentSurface);
    uilib::InstallTextEngine(new uilib::PangoTextEngine);
  }
  // The chat pages run in headless Chromium when it is installed; without
  // it the in-process engine keeps the program whole but shows no page.
  if (std::filesystem::path chromium = CefFindInstalledChromium(); !chromium.empty()) {
    CefUseChromium(CefChromiumOptions{chromium, {}, {}});
  }
  return wWinMain(argc, argv);
}
