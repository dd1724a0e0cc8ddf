// The screen-capture overlay: one SetSelection as a drag makes it (no pixel
// work: the target is under 20 us), and the "btn_trans" pipeline (cut of
// the marked image, JPEG, Base64, form encoding) for a whole-screen mark at
// 1920 x 1080 and 3840 x 2160 (target under 250 ms at 3840 x 2160).
#include <benchmark/benchmark.h>

#include "config/app_config.h"
#include "os/paths.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "support/installed.h"
#include "support/pattern_screen.h"
#include "support/temp_folder.h"
#include "translate/scr_capture_wnd.h"
#include "uilib/paint_manager.h"

namespace {

// An overlay open on a screen of the given size, as the main window opens it.
class OpenOverlay {
 public:
  OpenOverlay(int width, int height) {
    os::GetInProcessWindowServer().SetScreenSize(width, height);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_SKIN_DIR).c_str());
    capture = GetScrCaptureWnd();
    capture->Create(nullptr, L"", os::WS_POPUP | os::WS_VISIBLE, os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW);
    os::RunUntilIdle();
  }
  ~OpenOverlay() {
    os::DestroyWindow(capture->GetHWND());
    os::RunUntilIdle();
  }
  CScrCaptureWnd* capture = nullptr;

 private:
  testsupport::PatternScreen screen_{os::GetInProcessWindowServer()};
  testsupport::Installed<os::IWindowServer> guard_{os::InstallWindowServer, &screen_};
};

testsupport::ScopedProgramFolders& Folders() {
  static testsupport::ScopedProgramFolders folders;
  return folders;
}

void SetSelectionDuringDrag(benchmark::State& state) {
  Folders();
  OpenOverlay overlay(1920, 1080);
  int step = 0;
  for (auto _ : state) {
    const int d = step++ % 400;
    overlay.capture->SetSelection(100 + d, 80 + d / 2, 900 - d, 500 - d / 2);
  }
}
BENCHMARK(SetSelectionDuringDrag)->Unit(benchmark::kMicrosecond);

void TranslatePipeline(benchmark::State& state) {
  Folders();
  OpenOverlay overlay(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  overlay.capture->SetSelection(0, 0, 0, 0);
  for (auto _ : state) {
    overlay.capture->CutImage();
    benchmark::DoNotOptimize(overlay.capture->EncodeRequestText());
  }
}
BENCHMARK(TranslatePipeline)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
