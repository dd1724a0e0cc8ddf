// The chat window on the recording engine with the project's skin: its two
// browsers and their pages, what spoken, key-action and typed text does,
// the buttons, the tabs and the popups, with the fake chat page in Duktape
// receiving the scripts.
#include "chat/chat_wnd.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "engine_fixture.h"
#include "os/dialogs.h"
#include "os/network_state.h"
#include "support/installed.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"
#include "uilib/label_ui.h"

namespace {

using testsupport::PageCall;
using Calls = std::vector<PageCall>;

constexpr DWORD kChatStyle = 0x828F0000;
constexpr const char* kChatPage = "https://chat.example.com/norbrook/tcchrome.html";

class ChatWndTest : public chattest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    using W = CAppConfig::WebService;
    config_->SetWebService(W::kChatHost, "chat.example.com");
    config_->SetWebService(W::kChatDomain, "example.com");
    config_->SetDisplayLanguage("ZH_CN");
    config_->SetMouseType("50");
    config_->SetSn(L"SN01");
    config_->m_serverAppKey.Set("key1");
  }

  void TearDown() override {
    if (os::IsWindow(hwnd_)) os::DestroyWindow(hwnd_);
    EngineTest::TearDown();
  }

  CChatCefWnd& Create() {
    window_ = new CChatCefWnd();
    hwnd_ = window_->Create(nullptr, L"NorbrookChat", kChatStyle, 0x10);
    EXPECT_NE(hwnd_, nullptr);
    Settle();
    return *window_;
  }

  template <class T = CControlUI>
  T* Find(const wchar_t* name) {
    return static_cast<T*>(window_->GetPaintManager().FindControl(name));
  }

  void Notify(const wchar_t* type, const wchar_t* control) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = Find(control);
    ASSERT_NE(msg.pSender, nullptr) << control;
    window_->Notify(msg);
  }

  static std::vector<std::string> Urls(std::size_t browser) {
    return cef_testing::Browsers().at(browser).frames.at(0).urls;
  }
  static std::size_t Messages() { return cef_testing::ProcessMessages().size(); }

  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> network_{os::InstallNetworkState, &online_};
  CChatCefWnd* window_ = nullptr;  // deletes itself with its window
  os::WindowHandle hwnd_ = nullptr;  // its window, which a test may have destroyed
};

TEST_F(ChatWndTest, CreationLoadsTheFirstPagesHiddenAndShowsTheChatTab) {
  CChatCefWnd& window = Create();
  EXPECT_FALSE(os::IsWindowVisible(window.GetHWND()));
  EXPECT_FALSE(Find(L"toolbar")->IsVisible());
  EXPECT_EQ(window.GetCurTab(), 0);
  const auto browsers = cef_testing::Browsers();
  ASSERT_EQ(browsers.size(), 2u);
  const std::string first = browsers[0].createdUrl;
  EXPECT_EQ(first.rfind(std::string(kChatPage) + "?r=", 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 12), "&appkey=key1") << first;
  EXPECT_EQ(browsers[1].createdUrl, "https://chat.example.com/ppt.html?sno=zlscaglz");
  // Shown, the window shows the browser of its current tab only.
  window.InputText(L"", false);
  EXPECT_TRUE(os::IsWindowVisible(window.GetChatBrowser()->GetHWND()));
  EXPECT_FALSE(os::IsWindowVisible(window.GetPresentationBrowser()->GetHWND()));
  Find<COptionUI>(L"cef_tabbtn_ppt")->Selected(true, true);
  EXPECT_FALSE(os::IsWindowVisible(window.GetChatBrowser()->GetHWND()));
  EXPECT_TRUE(os::IsWindowVisible(window.GetPresentationBrowser()->GetHWND()));
}

TEST_F(ChatWndTest, NavigateTabLoadsOnceUnlessForced) {
  CChatCefWnd& window = Create();
  window.NavigateTab(false);
  window.NavigateTab(false);
  Settle();
  ASSERT_EQ(Urls(0).size(), 2u);
  EXPECT_EQ(Urls(0)[1].rfind(std::string(kChatPage) + "?ppt=iframe&ts=", 0), 0u) << Urls(0)[1];
  EXPECT_EQ(Urls(1), (std::vector<std::string>{"https://chat.example.com/ppt.html?sno=zlscaglz",
                                               "https://chat.example.com/ppt.html?sno=SN01"}));
  window.NavigateTab(true);
  Settle();
  EXPECT_EQ(Urls(0).size(), 3u);
  EXPECT_EQ(Urls(1).size(), 3u);
}

