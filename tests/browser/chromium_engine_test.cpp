// The engine stand-in over headless Chromium: loads, scripts in the main
// frame, the render side's bindings in every frame, popups through the
// life-span handler, certificate verification against the test CA, and the
// context menu of a right click with its copy and paste.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef.h"
#include "browser/context_menu_runner.h"
#include "chromium_test_client.h"
#include "os/clipboard.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/fake_chat_site.h"
#include "support/installed.h"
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
    ASSERT_TRUE(testsupport::StartChromiumEngine(*chromium_, app_));
  }
  void TearDown() override {
    if (chromium_) {
      testsupport::StopChromiumEngine();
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
    params.x = 100;  // the browser's points on the screen are not its own
    params.y = 50;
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

// Stands for the program's menu window: keeps each menu it was asked to show.
class MenuTwin final : public cef_chromium::IContextMenuRunner {
 public:
  struct Menu {
    os::WindowHandle owner = nullptr;
    os::Point at;
    std::vector<cef_chromium::ContextMenuItem> items;
    std::function<void(int)> chosen;
  };
  void Run(os::WindowHandle owner, os::Point at, std::vector<cef_chromium::ContextMenuItem> items,
           std::function<void(int)> chosen) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back({owner, at, std::move(items), std::move(chosen)});
  }
  std::vector<Menu> Shown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::vector<Menu> shown_;
};

// Two text fields (one with text, its letters about 12 pixels wide from x =
// 14), a password field and a paragraph, one under the other; nothing on the
// right. A right click outside a field's selection moves its caret there, so
// the clicks on selections hit them.
const char* const kEditPage =
    "data:text/html,<body style='margin:0'>"
    "<input id=t style='position:absolute;left:10px;top:10px;width:200px;height:30px' "
    "oninput=\"external.CallRequest('typed', this.value)\">"
    "<input id=s value=abcdef style='position:absolute;left:10px;top:60px;width:200px;height:30px;"
    "font:20px monospace'>"
    "<input id=w type=password value=secret style='position:absolute;left:10px;top:110px;width:200px;height:30px'>"
    "<p id=p style='position:absolute;left:10px;top:160px;margin:0;font-size:20px'>hello</p>";

class ChromiumContextMenuTest : public ChromiumEngineTest {
 protected:
  void SetUp() override {
    ChromiumEngineTest::SetUp();
    if (IsSkipped()) return;
    browser_ = Open(kEditPage);
    ASSERT_TRUE(browser_) << "the page did not load";
    window_ = browser_->GetHost()->GetWindowHandle();
  }

  // Runs the script in the page (focus and selection cleared first) and
  // waits until it ran, so the click comes after it.
  void Prepare(const std::string& script) {
    const std::string marker = "ready " + std::to_string(++prepared_);
    browser_->GetMainFrame()->ExecuteJavaScript(
        "document.activeElement.blur(); getSelection().removeAllRanges();" + script +
            ";external.CallRequest('" + marker + "')",
        "", 0);
    ASSERT_TRUE(Wait([&] {
      const auto calls = app_->Calls();
      return std::find(calls.begin(), calls.end(), "CallRequest " + marker) != calls.end();
    }));
  }

  // A right click at the point of the browser's window; the flags the
  // client's handler got for it.
  int RightClick(int x, int y) {
    const std::size_t before = client_->Get(&TestClient::menuFlags).size();
    const os::Lparam at = static_cast<os::Lparam>((y << 16) | x);
    os::PostMessageW(window_, os::WM_RBUTTONDOWN, os::MK_RBUTTON, at);
    os::PostMessageW(window_, os::WM_RBUTTONUP, 0, at);
    if (!Wait([&] { return client_->Get(&TestClient::menuFlags).size() > before; })) return -1;
    cef_testing::Flush();  // the menu is shown in the same task
    return client_->Get(&TestClient::menuFlags).back();
  }

  MenuTwin menus_;
  testsupport::Installed<cef_chromium::IContextMenuRunner> installed_{cef_chromium::InstallContextMenuRunner,
                                                                      &menus_};
  CefRefPtr<CefBrowser> browser_;
  os::WindowHandle window_ = nullptr;
  int prepared_ = 0;
};

TEST_F(ChromiumContextMenuTest, ARightClickGivesTheHandlerWhatIsUnderThePointer) {
  using Item = cef_chromium::ContextMenuItem;
  const Item copy{chromiumtest::kCopyItem, L"copy"};
  const Item paste{chromiumtest::kPasteItem, L"paste"};
  struct Case {
    const char* what;
    const char* prepare;
    int x;
    int y;
    int flags;
    std::vector<Item> items;  // the menu shown; none when empty
  };
  const Case cases[] = {
      {"an empty text field", "", 20, 20, CM_EDITFLAG_CAN_PASTE, {paste}},
      {"a selection in a text field", "var s = document.getElementById('s'); s.focus(); s.setSelectionRange(1, 4)",
       40, 75, CM_EDITFLAG_CAN_COPY | CM_EDITFLAG_CAN_PASTE, {copy, paste}},
      {"a selected password", "var w = document.getElementById('w'); w.focus(); w.select()", 150, 125,
       CM_EDITFLAG_CAN_PASTE, {paste}},
      {"a selected paragraph", "getSelection().selectAllChildren(document.getElementById('p'))", 20, 170,
       CM_EDITFLAG_CAN_COPY, {copy}},
      {"nothing", "", 600, 400, CM_EDITFLAG_NONE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.prepare);
    const std::size_t before = menus_.Shown().size();
    EXPECT_EQ(RightClick(c.x, c.y), c.flags);
    const auto shown = menus_.Shown();
    if (c.items.empty()) {
      EXPECT_EQ(shown.size(), before);
      continue;
    }
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().items, c.items);
    EXPECT_EQ(shown.back().owner, window_);
    const os::Point at = os::ClientToScreen(window_, os::Point{c.x, c.y});
    EXPECT_EQ(std::pair(shown.back().at.x, shown.back().at.y), std::pair(at.x, at.y));
    EXPECT_NE(at.x, c.x);
  }
}

