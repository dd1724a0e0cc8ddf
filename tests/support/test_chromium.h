// Headless Chromium for a test against the loopback peers: the installed
// shell, a home folder whose NSS database trusts the test CA (verification
// stays on), and Chromium's no-sandbox switch only when the test runs as
// root (as CI does), where Chromium's sandbox refuses to start.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "browser/cef.h"
#include "os/window_system.h"
#include "support/test_ca.h"

namespace testsupport {

// nullopt when Chromium is not installed or the database could not be made.
inline std::optional<CefChromiumOptions> TestChromium(const TestCa& ca, const std::filesystem::path& home) {
  CefChromiumOptions options;
  options.program = CefFindInstalledChromium();
  if (options.program.empty() || !TrustInNssDatabase(ca, home)) return std::nullopt;
  if (::geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.environment.emplace_back("HOME", home.string());
  return options;
}

// Starts the engine on Chromium with app as the render process's object, as
// the program's start-up does; false when it does not start.
inline bool StartChromiumEngine(const CefChromiumOptions& options, CefRefPtr<CefApp> app) {
  os::EnsureThreadQueue();
  CefUseChromium(options);
  CefSetRenderProcessApp(app);
  char program[] = "talvex";
  char* argv[] = {program, nullptr};
  return CefInitialize(CefMainArgs(1, argv), CefSettings(), nullptr, nullptr);
}

// Ends what StartChromiumEngine started.
inline void StopChromiumEngine() {
  CefShutdown();
  CefUseChromium(std::nullopt);
  CefSetRenderProcessApp(nullptr);
}

}  // namespace testsupport
