// Hosted browsers on headless Chromium against the fake chat site on
// loopback: a page whose certificate the test CA did not issue shows the
// error page, and media streams are granted to https pages on the chat
// domain only.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "chat/browser_host.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/dialogs.h"
#include "os/paths.h"
#include "engine_fixture.h"
#include "support/fake_chat_site.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"

namespace {

using namespace std::chrono_literals;

using chattest::LoadCountingOwner;

class ChromiumHostTest : public chattest::EngineTest {
 protected:
  using W = CAppConfig::WebService;

  void SetUp() override {
    chromium_ = testsupport::TestChromium(ca_, home_.path());
    if (!chromium_) GTEST_SKIP() << "chromium-headless-shell is not installed";
    ASSERT_TRUE(site_.Start());
    userDomain_ = CAppConfig::Instance()->GetWebService(W::kChatDomain);
    CAppConfig::Instance()->SetWebService(W::kChatDomain, "127.0.0.1");
    CefUseChromium(chromium_);
    EngineTest::SetUp();
    host_ = HostWindow();
  }
  void TearDown() override {
    EngineTest::TearDown();
    if (chromium_) {
      CefUseChromium(std::nullopt);
      CAppConfig::Instance()->SetWebService(W::kChatDomain, userDomain_);
    }
  }

  // A hosted browser showing the address, once its first page has loaded.
  CBrowserWnd* Open(const std::string& url, LoadCountingOwner& owner) {
    auto* window = new CBrowserWnd();  // deletes itself with its window
    window->Init(host_, CDuiString(Utf8ToWide(url.c_str()).c_str()), &owner);
    if (window->Create(host_, L"Talvex", os::WS_CHILD | os::WS_VISIBLE, os::WS_EX_TOOLWINDOW) == nullptr) {
      return nullptr;
    }
    return testsupport::PumpUntil([&] { return owner.loads > 0; }, 20s) ? window : nullptr;
  }
  static CefRefPtr<CefFrame> MainFrame(CBrowserWnd* window) {
    return window->GetBrowserControl()->GetBrowser()->GetMainFrame();
  }

  testsupport::TestCa ca_;
  testsupport::TempFolder home_;
  testsupport::FakeChatSite site_{ca_};
  std::optional<CefChromiumOptions> chromium_;
  std::string userDomain_;
  os::WindowHandle host_ = nullptr;
};

TEST_F(ChromiumHostTest, APageWithAnUnknownCertificateShowsTheErrorPage) {
  testsupport::TestCa stranger;
  testsupport::FakeChatSite unknown(stranger);
  ASSERT_TRUE(unknown.Start());
  LoadCountingOwner owner;
  CBrowserWnd* window = Open(unknown.Origin() + "/ppt.html", owner);
  ASSERT_NE(window, nullptr);
  const std::string html = WideStringToUtf8(kLoadErrorPage);
  const std::string errorPage =
      "data:text/html;charset=utf-8;base64," + Base64Encode(html.data(), static_cast<int32_t>(html.size()));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return MainFrame(window)->GetURL().ToString() == errorPage; }, 20s))
      << MainFrame(window)->GetURL().ToString();
  EXPECT_TRUE(unknown.Requests().empty());
}

TEST_F(ChromiumHostTest, MediaStreamsAreGrantedToHttpsPagesOnTheChatDomainOnly) {
  // The site answers as 127.0.0.1 (the chat domain) and as localhost.
  const std::string port = site_.Origin().substr(site_.Origin().rfind(':'));
  LoadCountingOwner chatOwner;
  LoadCountingOwner otherOwner;
  CBrowserWnd* chat = Open(site_.Origin() + "/ppt.html", chatOwner);
  CBrowserWnd* other = Open("https://localhost" + port + "/ppt.html", otherOwner);
  ASSERT_NE(chat, nullptr);
  ASSERT_NE(other, nullptr);
  const std::string query =
      "for (const name of ['microphone', 'camera']) navigator.permissions.query({name: name})"
      ".then(function (status) { report(name, location.hostname, status.state); })";
  for (CBrowserWnd* window : {chat, other}) {
    CefRefPtr<CefFrame> frame = MainFrame(window);
    frame->ExecuteJavaScript(query, frame->GetURL(), 0);
  }
  const std::vector<testsupport::PageCall> expected = {
      {"microphone", {L"127.0.0.1", L"granted"}},
      {"camera", {L"127.0.0.1", L"granted"}},
      {"microphone", {L"localhost", L"denied"}},
      {"camera", {L"localhost", L"denied"}},
  };
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] {
        const auto calls = site_.Calls();
        return std::all_of(expected.begin(), expected.end(), [&](const testsupport::PageCall& call) {
          return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
      },
      20s))
      << "the page reported " << site_.Calls().size() << " answers";
}

TEST_F(ChromiumHostTest, ADownloadGoesWhereTheSaveDialogSaysOrNowhere) {
  LoadCountingOwner owner;
  CBrowserWnd* window = Open(site_.Origin() + "/ppt.html", owner);
  ASSERT_NE(window, nullptr);
  testsupport::TempFolder saved;
  struct Case {
    const char* name;
    os::testing::DialogAnswer answer;
    bool kept;
  };
  const std::filesystem::path target = saved / "note.txt";
  for (const Case& c : {Case{"cancelled", os::testing::DialogAnswer::Cancel(), false},
                        Case{"saved", os::testing::DialogAnswer::Path(os::PathToWide(target)), true}}) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    os::testing::ScriptDialogAnswer(c.answer);
    CefRefPtr<CefFrame> frame = MainFrame(window);
    frame->ExecuteJavaScript(
        "var link = document.createElement('a'); link.href = 'data:text/plain,hello%20there';"
        "link.download = 'note.txt'; document.body.appendChild(link); link.click();",
        frame->GetURL(), 0);
    ASSERT_TRUE(testsupport::PumpUntil([] { return !os::testing::RecordedDialogs().empty(); }, 20s));
    EXPECT_EQ(os::testing::RecordedDialogs()[0].text, L"note.txt");
    if (c.kept) {
      EXPECT_TRUE(testsupport::PumpUntil([&] { return testsupport::ReadFileBytes(target) == "hello there"; }, 20s));
    } else {
      std::this_thread::sleep_for(500ms);
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

}  // namespace
