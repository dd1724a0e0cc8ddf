// One hosted browser in a child window on the recording engine: creation
// and what reaches the control and the owner on which thread, what is
// dropped before creation, placement, the error page, popups, the copy and
// paste menu and downloads through the save dialog.
#include "chat/browser_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "engine_fixture.h"
#include "os/dialogs.h"
#include "support/temp_folder.h"

namespace {

using os::testing::DialogAnswer;

class RecordingOwner final : public ICefBrowserHandler {
 public:
  void OnAfterCreated(CefRefPtr<CefBrowser>) override {
    onEngineUi = CefCurrentlyOn(TID_UI) && std::this_thread::get_id() != programThread;
    ++created;
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& targetUrl, const CefString&,
                     cef_window_open_disposition_t, bool, const CefPopupFeatures&, CefWindowInfo&,
                     CefRefPtr<CefClient>&, CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) override {
    std::lock_guard<std::mutex> lock(mutex);
    popups.push_back(targetUrl.ToString());
    return cancelPopups;
  }

  const std::thread::id programThread = std::this_thread::get_id();
  std::atomic<int> created{0};
  std::atomic<bool> onEngineUi{false};
  std::atomic<bool> cancelPopups{false};
  std::mutex mutex;
  std::vector<std::string> popups;
};

constexpr const char* kPage = "https://chat.example.com/norbrook/tcchrome.html";

class BrowserHostTest : public chattest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_ = HostWindow();
    ASSERT_NE(host_, nullptr);
  }

  CBrowserWnd& Create(ICefBrowserHandler* owner) {
    window_ = new CBrowserWnd();
    window_->Init(host_, CDuiString(L"https://chat.example.com/norbrook/tcchrome.html"), owner);
    EXPECT_NE(window_->Create(host_, L"Talvex", os::WS_CHILD | os::WS_VISIBLE, os::WS_EX_TOOLWINDOW), nullptr);
    return *window_;
  }

  CefRefPtr<CefBrowser> Browser() { return window_->GetBrowserControl()->GetBrowser(); }
  CefRefPtr<CefFrame> MainFrame() { return Browser()->GetMainFrame(); }
  cef_testing::FrameRecord MainRecord() { return cef_testing::Browsers().at(0).frames.at(0); }

  os::WindowHandle host_ = nullptr;
  CBrowserWnd* window_ = nullptr;  // deletes itself with its window
  RecordingOwner owner_;
};

TEST_F(BrowserHostTest, ALoadAndAScriptBeforeTheBrowserExistsAreDropped) {
  CBrowserWnd& window = Create(&owner_);
  window.LoadURL(CDuiString(L"https://chat.example.com/other"));
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kClientMessageName);
  message->GetArgumentList()->SetString(0, "clearBox();");
  window.SendProcessMessage(PID_RENDERER, message);
  Settle();

  ASSERT_TRUE(Browser());
  const auto browsers = cef_testing::Browsers();
  ASSERT_EQ(browsers.size(), 1u);
  EXPECT_EQ(browsers[0].createdUrl, kPage);
  EXPECT_EQ(browsers[0].frames.at(0).urls, std::vector<std::string>{kPage});
  EXPECT_TRUE(cef_testing::ProcessMessages().empty());
  EXPECT_TRUE(chat::IsInBrowserTable(Browser()->GetIdentifier()));

  // Once it exists both go through.
  window.LoadURL(CDuiString(L"https://chat.example.com/other"));
  window.SendProcessMessage(PID_RENDERER, message);
  Settle();
  EXPECT_EQ(MainRecord().urls, (std::vector<std::string>{kPage, "https://chat.example.com/other"}));
  EXPECT_EQ(MainRecord().scripts, std::vector<std::string>{"clearBox();"});
}

TEST_F(BrowserHostTest, TheOwnerHearsOnTheEngineThreadAndTheControlGetsTheBrowserOnTheProgramThread) {
  CBrowserWnd& window = Create(&owner_);
  cef_testing::Flush();
  EXPECT_EQ(owner_.created.load(), 1);
  EXPECT_TRUE(owner_.onEngineUi.load());
  // The control is this thread's: it has the browser only once this thread pumps.
  EXPECT_FALSE(window.GetBrowserControl()->GetBrowser());
  os::RunUntilIdle();
  ASSERT_TRUE(Browser());
  EXPECT_TRUE(os::IsWindowVisible(Browser()->GetHost()->GetWindowHandle()));
  EXPECT_EQ(os::GetParent(Browser()->GetHost()->GetWindowHandle()), window.GetHWND());
}

