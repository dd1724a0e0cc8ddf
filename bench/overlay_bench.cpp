// The presentation overlays' painting: one repaint of the drawing overlay at
// 1920 x 1080 after 1,000 and 10,000 sampled points (every point repaints
// every stroke; the target is under 16 ms at 10,000), and one magnifier
// frame: a 200 x 200 square of the screen copy stretched to 400 x 400 with
// the round clip (target under 1 ms, as it runs every 10 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/overlays.h"
#include "uilib/render_engine.h"
#include "uilib/window_image.h"

namespace {

void DrawingRepaint(benchmark::State& state) {
  CDrawPanelUI panel;
  panel.SetPos(CDuiRect(0, 0, 1920, 1080), false);
  panel.m_penWidth = 4;
  panel.m_penColor = 0xFFFF0000;
  // A hand's path: strokes of 200 points wandering over the screen.
  std::uint32_t seed = 12345;
  os::Point p{960, 540};
  for (int i = 0; i < state.range(0); ++i) {
    if (i % 200 == 0) panel.m_strokes.emplace_back();
    seed = seed * 1664525u + 1013904223u;
    p.x = (p.x + static_cast<long>(seed >> 28) - 7 + 1920) % 1920;
    p.y = (p.y + static_cast<long>((seed >> 24) & 15) - 7 + 1080) % 1080;
    panel.m_strokes.back().push_back(p);
  }
  CArgbBitmap screen(1920, 1080);
  for (auto _ : state) {
    screen.Fill(0);
    panel.PaintBkColor(&screen);
    benchmark::DoNotOptimize(screen.GetBits());
  }
}
BENCHMARK(DrawingRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void MagnifierFrame(benchmark::State& state) {
  CArgbBitmap snapshot(1920, 1080);
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) snapshot.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y));
  }
  const os::WindowRegion round{os::WindowRegion::Kind::Ellipse, {}, os::Rect{0, 0, 400, 400}};
  CArgbBitmap frame(400, 400);
  for (auto _ : state) {
    CRenderEngine::StretchBitmap(&frame, snapshot, CDuiRect(0, 0, 400, 400), CDuiRect(860, 440, 1060, 640));
    ClipToWindowRegion(frame, round);
    benchmark::DoNotOptimize(frame.GetBits());
  }
}
BENCHMARK(MagnifierFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
