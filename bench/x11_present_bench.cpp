// Presenting a full repaint on an X11 desktop (an Xvfb named with --x11=:N):
// the whole window invalidated, then WM_PAINT paints the control tree into
// its bitmap and the window display puts the frame on the X window and waits
// for the server. Measured for the settings window and for the drawing
// overlay maximised to the screen (1920 x 1080, 1,000 pen points; target
// under 8 ms, so drawing keeps up with the 10 ms pen timer), p50 and p99.
// Then the CPU the program uses while idle with both windows hidden and its
// tray icon shown, over a few seconds each: first on the in-process tray
// area, then as a StatusNotifierItem registered with a test watcher on a
// private session bus (target: no more than the first plus 0.1 % of a
// core). The bus and the watcher run in processes of their own, so their
// CPU is not counted. With --compositor a stand-in owns the screen's
// compositing-manager selection, so the frames take the ARGB visual's path
// (premultiplied pixels).
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/overlays.h"
#include "os/paths.h"
#include "os/window_display.h"
#include "os/x11_window_display.h"
#include "percentiles.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/installed.h"
#include "support/x11_test_client.h"
#include "support/temp_folder.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"
#include "uilib/present_surface.h"
#include "uilib/sni_tray_area.h"
#include "uilib/tray_icon.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Full repaints of window, each invalidated whole and pumped until presented.
void MeasureRepaints(WindowImplBase& window, const char* name, int frames) {
  CPaintManagerUI& pm = window.GetPaintManager();
  const os::Rect rect = os::GetWindowRect(window.GetHWND());
  os::RunUntilIdle();
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto start = Clock::now();
    pm.Invalidate();
    os::RunUntilIdle();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::printf("  %s (%ld x %ld), %d full repaints presented:\n", name, rect.Width(), rect.Height(), frames);
  PrintPercentiles(times);
}

// Idle: the UI thread waits in its message loop and the backends' threads
// in poll, as in the program; a timer thread ends the loop. The process's
// CPU per wall second, in % of a core.
double IdleCpu(double seconds) {
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  const std::thread::id uiThread = std::this_thread::get_id();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    os::PostThreadTask(uiThread, [] { os::PostQuitMessage(0); });
  });
  os::RunMessageLoop();
  stopper.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (CpuSeconds() - cpuBefore) / wall;
}

// A tray host in a child process: a StatusNotifierWatcher on the bus at
// address that writes one byte to the pipe when it is up and another when
// an item has registered, and ends when the parent closes its end.
struct WatcherProcess {
  pid_t pid = -1;
  int fromWatcher = -1;  // the watcher's bytes
  int toWatcher = -1;    // closed: the watcher ends