TEST_F(ChatWndTest, NoPageIsLoadedWithoutAChatHost) {
  config_->SetWebService(CAppConfig::WebService::kChatHost, "");
  CChatCefWnd& window = Create();
  window.NavigateTab(true);
  Settle();
  for (const auto& browser : cef_testing::Browsers()) EXPECT_TRUE(browser.frames.at(0).urls.empty());
}

TEST_F(ChatWndTest, EmptyTextOnlyShowsOrMaximisesAndRunsNothing) {
  struct Case {
    const char* name;
    bool send;
    bool maximize;
  };
  for (const Case& c : {Case{"send", true, true}, Case{"input", false, true}, Case{"input plain", false, false}}) {
    SCOPED_TRACE(c.name);
    CChatCefWnd& window = Create();
    if (c.send) {
      window.SendText(L"", c.maximize);
    } else {
      window.InputText(L"", c.maximize);
    }
    Settle();
    EXPECT_TRUE(os::IsWindowVisible(window.GetHWND()));
    EXPECT_EQ(os::IsZoomed(window.GetHWND()), c.maximize);
    EXPECT_EQ(Messages(), 0u);
    os::DestroyWindow(window.GetHWND());
    Settle();
  }
}

TEST_F(ChatWndTest, ASendSwitchesToTheChatTabRunsTheSendScriptAndDoesNotMaximise) {
  CChatCefWnd& window = Create();
  Find<COptionUI>(L"cef_tabbtn_ppt")->Selected(true, true);
  ASSERT_EQ(window.GetCurTab(), 1);
  Find(L"chat_edit")->SetText(L"typed");
  window.SendText(L"what's\nup", true);
  Settle();
  EXPECT_EQ(window.GetCurTab(), 0);
  EXPECT_FALSE(os::IsZoomed(window.GetHWND()));
  EXPECT_TRUE(os::IsWindowVisible(window.GetHWND()));
  EXPECT_EQ(os::GetForegroundWindow(), window.GetHWND());
  EXPECT_EQ(Find(L"chat_edit")->GetText(), CDuiString(L""));
  window.InputText(L"part", false);
  Settle();
  EXPECT_EQ(page_.Calls(), (Calls{{"handlInputValue", {L"what's\nup", L"2"}}, {"handlInputValue", {L"part", L"1"}}}));
}

TEST_F(ChatWndTest, ReturnFromAnyControlSendsTheEditText) {
  Create();
  for (const wchar_t* control : {L"chat_edit", L"btn_reload", L"chat_body"}) {
    SCOPED_TRACE(control);
    Find(L"chat_edit")->SetText(control);
    Notify(DUI_MSGTYPE_RETURN, control);
    EXPECT_EQ(Find(L"chat_edit")->GetText(), CDuiString(L""));
  }
  Settle();
  EXPECT_EQ(page_.Calls(), (Calls{{"handlInputValue", {L"chat_edit", L"2"}},
                                  {"handlInputValue", {L"btn_reload", L"2"}},
                                  {"handlInputValue", {L"chat_body", L"2"}}}));
}

TEST_F(ChatWndTest, WithoutNetworkTheEditTextStaysAndAMessageSaysSo) {
  Create();
  testsupport::ForcedNetworkState offline(false);
  testsupport::Installed<os::INetworkState> network(os::InstallNetworkState, &offline);
  Find(L"chat_edit")->SetText(L"kept");
  Notify(DUI_MSGTYPE_CLICK, L"btn_go");
  Settle();
  EXPECT_EQ(Find(L"chat_edit")->GetText(), CDuiString(L"kept"));
  EXPECT_EQ(Messages(), 0u);
  const auto dialogs = os::testing::RecordedDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, L"请检查网络");
  EXPECT_EQ(dialogs[0].caption, L"网络异常");
  EXPECT_EQ(dialogs[0].owner, window_->GetHWND());
}

TEST_F(ChatWndTest, CleanRunsOnlyWhileGoIsEnabled) {
  Create();
  for (bool enabled : {false, true}) {
    Find(L"btn_go")->SetEnabled(enabled);
    Notify(DUI_MSGTYPE_CLICK, L"btn_clean");
  }
  Settle();
  EXPECT_EQ(page_.Calls(), (Calls{{"clearBox", {}}}));
}