TEST_F(BrowserHostTest, AnAllZeroRectangleDoesNotMoveTheBrowserWindow) {
  CBrowserWnd& window = Create(&owner_);
  Settle();
  ASSERT_TRUE(Browser());
  CCefBrowserUI* control = window.GetBrowserControl();
  const os::WindowHandle browserWindow = Browser()->GetHost()->GetWindowHandle();
  control->SetPos(CDuiRect(10, 20, 310, 420), false);
  const os::Rect placed = os::GetWindowRect(browserWindow);
  EXPECT_EQ(placed.Width(), 300);
  EXPECT_EQ(placed.Height(), 400);
  control->SetPos(CDuiRect(0, 0, 0, 0), false);
  EXPECT_EQ(os::GetWindowRect(browserWindow), placed);
  control->SetVisible(false);
  EXPECT_FALSE(os::IsWindowVisible(browserWindow));
}

TEST_F(BrowserHostTest, ALoadErrorShowsTheErrorPageUnlessTheNavigationWasAborted) {
  Create(&owner_);
  Settle();
  struct Case {
    cef_errorcode_t code;
    bool errorPage;
  };
  const std::string html = WideStringToUtf8(kLoadErrorPage);
  const std::string errorPage =
      "data:text/html;charset=utf-8;base64," + Base64Encode(html.data(), static_cast<int32_t>(html.size()));
  for (const Case& c : {Case{ERR_ABORTED, false}, Case{ERR_NAME_NOT_RESOLVED, true},
                        Case{ERR_CERT_AUTHORITY_INVALID, true}, Case{ERR_CONNECTION_REFUSED, true}}) {
    SCOPED_TRACE(c.code);
    const std::size_t before = MainRecord().urls.size();
    cef_testing::FireLoadError(MainFrame(), c.code, "failed", "https://chat.example.com/missing");
    Settle();
    const auto urls = MainRecord().urls;
    ASSERT_EQ(urls.size(), before + (c.errorPage ? 1 : 0));
    if (c.errorPage) {
      EXPECT_EQ(urls.back(), errorPage);
    }
  }
}

TEST_F(BrowserHostTest, PopupsTakeTheOwnersAnswerAndWithoutAnOwnerAreCancelled) {
  Create(&owner_);
  Settle();
  owner_.cancelPopups = false;
  EXPECT_FALSE(cef_testing::FirePopup(MainFrame(), "https://chat.example.com/ppt/1"));
  owner_.cancelPopups = true;
  EXPECT_TRUE(cef_testing::FirePopup(MainFrame(), "https://chat.example.com/ppt/2"));
  EXPECT_EQ(owner_.popups, (std::vector<std::string>{"https://chat.example.com/ppt/1", "https://chat.example.com/ppt/2"}));

  // A handler that has no owner, and a window given none (its own bodies).
  CefRefPtr<CBrowserHandler> bare = new CBrowserHandler();
  CefPopupFeatures features;
  CefWindowInfo info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  CefRefPtr<CefDictionaryValue> extra;
  bool noScript = false;
  EXPECT_TRUE(bare->OnBeforePopup(nullptr, nullptr, "https://chat.example.com/ppt/3", "", WOD_NEW_POPUP, true,
                                  features, info, client, settings, extra, &noScript));
  window_->Close();
  os::RunUntilIdle();
  Settle();
  Create(nullptr);
  Settle();
  EXPECT_TRUE(cef_testing::FirePopup(MainFrame(), "https://chat.example.com/ppt/4"));
}

