// The engine stand-in over headless Chromium: loads, scripts in the main
// frame, the render side's bindings in every frame, popups through the
// life-span handler, and certificate verification against the test CA.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef.h"
#include "chromium_test_client.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/fake_chat_site.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"

namespace {

using chromiumtest::BindingApp;
using chromiumtest::TestClient;
using testsupport::PageCall;
using namespace std::chrono_literals;

class ChromiumEngineTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    chromium_ = testsupport::TestChromium(ca_, home_.path());
    if (!chromium_) GTEST_SKIP() << "chromium-headless-shell is not installed";
    // Every site in a process of its own, as a full browser has it: frames
    // of other sites then live in other processes.
    chromium_->extraSwitches.push_back("--site-per-process");
    ASSERT_TRUE(site_.Start());
    os::EnsureThreadQueue();
    CefUseChromium(chromium_);
    CefSetRenderProcessApp(app_);
    char program[] = "talvex";
    char* argv[] = {program, nullptr};
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), CefSettings(), nullptr, nullptr));
  }
  void TearDown() override {
    if (chromium_) {
      CefShutdown();
      CefUseChromium(std::nullopt);
      CefSetRenderProcessApp(nullptr);
    }
    DesktopTest::TearDown();
  }

  // A browser in a window of this thread, its first page loaded.
  CefRefPtr<CefBrowser> Open(const std::string& url) {
    os::WindowCreateParams params;
    params.className = L"TestHost";
    params.style = os::WS_VISIBLE;
    params.proc = [](os::WindowHandle window, unsigned message, os::Wparam w, os::Lparam l) {
      return os::DefWindowProcW(window, message, w, l);
    };
    params.width = 800;
    params.height = 600;
    CefWindowInfo info;
    info.parent_window = os::CreateWindowW(params);
    info.style = 0x56010000;
    if (!CefBrowserHost::CreateBrowser(info, client_, url, CefBrowserSettings(), nullptr, nullptr)) return nullptr;
    if (!Wait([&] { return !client_->Get(&TestClient::loads).empty(); })) return nullptr;
    return client_->Get(&TestClient::browser);
  }

  static bool Wait(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 20s); }

  bool PageGot(const PageCall& call) {
    return Wait([&] {
      const auto calls = site_.Calls();
      return std::find(calls.begin(), calls.end(), call) != calls.end();
    });
  }

  testsupport::TestCa ca_;
  testsupport::TempFolder home_;
  testsupport::FakeChatSite site_{ca_};
  std::optional<CefChromiumOptions> chromium_;
  CefRefPtr<BindingApp> app_ = new BindingApp();
  CefRefPtr<TestClient> client_ = new TestClient();
};

TEST_F(ChromiumEngineTest, ScriptsRunInTheLoadedPageAndABrokenOneStopsNothing) {
  CefRefPtr<CefBrowser> browser = Open(site_.Origin() + "/ppt.html");
  ASSERT_TRUE(browser) << "the page did not load";
  EXPECT_EQ(client_->Get(&TestClient::loads).front(), site_.Origin() + "/ppt.html 200");
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  main->ExecuteJavaScript("handlInputValue('a\\'b\\u2028', 1", main->GetURL(), 0);  // unclosed
  main->ExecuteJavaScript("handlInputValue('a\\'b\\u2028', 1)", main->GetURL(), 0);
  EXPECT_TRUE(PageGot({"handlInputValue", {L"a'b\u2028", L"1"}}));
  EXPECT_EQ(site_.Calls().size(), 1u);
}

TEST_F(ChromiumEngineTest, TheBindingsReachEveryFrameAndTheirCallsTheHandler) {
  // Each frame calls external.CallRequest with whether it returns nothing.
  const std::string call = "external.CallRequest(WHERE, String(external.CallRequest('probe') === undefined))";
  std::string child = call;
  child.replace(child.find("WHERE"), 5, "'child'");
  std::string main = call;
  main.replace(main.find("WHERE"), 5, "'main'");
  CefRefPtr<CefBrowser> browser = Open("data:text/html,<script>" + main + "</script><iframe srcdoc=\"<script>" +
                                      child + "</script>\"></iframe>");
  ASSERT_TRUE(browser);
  EXPECT_TRUE(Wait([&] {
    const auto calls = app_->Calls();
    return std::count(calls.begin(), calls.end(), "CallRequest main true") == 1 &&
           std::count(calls.begin(), calls.end(), "CallRequest child true") == 1;
  }));
  // A frame the page takes away is let go of, with its context.
  const auto frames = [] { return cef_testing::Browsers().at(0).frames.size(); };
  ASSERT_EQ(frames(), 2u);
  browser->GetMainFrame()->ExecuteJavaScript("document.querySelector('iframe').remove()", "", 0);
  EXPECT_TRUE(Wait([&] { return frames() == 1; }));
}

