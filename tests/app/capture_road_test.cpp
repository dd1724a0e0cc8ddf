// The capture's road on the real main window: a mark made on a fixture
// screen goes as JPEG to the fake recognition service, and the recognised
// text reaches the screen-translation window, which translates it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/window_manager.h"
#include "config/app_config.h"
#include "main_window_fixture.h"
#include "messages/window_messages.h"
#include "os/codepage.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/pattern_screen.h"
#include "support/test_ca.h"
#include "support/pump_until.h"
#include "translate/scr_capture_wnd.h"
#include "translate/scr_trans_wnd.h"
#include "translate/translate_engine.h"
#include "uilib/control_ui.h"

namespace {

using namespace std::chrono_literals;
using testsupport::MakerApiReply;

class CaptureRoadTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* layout : {"ScrCapture.xml", "scrtrans.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / layout, skin_ / layout);
    }
    testsupport::ClearProxyEnvironment();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("1");
    config->SetApiLiveHost(api_.Host());
    os::GetInProcessWindowServer().SetScreenSize(800, 600);
  }
  void TearDown() override {
    StopTranslationWorkers();
    MainWindowTest::TearDown();
  }
  static void Mouse(unsigned message, long x, long y) {
    os::HardwareMouseEvent(message, {x, y});
    os::RunUntilIdle();
  }
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return testsupport::PumpUntil(done, timeout);
  }

  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "road-ca.pem"};
  testsupport::FakeMakerApi api_{testsupport::FakeMakerApi::Transport::kTls, &ca_};
  testsupport::PatternScreen screen_{os::GetInProcessWindowServer()};
  testsupport::Installed<os::IWindowServer> screenGuard_{os::InstallWindowServer, &screen_};
};

TEST_F(CaptureRoadTest, TranslateRecognisesTheMarkAndTheScreenTranslationWindowTranslatesIt) {
  api_.Script("/api/ocrbase64",
              MakerApiReply::Json(R"({"statusCode":"200","data":{"words":[{"text":"Hello"},{"text":"world"}]}})"));
  api_.Script("/api/translate", MakerApiReply::Json(R"({"data":{"transText":"Bonjour le monde"}})"));
  CreateMainWindow();
  CScrTransWnd* scrTrans = CWindowManager::GetInstance()->GetScrTransWnd();
  ASSERT_NE(scrTrans, nullptr);

  os::SendMessageW(main_->GetHWND(), UM_SHOW_SCREEN_CAPTURE, 0, 0);
  CScrCaptureWnd* capture = GetScrCaptureWnd();
  ASSERT_TRUE(os::IsWindow(capture->GetHWND()));
  Mouse(os::WM_MOUSEMOVE, 100, 100);
  Mouse(os::WM_LBUTTONDOWN, 100, 100);
  Mouse(os::WM_MOUSEMOVE, 300, 200);
  Mouse(os::WM_LBUTTONUP, 300, 200);
  // Moved with the selection control, then translated.
  Mouse(os::WM_MOUSEMOVE, 200, 150);
  Mouse(os::WM_LBUTTONDOWN, 200, 150);
  Mouse(os::WM_MOUSEMOVE, 220, 170);
  Mouse(os::WM_LBUTTONUP, 220, 170);
  ASSERT_EQ(capture->GetSelectionRect(), CDuiRect(120, 120, 480, 380));
  const CDuiRect button = capture->GetPaintManager().FindControl(L"btn_trans")->GetPos();
  Mouse(os::WM_LBUTTONDOWN, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  Mouse(os::WM_LBUTTONUP, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  EXPECT_EQ(CountWindowsOfClass(L"UIScrCaptureFrame"), 0);
  EXPECT_TRUE(os::IsWindowVisible(scrTrans->GetHWND()));

  CControlUI* result = scrTrans->GetPaintManager().FindControl(L"trans_result");
  CControlUI* source = scrTrans->GetPaintManager().FindControl(L"search_edit");
  ASSERT_TRUE(result != nullptr && source != nullptr);
  // The own server's translation ends with a blank.
  ASSERT_TRUE(PumpUntil([&] { return result->GetText() == L"Bonjour le monde "; }))
      << os::EncodeUtf8(result->GetText().str());
  EXPECT_EQ(source->GetText(), L"Hello\nworld\n");
  const auto ocr = api_.Requests("/api/ocrbase64");
  ASSERT_EQ(ocr.size(), 1u);
  EXPECT_EQ(ocr[0].Field("content").substr(0, 4), "/9j/");  // Base64 of a JPEG's first bytes
  EXPECT_FALSE(CAppConfig::Instance()->m_captureActive);
}

}  // namespace
