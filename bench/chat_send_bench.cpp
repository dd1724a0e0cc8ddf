// The chat window's SendText on headless Chromium against the fake chat site
// on loopback: the time from the call to the site hearing of the page
// function's call (the page reports each call back at once, so the report's
// round trip is part of it); p50 and p99 over 200 sends, target p99 below
// 100 ms. Skipped when Chromium is not installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef.h"
#include "chat/browser_app.h"
#include "chat/chat_wnd.h"
#include "config/app_config.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "percentiles.h"
#include "support/fake_chat_site.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"
#include "uilib/paint_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pumps this thread's queue until the site has heard of more than count
// calls; false after the time.
bool WaitForCalls(const testsupport::FakeChatSite& site, std::size_t count, std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  while (site.Calls().size() <= count) {
    if (Clock::now() > deadline) return false;
    os::RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

void BM_SendTextToThePageFunction(benchmark::State& state) {
  static testsupport::ScopedProgramFolders folders;
  testsupport::TestCa ca;
  testsupport::TempFolder home;
  const std::optional<CefChromiumOptions> chromium = testsupport::TestChromium(ca, home.path());
  if (!chromium) {
    state.SkipWithError("chromium-headless-shell is not installed");
    return;
  }
  testsupport::FakeChatSite site(ca);
  if (!site.Start()) {
    state.SkipWithError("the fake chat site could not listen");
    return;
  }
  CAppConfig* config = CAppConfig::Instance();
  using W = CAppConfig::WebService;
  config->SetWebService(W::kChatHost, site.Origin().substr(std::string("https://").size()));
  config->SetWebService(W::kChatDomain, "127.0.0.1");
  config->SetMouseType("50");

  os::EnsureThreadQueue();
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_SKIN_DIR).c_str());
  CefUseChromium(chromium);
  CefSetRenderProcessApp(new CRendererApp());
  char program[] = "talvex";
  char* argv[] = {program, nullptr};
  CefInitialize(CefMainArgs(1, argv), CefSettings(), new CBrowserApp(), nullptr);
  auto* window = new CChatCefWnd();
  window->Create(nullptr, L"NorbrookChat", 0x828F0000, 0x10);
  // Until its browser exists and its page has loaded, a send is dropped.
  bool ready = false;
  for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
    window->SendText(L"warm up", false);
    ready = WaitForCalls(site, 0, std::chrono::milliseconds(200));
  }
  std::vector<double> times;
  if (!ready) state.SkipWithError("the chat page did not load");
  for (auto _ : state) {
    if (!ready) break;
    const std::size_t before = site.Calls().size();
    const auto start = Clock::now();
    window->SendText(L"what's the \\ \"weather\"? " + std::to_wstring(times.size()), false);
    if (!WaitForCalls(site, before, std::chrono::seconds(5))) {
      state.SkipWithError("a send did not reach the page");
      break;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
    WaitForCalls(site, before + 1, std::chrono::milliseconds(0));  // the page's other calls, if any
  }
  if (!times.empty()) {
    std::printf("SendText to the page function's call, %zu sends:\n", times.size());
    PrintPercentiles(times);
    state.counters["p50_ms"] = Percentile(times, 0.50);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["target_p99_ms"] = 100;
  }
  os::DestroyWindow(window->GetHWND());
  CefShutdown();
  CefSetRenderProcessApp(nullptr);
  CefUseChromium(std::nullopt);
  CPaintManagerUI::Term();
}
BENCHMARK(BM_SendTextToThePageFunction)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
