// Presenting a full repaint on an X11 desktop (an Xvfb named with --x11=:N):
// the whole window invalidated, then WM_PAINT paints the control tree into
// its bitmap and the window display puts the frame on the X window and waits
// for the server. Measured for the settings window and for the drawing
// overlay maximised to the screen (1920 x 1080, 1,000 pen points; target
// under 8 ms, so drawing keeps up with the 10 ms pen timer), p50 and p99;
// then the CPU the program uses with both windows hidden, over a few seconds.
#include <sys/resource.h>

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
#include "support/installed.h"
#include "support/temp_folder.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"
#include "uilib/present_surface.h"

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

}  // namespace

int main(int argc, char** argv) {
  int frames = 200;
  double idleSeconds = 5;
  std::string display;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--frames=", 0) == 0) {
      frames = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--idle-seconds=", 0) == 0) {
      idleSeconds = std::max(0.5, std::atof(arg.c_str() + 15));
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
  std::printf("talvex full repaints presented on the X11 desktop %s\n", display.c_str());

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
  // Idle: the UI thread waits in its message loop and the window display's
  // event thread in poll, as in the program; a timer thread ends the loop.
  const double cpuBefore = CpuSeconds();
  const auto idleStart = Clock::now();
  const std::thread::id uiThread = std::this_thread::get_id();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    os::PostThreadTask(uiThread, [] { os::PostQuitMessage(0); });
  });
  os::RunMessageLoop();
  stopper.join();
  const double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
  std::printf("  idle with both windows hidden, %.1f s: %.3f %% of a core\n", wall,
              100.0 * (CpuSeconds() - cpuBefore) / wall);
  os::testing::ResetWindowSystem();
  return 0;
}