TEST_F(ChromiumEngineTest, AFrameOfAnotherSiteIsBoundAndRunsItsScripts) {
  // The site as localhost is another site than as 127.0.0.1: its frame
  // runs in a process of its own.
  const std::string child = "https://localhost" + site_.Origin().substr(site_.Origin().rfind(':')) + "/ppt.html";
  CefRefPtr<CefBrowser> browser = Open(site_.Origin() + "/ppt.html");
  ASSERT_TRUE(browser);
  browser->GetMainFrame()->ExecuteJavaScript(
      "var frame = document.createElement('iframe'); frame.src = '" + child + "'; document.body.appendChild(frame);",
      "", 0);
  ASSERT_TRUE(Wait([&] {
    CefRefPtr<CefFrame> frame = app_->LastChildFrame();
    return frame && frame->GetURL().ToString() == child;
  }));
  CefRefPtr<CefFrame> frame = app_->LastChildFrame();
  frame->ExecuteJavaScript("external.CallRequest(location.hostname, typeof handlInputValue)", frame->GetURL(), 0);
  EXPECT_TRUE(Wait([&] {
    const auto calls = app_->Calls();
    return std::find(calls.begin(), calls.end(), "CallRequest localhost function") != calls.end();
  }));
}

TEST_F(ChromiumEngineTest, PopupsAskTheLifeSpanHandlerAndACancelledOneOpensNothing) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "allowed");
    client_ = new TestClient();
    client_->cancelPopups = cancel;
    const std::size_t before = cef_testing::Browsers().size();
    ASSERT_TRUE(Open("data:text/html,<a id=l target=_blank href='" + site_.Origin() +
                     "/ppt.html?link'>x</a><script>window.open('" + site_.Origin() +
                     "/ppt.html?open');document.getElementById('l').click()</script>"));
    ASSERT_TRUE(Wait([&] { return client_->Get(&TestClient::popups).size() == 2; }));
    const auto popups = client_->Get(&TestClient::popups);
    EXPECT_EQ(popups[0].url, site_.Origin() + "/ppt.html?open");
    EXPECT_EQ(popups[1].url, site_.Origin() + "/ppt.html?link");
    EXPECT_EQ(popups[1].disposition, WOD_NEW_FOREGROUND_TAB);
    if (cancel) {
      cef_testing::Flush();
      EXPECT_EQ(cef_testing::Browsers().size(), before + 1);
    } else {
      EXPECT_TRUE(Wait([&] { return cef_testing::Browsers().size() == before + 3; }));
    }
  }
}

// Popups the engine's routing never sees (a form into a new window, an open
// from a frame's first empty document) are not opened either: nothing of
// theirs is ever requested.
TEST_F(ChromiumEngineTest, APopupThatBypassesTheHandlerOpensNothing) {
  client_->cancelPopups = true;  // what the handler is asked it refuses
  ASSERT_TRUE(Open("data:text/html,<form id=f target=_blank method=get action='" + site_.Origin() +
                   "/v2/form'></form><iframe id=i></iframe><script>document.getElementById('f').submit();"
                   "document.getElementById('i').contentWindow.open('" + site_.Origin() + "/v2/frame')</script>"));
  // The marker's request comes after anything the page set off.
  ASSERT_TRUE(Open(site_.Origin() + "/ppt.html?marker"));
  std::this_thread::sleep_for(1s);
  const std::vector<std::string> requests = site_.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/v2/form"), 0);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/v2/frame"), 0);
}

TEST_F(ChromiumEngineTest, APageWithAnUnknownCertificateFailsToLoad) {
  testsupport::TestCa stranger;
  testsupport::FakeChatSite unknown(stranger);
  ASSERT_TRUE(unknown.Start());
  const std::string url = unknown.Origin() + "/ppt.html";
  ASSERT_TRUE(Open(url));
  EXPECT_EQ(client_->Get(&TestClient::errors), std::vector<std::string>{"-202 " + url});
  EXPECT_TRUE(unknown.Requests().empty());
}

}  // namespace
