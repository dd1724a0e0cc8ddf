#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "os/desktop.h"
#include "os/x11_clipboard.h"
#include "os/x11_hot_keys.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_raw_input.h"
#include "os/x11_window_display.h"
#include "os/x11_window_server.h"

namespace os {

DesktopKind ChooseDesktop(const char* forced, const char* display) {
  const std::string_view choice = forced != nullptr ? forced : "";
  if (choice == "inprocess") return DesktopKind::InProcess;
  if (choice == "x11") return DesktopKind::X11;
  return display != nullptr && *display != '\0' ? DesktopKind::X11 : DesktopKind::InProcess;
}

DesktopKind StartDesktop() {
  const char* forced = std::getenv("TALVEX_DESKTOP");
  if (forced != nullptr && *forced != '\0' && std::string_view(forced) != "inprocess" &&
      std::string_view(forced) != "x11") {
    std::fprintf(stderr, "talvex: TALVEX_DESKTOP=%s is neither inprocess nor x11; using the in-process desktop\n",
                 forced);
    return DesktopKind::InProcess;
  }
  const char* display = std::getenv("DISPLAY");
  if (ChooseDesktop(forced, display) == DesktopKind::InProcess) return DesktopKind::InProcess;
  // The typing backend ends with the process, so the keycodes it bound go
  // back (a late caller then gets the in-process twin); the others are
  // never destroyed: a thread still running at exit may reach them.
  struct EndsWithTheProcess {
    std::unique_ptr<X11InputSynthesizer> synthesizer = X11InputSynthesizer::Connect(nullptr);
    // The user's keys and clicks for the hooks; it asks the synthesizer, so it ends first.
    std::unique_ptr<X11RawInput> rawInput =
        synthesizer ? X11RawInput::Connect(nullptr, synthesizer.get()) : nullptr;
    ~EndsWithTheProcess() {
      rawInput.reset();
      if (synthesizer) InstallInputSynthesizer(nullptr);
    }
  };
  static EndsWithTheProcess typing;
  X11InputSynthesizer* const synthesizer = typing.synthesizer.get();
  if (synthesizer == nullptr) {
    std::fprintf(stderr, "talvex: no X11 desktop at DISPLAY=%s (or it lacks XTest); using the in-process desktop\n",
                 display != nullptr ? display : "");
    return DesktopKind::InProcess;
  }
  X11WindowServer* const windowServer = X11WindowServer::Connect(nullptr).release();
  X11Clipboard* const clipboard = X11Clipboard::Connect(nullptr).release();
  X11HotKeys* const hotKeys = X11HotKeys::Connect(nullptr).release();
  X11WindowDisplay* const windowDisplay = X11WindowDisplay::Connect(nullptr).release();
  if (hotKeys != nullptr) {
    synthesizer->SetPressGuard([hotKeys](unsigned keycode, const std::function<void()>& press) {
      hotKeys->WithoutGrabsOf(keycode, press);
    });
    InstallHotKeyGrabs(hotKeys);
  }
  InstallInputSynthesizer(synthesizer);
  if (windowServer != nullptr) InstallWindowServer(windowServer);
  if (clipboard != nullptr) InstallClipboard(clipboard);
  if (windowDisplay != nullptr) InstallWindowDisplay(windowDisplay);
  return DesktopKind::X11;
}

}  // namespace os