  bool Start(const std::string& address) {
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      int result = 1;
      {
        testsupport::FakeStatusNotifierWatcher watcher(address);
        if (watcher.ok()) {
          const char byte = 1;
          [[maybe_unused]] ssize_t n = write(up[1], &byte, 1);
          // However long the repaints before take, until the parent lets go.
          pollfd parent{down[0], POLLIN, 0};
          while (poll(&parent, 1, 0) == 0) {
            if (watcher.WaitFor([&] { return !watcher.Registrations().empty(); }, std::chrono::milliseconds(100))) {
              n = write(up[1], &byte, 1);
              break;
            }
          }
          char ignored = 0;
          n = read(down[0], &ignored, 1);  // until the parent lets go
          result = 0;
        }
      }
      _exit(result);
    }
    close(up[1]);
    close(down[0]);
    fromWatcher = up[0];
    toWatcher = down[1];
    return Next(std::chrono::seconds(10));
  }
  // The watcher's next byte within timeout.
  bool Next(std::chrono::milliseconds timeout) const {
    pollfd wait{fromWatcher, POLLIN, 0};
    char byte = 0;
    return poll(&wait, 1, static_cast<int>(timeout.count())) > 0 && read(fromWatcher, &byte, 1) == 1;
  }
  ~WatcherProcess() {
    if (pid <= 0) return;
    close(toWatcher);
    close(fromWatcher);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int frames = 200;
  double idleSeconds = 5;
  std::string display;
  bool underCompositor = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--frames=", 0) == 0) {
      frames = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--idle-seconds=", 0) == 0) {
      idleSeconds = std::max(0.5, std::atof(arg.c_str() + 15));
    } else if (arg == "--compositor") {
      underCompositor = true;
    } else if (arg.rfind("--x11=", 0) == 0) {
      display = arg.substr(6);
    } else {
      std::fprintf(stderr, "talvex_x11_present_bench: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (display.empty()) {
    std::fprintf(stderr, "talvex_x11_present_bench: name an X11 display (an Xvfb) with --x11=:N\n");
    return 2;
  }
  // Forked before any thread of ours starts.
  testsupport::PrivateSessionBus bus;
  WatcherProcess watcher;
  const bool trayHost = !bus.address().empty() && watcher.Start(bus.address());
  if (!trayHost) {
    std::fprintf(stderr,
                 "talvex_x11_present_bench: no tray host on a private session bus (%s); the tray case is left out\n",
                 bus.address().empty() ? bus.why().c_str() : "the watcher did not start");
  }
  std::unique_ptr<testsupport::X11CompositorStandIn> compositor;
  if (underCompositor) compositor = std::make_unique<testsupport::X11CompositorStandIn>(display.c_str());
  auto windowDisplay = os::X11WindowDisplay::Connect(display.c_str());
  if (!windowDisplay) {
    std::fprintf(stderr, "talvex_x11_present_bench: no X11 display with the Shape extension at %s\n",
                 display.c_str());
    return 1;
  }
  testsupport::ScopedProgramFolders folders;
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_SKIN_DIR).c_str());
  DesktopPresentSurface surface;
  testsupport::Installed<os::IWindowDisplay> shown(os::InstallWindowDisplay, windowDisplay.get());
  testsupport::Installed<IPresentSurface> presented(InstallPresentSurface, &surface);
  std::printf("talvex full repaints presented on the X11 desktop %s%s\n", display.c_str(),
              underCompositor ? ", under a compositor (ARGB visual)" : "");

  // Both delete themselves when their windows end, with the window system.
  auto* settings = new CSetWnd();
  if (settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100) == nullptr) {
    std::fprintf(stderr, "talvex_x11_present_bench: the settings window was not created\n");
    return 1;
  }
  os::ShowWindow(settings->GetHWND(), os::SW_SHOWNOACTIVATE);
  MeasureRepaints(*settings, "the settings window", frames);

  auto* overlay = new CHuabiWnd();
  if (overlay->Create(nullptr, L"huabi", 0x80880000, os::WS_EX_TOOLWINDOW | os::WS_EX_TRANSPARENT) == nullptr ||
      overlay->GetDrawPanel() == nullptr) {
    std::fprintf(stderr, "talvex_x11_present_bench: the drawing overlay was not created\n");
    return 1;
  }
  CDrawPanelUI& panel = *overlay->GetDrawPanel();
  panel.m_penWidth = 4;
  panel.m_penColor = 0xFFFF0000;
  // A hand's path: strokes of 200 points wandering over the screen.
  std::uint32_t seed = 12345;
  os::Point p{960, 540};
  for (int i = 0; i < 1000; ++i) {
    if (i % 200 == 0) panel.m_strokes.emplace_back();
    seed = seed * 1664525u + 1013904223u;
    p.x = (p.x + static_cast<long>(seed >> 28) - 7 + 1920) % 1920;
    p.y = (p.y + static_cast<long>((seed >> 24) & 15) - 7 + 1080) % 1080;
    panel.m_strokes.back().push_back(p);
  }
  // Maximised as the pen shows it, without its sampling timer.
  os::ShowWindow(overlay->GetHWND(), os::SW_MAXIMIZE);
  MeasureRepaints(*overlay, "the drawing overlay, 1,000 points", frames);

  os::ShowWindow(overlay->GetHWND(), os::SW_HIDE);
  os::ShowWindow(settings->GetHWND(), os::SW_HIDE);
  os::RunUntilIdle();
  // The tray icon as the main window shows it: its icon by connection state, its tooltip.
  os::WindowCreateParams params;
  params.className = L"TalvexBenchTrayOwner";
  params.proc = [](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  const HWND owner = os::CreateWindowW(params);
  CTrayIcon tray;
  tray.CreateTrayIcon(owner, 101, L"Talvex");
  tray.SetShowIcon();
  const double inProcess = IdleCpu(idleSeconds);
  std::printf("  idle, both windows hidden, tray icon in process, %.1f s: %.3f %% of a core\n", idleSeconds,
              inProcess);
  if (trayHost) {
    std::unique_ptr<SniTrayArea> area =
        SniTrayArea::Connect(bus.address(), {{101, "input-mouse"}, {102, "network-offline"}});
    if (area != nullptr) {
      ITrayArea* before = InstallTrayArea(area.get());
      tray.SetHideIcon();
      tray.SetShowIcon();  // told again to the area now in force
      if (watcher.Next(std::chrono::seconds(10))) {
        os::RunUntilIdle();
        const double onBus = IdleCpu(idleSeconds);
        std::printf("  idle, both windows hidden, tray icon a StatusNotifierItem, %.1f s: %.3f %% of a core "
                    "(%+.3f; target at most +0.100)\n",
                    idleSeconds, onBus, onBus - inProcess);
      } else {
        std::fprintf(stderr, "talvex_x11_present_bench: the tray icon did not register with the watcher\n");
      }
      tray.DeleteTrayIcon();
      InstallTrayArea(before);
    }
  }
  os::DestroyWindow(owner);
  os::testing::ResetWindowSystem();
  return 0;
}
