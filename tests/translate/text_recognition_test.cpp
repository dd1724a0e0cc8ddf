#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "translate/text_recognition.h"
#include "translate/translation_workers.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;

TEST(TextRecognitionReplyTest, LinesComeFromTheWordsOfASuccessfulReply) {
  const struct Case {
    const char* reply;
    const char* lines;
  } cases[] = {
      {R"({"statusCode":"200","data":{"words":[{"text":"one"},{"text":"two"}]}})", "one\ntwo\n"},
      {R"({"statusCode":200,"data":{"words":[{"text":"one"}]}})", "one\n"},
      {R"({"statusCode":"200","data":{"words":[{"text":""},{"text":"two"}]}})", "two\n"},
      {R"({"statusCode":"200","data":{"words":[1,"x",{"text":"a"},null,{"other":1},{"text":"b"}]}})", "a\nb\n"},
      {R"({"statusCode":"200","data":{"words":[{"text":"a"},{"text":{"no":"text"}},{"text":"b"}]}})", "a\n"},
      {R"({"statusCode":"500","data":{"words":[{"text":"one"}]}})", ""},
      {R"({"statusCode":"200","data":"words"})", ""},
      {R"({"statusCode":"200","data":{"words":{"text":"one"}}})", ""},
      {R"({"statusCode":"200","data":{"words":[]}})", ""},
      {R"({"data":{"words":[{"text":"one"}]}})", ""},
      {"<html>502</html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(ReadTextRecognitionReply(c.reply), c.lines);
  }
}

class TextRecognitionTest : public ::testing::Test {
 protected:
  TextRecognitionTest() {
    testsupport::ClearProxyEnvironment();
    testsupport::ProcessProgramFolders();
    EXPECT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("1");
    config->SetApiLiveHost(api_.Host());
    config->SetApiTestHost("");
    config->SetScreenInputLan("EN_US");
  }
  ~TextRecognitionTest() override {
    CAppConfig::Instance()->m_lives.Set("0");
    CAppConfig::Instance()->SetApiLiveHost("");
  }

  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, testsupport::ProcessProgramFolders().program() / "ocr-ca.pem"};
  FakeMakerApi api_{FakeMakerApi::Transport::kTls, &ca_};
};

TEST_F(TextRecognitionTest, TheRequestCarriesTheImageAndTheScreenSource) {
  api_.Script("/api/ocrbase64", MakerApiReply::Json(R"({"statusCode":"200","data":{"words":[{"text":"Hi"}]}})"));
  EXPECT_EQ(RecognizeText("AB%2BC%2F%3D"), "Hi\n");
  const auto requests = api_.Requests("/api/ocrbase64");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(requests[0].body, "content=AB%2BC%2F%3D&language=EN_US");
  EXPECT_EQ(requests[0].Field("content"), "AB+C/=");
}

TEST_F(TextRecognitionTest, EveryFailureShowsNoRecognitionResult) {
  MakerApiReply slow = MakerApiReply::Json(R"({"statusCode":"200","data":{"words":[{"text":"late"}]}})");
  slow.delay = 3300ms;
  const struct Case {
    const char* name;
    MakerApiReply reply;
  } cases[] = {
      {"just past 3 s", slow},
      {"HTML error page", MakerApiReply::Json("<html>error</html>", 502)},
      {"empty reply", MakerApiReply::Json("")},
      {"no words", MakerApiReply::Json(R"({"statusCode":"200","data":{}})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_.Script("/api/ocrbase64", c.reply);
    EXPECT_EQ(RecognizeText("x"), kNoRecognitionResult);
  }
  CAppConfig::Instance()->SetApiLiveHost("");
  EXPECT_EQ(RecognizeText("x"), kNoRecognitionResult);
}

TEST_F(TextRecognitionTest, TheWorkerSendsTheLinesToTheMainWindow) {
  api_.Script("/api/ocrbase64", MakerApiReply::Json(R"({"statusCode":200,"data":{"words":[{"text":"你好"}]}})"));
  std::vector<std::wstring> received;
  os::WindowCreateParams params;
  params.className = kMainWindowClass;
  params.title = kMainWindowTitle;
  params.proc = [&](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
    if (message == UM_OCR_RESULT) received.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  os::WindowHandle main = os::CreateWindowW(params);
  ASSERT_NE(main, nullptr);
  auto block = std::make_unique<TextRecognitionBlock>();
  block->requestText = "x";
  ASSERT_TRUE(StartTextRecognition(std::move(block)));
  ASSERT_TRUE(os::RunModalLoop([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::wstring>{L"你好\n"});
  os::DestroyWindow(main);
  while (translation::RunningWorkers() != 0) std::this_thread::sleep_for(5ms);
}

}  // namespace
