// The application objects of the browser and render processes on the
// recording engine: the switches, "clientMsg", the scripts a page runs and
// the "external" object of every frame.
#include "chat/browser_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

using Switches = std::vector<std::pair<std::string, std::string>>;

const Switches kBrowserSwitches{{"enable-media-stream", "1"}, {"enable-webgl", "1"}, {"ignore-gpu-blacklist", "1"}};

TEST(BrowserAppTest, SwitchesOnlyInTheBrowserProcess) {
  struct Case {
    const char* processType;
    Switches expected;
  };
  const Case cases[] = {{"", kBrowserSwitches}, {"renderer", {}}, {"gpu-process", {}}, {"utility", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processType);
    CefRefPtr<CBrowserApp> app = new CBrowserApp();
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    app->OnBeforeCommandLineProcessing(CefString(c.processType), line);
    EXPECT_EQ(line->GetSwitches(), c.expected);
  }
}

// A client that only keeps the browsers it was given.
class KeepingClient final : public CefClient, public CefLifeSpanHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  void OnAfterCreated(CefRefPtr<CefBrowser> created) override { browser = created; }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { browser = nullptr; }
  CefRefPtr<CefBrowser> browser;  // on the engine's UI thread, read after a flush
  IMPLEMENT_REFCOUNTING(KeepingClient);
};

class RenderProcessTest : public chattest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    client_ = new KeepingClient();
    CefWindowInfo info;
    info.parent_window = HostWindow();
    info.style = os::WS_CHILD;
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_, "https://chat.example.com/page", CefBrowserSettings(),
                                              nullptr, nullptr));
    Settle();
    ASSERT_TRUE(client_->browser);
    browser_ = client_->browser;
  }

  void TearDown() override {
    browser_ = nullptr;
    client_ = nullptr;
    EngineTest::TearDown();
  }

  static CefRefPtr<CefProcessMessage> Message(const char* name, const std::vector<std::string>& arguments) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    for (std::size_t i = 0; i < arguments.size(); ++i) message->GetArgumentList()->SetString(i, arguments[i]);
    return message;
  }

  std::vector<std::string> MainScripts() { return cef_testing::Browsers().at(0).frames.at(0).scripts; }

  CefRefPtr<KeepingClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

TEST_F(RenderProcessTest, ClientMessagesRunTheirScriptAndOthersAreNotHandled) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool handled;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {"clientMsg", {"clearBox();"}, true, {"clearBox();"}},
      {"clientMsg", {}, true, {}},
      {"clientmsg", {"clearBox();"}, false, {}},
      {"otherMsg", {"clearBox();"}, false, {}},
  };
  std::size_t seen = 0;
  std::vector<std::string> expectedScripts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_->GetMainFrame()->SendProcessMessage(PID_RENDERER, Message(c.name, c.arguments));
    Settle();
    const auto messages = cef_testing::ProcessMessages();
    ASSERT_EQ(messages.size(), ++seen);
    EXPECT_EQ(messages.back().handled, c.handled);
    expectedScripts.insert(expectedScripts.end(), c.scripts.begin(), c.scripts.end());
    EXPECT_EQ(MainScripts(), expectedScripts);
  }
}

TEST_F(RenderProcessTest, AScriptForAnIframeRunsInTheMainFrame) {
  CefRefPtr<CefFrame> child = cef_testing::AddChildFrame(browser_, "inner", "https://chat.example.com/inner");
  Settle();
  child->SendProcessMessage(PID_RENDERER, Message("clientMsg", {"handlInputValue('x', 1);"}));
  Settle();
  const auto record = cef_testing::Browsers().at(0);
  EXPECT_EQ(record.frames.at(0).scripts, std::vector<std::string>{"handlInputValue('x', 1);"});
  EXPECT_TRUE(record.frames.at(1).scripts.empty());
  EXPECT_EQ(page_.Calls(), (std::vector<testsupport::PageCall>{{"handlInputValue", {L"x", L"1"}}}));
}

TEST_F(RenderProcessTest, AScriptWithASyntaxErrorFailsInThePageAndLaterOnesStillRun) {
  for (const char* script : {"handlInputValue('broken', 1", "handlInputValue('next', 1);", "clearBox();"}) {
    browser_->GetMainFrame()->SendProcessMessage(PID_RENDERER, Message("clientMsg", {script}));
  }
  Settle();
  EXPECT_EQ(page_.Failures(), 1);
  EXPECT_EQ(page_.Calls(),
            (std::vector<testsupport::PageCall>{{"handlInputValue", {L"next", L"1"}}, {"clearBox", {}}}));
  for (const auto& message : cef_testing::ProcessMessages()) EXPECT_TRUE(message.handled);
}

TEST_F(RenderProcessTest, EveryFrameHasExternalWhoseFunctionsReturnNothing) {
  CefRefPtr<CefFrame> child = cef_testing::AddChildFrame(browser_, "inner", "https://chat.example.com/inner");
  // A navigation gives the main frame a new context, which gets its own object.
  browser_->GetMainFrame()->LoadURL("https://chat.example.com/again");
  Settle();
  for (CefRefPtr<CefFrame> frame : {browser_->GetMainFrame(), child}) {
    SCOPED_TRACE(frame->GetName().ToString());
    CefRefPtr<CefV8Context> context = cef_testing::GetContext(frame);
    ASSERT_TRUE(context);
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    ASSERT_TRUE(global->HasValue("external"));
    EXPECT_EQ(global->GetPropertyAttribute("external"), V8_PROPERTY_ATTRIBUTE_NONE);
    CefRefPtr<CefV8Value> external = global->GetValue("external");
    EXPECT_EQ(external->GetKeys(), (std::vector<CefString>{"CallRequest", "RegisterRequest"}));
    for (const char* name : {"CallRequest", "RegisterRequest"}) {
      CefRefPtr<CefV8Value> function = external->GetValue(name);
      ASSERT_TRUE(function && function->IsFunction()) << name;
      EXPECT_EQ(external->GetPropertyAttribute(name), V8_PROPERTY_ATTRIBUTE_NONE);
      CefRefPtr<CefV8Value> result = function->ExecuteFunction(external, {CefV8Value::CreateString("ping")});
      ASSERT_TRUE(result);
      EXPECT_TRUE(result->IsUndefined()) << name;
    }
  }
  EXPECT_TRUE(cef_testing::ProcessMessages().empty());
}

}  // namespace