TEST_F(ChatWndTest, TheMouseType209UsesExternalFunc) {
  config_->SetMouseType("209");
  CChatCefWnd& window = Create();
  window.SendText(L"a", false);
  window.InputText(L"b", false);
  Settle();
  EXPECT_EQ(page_.Calls(), (Calls{{"externalFunc", {L"send", L"a"}}, {"externalFunc", {L"input", L"b"}}}));
}

TEST_F(ChatWndTest, TabButtonsPickTheirPageAndUnknownUserDataChangesNothing) {
  CChatCefWnd& window = Create();
  struct Case {
    const wchar_t* button;
    const wchar_t* userData;  // null: the layout's own
    int page;
  };
  const Case cases[] = {{L"cef_tabbtn_ppt", nullptr, 1},       {L"cef_tabbtn_paint", nullptr, 2},
                        {L"cef_tabbtn_kimi", nullptr, 3},      {L"cef_tabbtn_aigc", nullptr, 0},
                        {L"cef_tabbtn_ppt", L"tab_other", 0},  {L"cef_tabbtn_paint", L"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = Find<COptionUI>(c.button);
    if (c.userData != nullptr) button->SetUserData(c.userData);
    button->Selected(true, true);
    EXPECT_EQ(window.GetCurTab(), c.page);
    Find<COptionUI>(L"cef_tabbtn_aigc")->Selected(true, true);
  }
}

TEST_F(ChatWndTest, OnlyPresentationPopupsOnTheChatDomainAreLoadedAndNoneOpens) {
  CChatCefWnd& window = Create();
  CefRefPtr<CefFrame> chatFrame = window.GetChatBrowser()->GetBrowserControl()->GetBrowser()->GetMainFrame();
  for (const char* url : {"https://evil.net/?next=example.com/ppt", "https://example.com.evil.net/ppt/1",
                          "https://chat.example.com/help"}) {
    EXPECT_TRUE(cef_testing::FirePopup(chatFrame, url)) << url;
  }
  EXPECT_TRUE(cef_testing::FirePopup(chatFrame, "https://ppt.example.com/ppt/view?id=7"));
  // The load and the tab change wait for the window's own thread.
  EXPECT_EQ(window.GetCurTab(), 0);
  Settle();
  EXPECT_EQ(window.GetCurTab(), 1);
  EXPECT_EQ(Urls(1), (std::vector<std::string>{"https://chat.example.com/ppt.html?sno=zlscaglz",
                                               "https://ppt.example.com/ppt/view?id=7"}));
  EXPECT_EQ(cef_testing::Browsers().size(), 2u);
}

TEST_F(ChatWndTest, ButtonsAndEscape) {
  CChatCefWnd& window = Create();
  window.InputText(L"", false);
  Notify(DUI_MSGTYPE_CLICK, L"maxbtn");
  EXPECT_TRUE(os::IsZoomed(window.GetHWND()));
  Notify(DUI_MSGTYPE_CLICK, L"restorebtn");
  EXPECT_FALSE(os::IsZoomed(window.GetHWND()));
  Notify(DUI_MSGTYPE_CLICK, L"close_btn");
  EXPECT_FALSE(os::IsWindowVisible(window.GetHWND()));
  EXPECT_TRUE(os::IsWindow(window.GetHWND()));
  window.InputText(L"", false);
  os::SendMessageW(window.GetHWND(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_FALSE(os::IsWindowVisible(window.GetHWND()));
  Notify(DUI_MSGTYPE_CLICK, L"btn_reload");
  Settle();
  EXPECT_EQ(Urls(0).size(), 2u);
}

TEST_F(ChatWndTest, TheContextSwitchShowsTheSetting) {
  struct Case {
    const char* value;
    const wchar_t* text;
    bool selected;
  };
  for (const Case& c : {Case{"1", L"ON", true}, Case{"0", L"OFF", false}}) {
    SCOPED_TRACE(c.value);
    config_->SetGptContext(c.value);
    CChatCefWnd& window = Create();
    auto* option = Find<COptionUI>(L"switch_option_context");
    EXPECT_EQ(option->GetText(), CDuiString(c.text));
    EXPECT_EQ(option->IsSelected(), c.selected);
    os::DestroyWindow(window.GetHWND());
    Settle();
  }
}

}  // namespace