TEST_F(BrowserHostTest, TheMenuFollowsTheEditFlagsAndItsItemsCopyAndPaste) {
  Create(&owner_);
  Settle();
  using Item = cef_testing::MenuItem;
  const Item copy{kMenuCopy, L"复制"};
  const Item paste{kMenuPaste, L"粘贴"};
  struct Case {
    int flags;
    std::vector<Item> menu;
  };
  const Case cases[] = {
      {CM_EDITFLAG_NONE, {}},
      {CM_EDITFLAG_CAN_CUT | CM_EDITFLAG_CAN_SELECT_ALL | CM_EDITFLAG_CAN_DELETE, {}},
      {CM_EDITFLAG_CAN_COPY, {copy}},
      {CM_EDITFLAG_CAN_PASTE, {paste}},
      {CM_EDITFLAG_CAN_COPY | CM_EDITFLAG_CAN_PASTE | CM_EDITFLAG_CAN_CUT, {copy, paste}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(cef_testing::FireContextMenu(MainFrame(), c.flags), c.menu);
  }
  EXPECT_TRUE(cef_testing::FireContextMenuCommand(MainFrame(), CM_EDITFLAG_CAN_COPY, kMenuCopy));
  EXPECT_TRUE(cef_testing::FireContextMenuCommand(MainFrame(), CM_EDITFLAG_CAN_PASTE, kMenuPaste));
  EXPECT_FALSE(cef_testing::FireContextMenuCommand(MainFrame(), CM_EDITFLAG_CAN_COPY, 100));
  EXPECT_EQ(MainRecord().copies, 1);
  EXPECT_EQ(MainRecord().pastes, 1);
}

TEST_F(BrowserHostTest, TheSystemCloseCommandDoesNothing) {
  CBrowserWnd& window = Create(&owner_);
  Settle();
  os::SendMessageW(window.GetHWND(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
  EXPECT_TRUE(os::IsWindow(window.GetHWND()));
  // Destroying the window closes the browser and takes it out of the table.
  const int id = Browser()->GetIdentifier();
  os::DestroyWindow(window.GetHWND());
  Settle();
  EXPECT_FALSE(chat::IsInBrowserTable(id));
  EXPECT_TRUE(cef_testing::Browsers().at(0).closed);
}

class MediaAnswer final : public CefMediaAccessCallback {
 public:
  void Continue(std::uint32_t allowedPermissions) override { allowed = static_cast<int>(allowedPermissions); }
  void Cancel() override { allowed = -2; }
  int allowed = -1;  // not answered
  IMPLEMENT_REFCOUNTING(MediaAnswer);
};

TEST(BrowserMediaAccessTest, OnlyHttpsPagesOnTheChatDomainGetTheMicrophoneAndCamera) {
  using W = CAppConfig::WebService;
  const std::string userDomain = CAppConfig::Instance()->GetWebService(W::kChatDomain);
  CAppConfig::Instance()->SetWebService(W::kChatDomain, "example.com");
  constexpr int kBoth = CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
  struct Case {
    const char* origin;
    int allowed;
  };
  CefRefPtr<CBrowserHandler> handler = new CBrowserHandler();
  for (const Case& c : {Case{"https://example.com", kBoth}, Case{"https://chat.example.com:8443", kBoth},
                        Case{"http://chat.example.com", 0}, Case{"https://example.com.evil.org", 0},
                        Case{"https://notexample.com", 0}, Case{"https://chat.example.com@evil.org", 0}}) {
    SCOPED_TRACE(c.origin);
    CefRefPtr<MediaAnswer> answer = new MediaAnswer();
    EXPECT_TRUE(handler->OnRequestMediaAccessPermission(nullptr, nullptr, CefString(c.origin), kBoth, answer));
    EXPECT_EQ(answer->allowed, c.allowed);
  }
  CAppConfig::Instance()->SetWebService(W::kChatDomain, userDomain);
}

class DownloadTest : public BrowserHostTest {
 protected:
  void SetUp() override {
    BrowserHostTest::SetUp();
    const char* home = std::getenv("HOME");
    if (home != nullptr) savedHome_ = home;
    setenv("HOME", home_.path().c_str(), 1);
    Create(&owner_);
    Settle();
  }
  void TearDown() override {
    setenv("HOME", savedHome_.c_str(), 1);
    BrowserHostTest::TearDown();
  }

  testsupport::TempFolder home_;
  std::string savedHome_;
};

TEST_F(DownloadTest, TheSaveDialogDecidesWhereAndWhether) {
  std::ofstream(home_ / "existing.pdf") << "keep";
  const std::wstring existing = os::PathToWide(home_ / "existing.pdf");
  const std::wstring fresh = os::PathToWide(home_ / "report.pdf");
  struct Case {
    const char* name;
    std::vector<DialogAnswer> answers;
    bool continued;
    std::wstring path;
  };
  const Case cases[] = {
      {"cancelled", {DialogAnswer::Cancel()}, false, L""},
      {"a name in the home folder", {DialogAnswer::Path(L"report.pdf")}, true, fresh},
      {"an existing file kept", {DialogAnswer::Path(existing), DialogAnswer::Choice(os::IDNO), DialogAnswer::Cancel()},
       false, L""},
      {"an existing file replaced", {DialogAnswer::Path(existing), DialogAnswer::Choice(os::IDYES)}, true, existing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    for (const DialogAnswer& answer : c.answers) os::testing::ScriptDialogAnswer(answer);
    const auto outcome = cef_testing::FireDownload(Browser(), "https://chat.example.com/f", "report.pdf");
    EXPECT_EQ(outcome.continued, c.continued);
    EXPECT_EQ(outcome.path, c.path);
    EXPECT_FALSE(outcome.showDialog);
    const auto dialogs = os::testing::RecordedDialogs();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].kind, os::testing::DialogKind::SaveFile);
    EXPECT_EQ(dialogs[0].caption, L"请选择要保存的目录");
    EXPECT_EQ(dialogs[0].text, L"report.pdf");
    EXPECT_EQ(dialogs[0].initialFolder, L"C:\\");
    EXPECT_EQ(dialogs[0].owner, nullptr);
    EXPECT_EQ(dialogs[0].filters, (std::vector<std::pair<std::wstring, std::wstring>>{{L"所有文件(*.*)", L"*.*"}}));
    EXPECT_NE(dialogs[0].flags & os::OFN_OVERWRITEPROMPT, 0u);
  }
  std::ifstream kept(home_ / "existing.pdf");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace
