// The recording browser engine started with the program's two application
// objects, a clean desktop, the project's skin, and the fake chat page in
// Duktape running every script a main frame runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "browser/cef.h"
#include "chat/browser_app.h"
#include "chat/browser_host.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/fake_chat_page.h"
#include "uilib/paint_manager.h"

namespace chattest {

// An owner of hosted browsers that counts their main frames' finished loads.
class LoadCountingOwner final : public ICefBrowserHandler {
 public:
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
    if (frame->IsMain()) ++loads;
  }
  std::atomic<int> loads{0};
};

class EngineTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    os::EnsureThreadQueue();
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    CefSetRenderProcessApp(new CRendererApp());
    char program[] = "talvex";
    char* argv[] = {program, nullptr};
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), CefSettings(), new CBrowserApp(), nullptr));
    cef_testing::SetScriptRunner([this](CefRefPtr<CefFrame> frame, const std::string& script) {
      if (frame->IsMain()) page_.Run(script);
    });
  }

  void TearDown() override {
    CefShutdown();
    CefSetRenderProcessApp(nullptr);
    DesktopTest::TearDown();
    CPaintManagerUI::Term();
  }

  // The engine's work done, then what it posted to this thread, twice over
  // (a posted step may ask the engine again).
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      cef_testing::Flush();
      os::RunUntilIdle();
    }
  }

  // A plain top-level window of this thread to host browsers in.
  static os::WindowHandle HostWindow() {
    os::WindowCreateParams params;
    params.className = L"TestHost";
    params.style = os::WS_VISIBLE;
    params.proc = [](os::WindowHandle window, unsigned message, os::Wparam w, os::Lparam l) {
      return os::DefWindowProcW(window, message, w, l);
    };
    params.x = 0;
    params.y = 0;
    params.width = 800;
    params.height = 600;
    return os::CreateWindowW(params);
  }

  testsupport::DuktapePage page_;
};

}  // namespace chattest