TEST_F(ChromiumContextMenuTest, CopyPutsTheSelectionOnTheClipboardAndPasteTypesItAtTheCaret) {
  ASSERT_TRUE(os::SetClipboardText(L"before"));
  const auto chooseFromLastMenu = [&](int commandId) {
    const auto shown = menus_.Shown();
    ASSERT_FALSE(shown.empty());
    shown.back().chosen(commandId);
  };
  // A selection of part of a text field is what that field shows selected.
  Prepare("var s = document.getElementById('s'); s.value = 'ab\\u4e16\\u754c\\ud83d\\ude00cd'; s.focus(); "
          "s.setSelectionRange(2, 6)");
  ASSERT_EQ(RightClick(45, 75), CM_EDITFLAG_CAN_COPY | CM_EDITFLAG_CAN_PASTE);
  chooseFromLastMenu(chromiumtest::kCopyItem);
  EXPECT_TRUE(Wait([] { return os::GetClipboardText() == std::optional<std::wstring>(L"\u4e16\u754c\U0001F600"); }));

  Prepare("getSelection().selectAllChildren(document.getElementById('p'))");
  ASSERT_EQ(RightClick(20, 170), CM_EDITFLAG_CAN_COPY);
  chooseFromLastMenu(chromiumtest::kCopyItem);
  EXPECT_TRUE(Wait([] { return os::GetClipboardText() == std::optional<std::wstring>(L"hello"); }));

  // Pasted twice into the empty field: at the caret each time.
  Prepare("");
  for (const char* typed : {"CallRequest typed hello", "CallRequest typed hellohello"}) {
    ASSERT_EQ(RightClick(200, 25), CM_EDITFLAG_CAN_PASTE);  // after the text
    chooseFromLastMenu(chromiumtest::kPasteItem);
    EXPECT_TRUE(Wait([&] {
      const auto calls = app_->Calls();
      return std::find(calls.begin(), calls.end(), typed) != calls.end();
    })) << typed;
  }
}

}  // namespace
