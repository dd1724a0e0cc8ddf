// Word capture end to end on the real main window: the stand-in library is
// copied into the program's folder, switched on and off through the hub's
// message, and reports highlights from a thread of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/overlays.h"
#include "app/window_manager.h"
#include "config/app_config.h"
#include "main_window_fixture.h"
#include "messages/window_messages.h"
#include "os/codepage.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/fake_speech_output.h"
#include "support/local_http_server.h"
#include "support/test_ca.h"
#include "support/pump_until.h"
#include "translate/search_wnd.h"
#include "translate/translate_engine.h"
#include "translate/word_capture.h"

namespace {

using ReportHighlight = int (*)(std::uint32_t, std::uint32_t, const char16_t*);
using ReadInt = int (*)();

constexpr int kSwitchOn = 1;
constexpr int kSwitchOff = 2;

class WordCaptureTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / "icon.xml", skin_ / "icon.xml");
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    UnloadWordCapture();
  }
  std::filesystem::path Library() const { return folders_.program() / kWordCaptureLibrary; }
  void Install(const char* built) {
    std::filesystem::copy_file(built, Library(), std::filesystem::copy_options::overwrite_existing);
  }
  void Switch(int code) {
    PostParamBlock(main_->GetHWND(), UM_WORD_CAPTURE_SWITCH, code);
    os::RunUntilIdle();
  }
  // Whether the library is mapped into the process.
  bool Mapped() const {
    std::ifstream maps("/proc/self/maps");
    const std::string path = Library().string();
    for (std::string line; std::getline(maps, line);) {
      if (line.find(path) != std::string::npos) return true;
    }
    return false;
  }
  // Calls a driver export of the loaded library without holding it.
  template <class Fn, class... Args>
  int Driver(const char* name, Args... args) {
    void* handle = dlopen(Library().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return -1;
    auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
    const int result = fn != nullptr ? fn(args...) : -1;
    dlclose(handle);
    return result;
  }
  int Report(std::uint32_t point, os::WindowHandle window, const char16_t* word) {
    const int ran = Driver<ReportHighlight>("TalvexGetWordReportHighlight", point, os::GetWindowId(window), word);
    os::RunUntilIdle();  // the report crosses from the library's thread to the UI thread
    return ran;
  }
  CIconWnd* Icon() const { return CWindowManager::GetInstance()->GetIconWnd(); }
};

TEST_F(WordCaptureTest, LoadNeedsTheFileInTheProgramFolderAndEveryExport) {
  const struct {
    const char* what;
    const char* library;  // null: no file
    bool loads;
  } cases[] = {
      {"the stand-in", TALVEX_GETWORD_LIBRARY, true},
      {"no file", nullptr, false},
      {"an export it calls missing", TALVEX_GETWORD_NO_CALLBACK, false},
      {"an export it never calls missing", TALVEX_GETWORD_NO_FREEPAIRS, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Library());
    if (c.library != nullptr) Install(c.library);
    EXPECT_EQ(LoadWordCapture(), c.loads) << c.what;
    EXPECT_EQ(WordCaptureTable().SetHighlightReadyCallback != nullptr, c.loads) << c.what;
    EXPECT_EQ(Mapped(), c.loads) << c.what;  // a failed load keeps nothing
    EXPECT_EQ(UnloadWordCapture(), c.loads) << c.what;
    EXPECT_FALSE(Mapped()) << c.what;
  }
}

TEST_F(WordCaptureTest, AReportShowsTheSearchIconAndGivesTheFocusBack) {
  Install(TALVEX_GETWORD_LIBRARY);
  CreateMainWindow();
  ASSERT_NE(Icon(), nullptr);
  os::WindowCreateParams params;
  params.className = L"ForeignField";
  params.style = os::WS_POPUP | os::WS_VISIBLE;
  params.proc = [](os::WindowHandle w, unsigned m, os::Wparam wp, os::Lparam lp) {
    return os::DefWindowProcW(w, m, wp, lp);
  };
  const os::WindowHandle field = os::CreateWindowW(params);
  os::SetCursorPos({300, 200});
  Switch(kSwitchOn);
  EXPECT_EQ(Driver<ReadInt>("TalvexGetWordDelay"), 300);
  EXPECT_EQ(Driver<ReadInt>("TalvexGetWordCaptureEnabled"), 1);

  ASSERT_EQ(Report(12 | (34 << 16), field, u"word"), 1);
  EXPECT_TRUE(os::IsWindowVisible(Icon()->GetHWND()));
  EXPECT_EQ(Icon()->m_text, L"word");
  EXPECT_EQ(os::GetFocus(), field);  // the 32-bit value named this window
  // The library's text is for its own point only: another point reads nothing.
  os::ShowWindow(Icon()->GetHWND(), os::SW_HIDE);
  Icon()->m_text = L"";
  Driver<ReportHighlight>("TalvexGetWordReportHighlight", 0u, 0u, static_cast<const char16_t*>(nullptr));
  os::RunUntilIdle();
  EXPECT_FALSE(os::IsWindowVisible(Icon()->GetHWND()));
}

TEST_F(WordCaptureTest, OnTwiceAndOffOnceLeavesNothingLoadedAndOnWorksAgain) {
  Install(TALVEX_GETWORD_LIBRARY);
  CreateMainWindow();
  Switch(kSwitchOn);
  Switch(kSwitchOn);
  Switch(kSwitchOff);
  EXPECT_FALSE(Mapped());
  EXPECT_EQ(WordCaptureTable().GetHighlightText2, nullptr);
  EXPECT_EQ(Report(1, nullptr, u"gone"), -1);  // no library to report from
  Switch(kSwitchOn);
  ASSERT_TRUE(Mapped());
  ASSERT_EQ(Report(1, nullptr, u"again"), 1);
  EXPECT_EQ(Icon()->m_text, L"again");
}

TEST_F(WordCaptureTest, WithoutTheLibrarySwitchingIsHarmless) {
  CreateMainWindow();
  Switch(kSwitchOn);
  Switch(kSwitchOff);
  EXPECT_FALSE(Mapped());
  EXPECT_TRUE(os::IsWindow(main_->GetHWND()));
  EXPECT_FALSE(os::IsWindowVisible(Icon()->GetHWND()));
}

TEST_F(WordCaptureTest, AReportAfterTheMainWindowIsGoneIsIgnored) {
  Install(TALVEX_GETWORD_LIBRARY);
  CreateMainWindow();
  Switch(kSwitchOn);
  CloseMainWindow();
  // The callback runs, finds no main window and returns 0.
  EXPECT_EQ(Report(1, nullptr, u"late"), 1);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A highlight reported by the stand-in library shows the search icon; its
// button opens the search window with the word's translation from the fake
// maker API, and play fetches the speech from the fake endpoint.
class WordRoadTest : public WordCaptureTest {
 protected:
  void SetUp() override {
    WordCaptureTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / "search.xml", skin_ / "search.xml");
    testsupport::ClearProxyEnvironment();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("1");
    config->SetApiLiveHost(api_.Host());
    config->SetWebService(CAppConfig::WebService::kSpeechOutputHost, api_.Host());
    config->SetGetwordTarget("EN_US");
  }
  void TearDown() override {
    StopTranslationWorkers();
    WordCaptureTest::TearDown();
  }
  static bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done); }
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "word-ca.pem"};
  testsupport::FakeMakerApi api_{testsupport::FakeMakerApi::Transport::kTls, &ca_};
};

TEST_F(WordRoadTest, AHighlightOpensTheSearchWindowWithItsTranslationAndItsSpeech) {
  api_.Script("/api/translate", testsupport::MakerApiReply::Json(R"({"data":{"transText":"apple"}})"));
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechAudio());
  Install(TALVEX_GETWORD_LIBRARY);
  CreateMainWindow();
  Switch(kSwitchOn);
  os::SetCursorPos({300, 200});
  ASSERT_EQ(Report(300 | (200 << 16), nullptr, u"苹果"), 1);
  ASSERT_TRUE(os::IsWindowVisible(Icon()->GetHWND()));

  Icon()->GetPaintManager().SendNotify(Icon()->GetPaintManager().FindControl(L"btn_search"), DUI_MSGTYPE_CLICK);
  os::RunUntilIdle();
  const HWND search = os::FindWindowW(L"SearchWnd", nullptr);
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(os::IsWindowVisible(search));
  auto* window = static_cast<CSearchWnd*>(static_cast<CWindowWnd*>(os::GetWindowUserData(search)));
  CControlUI* result = window->GetPaintManager().FindControl(L"trans_result");
  EXPECT_EQ(window->GetPaintManager().FindControl(L"search_edit")->GetText(), L"苹果");
  ASSERT_TRUE(PumpUntil([&] { return result->GetText() == L"apple "; }))
      << os::EncodeUtf8(result->GetText().str()) << " " << api_.Requests("/api/translate").size();

  window->GetPaintManager().SendNotify(window->GetPaintManager().FindControl(L"btn_play"), DUI_MSGTYPE_CLICK);
  ASSERT_TRUE(api_.WaitForRequests(testsupport::kSpeechOutputPath, 1, 10s));
  const auto speech = api_.Requests(testsupport::kSpeechOutputPath);
  EXPECT_EQ(speech[0].Field("q"), "apple ");
  EXPECT_EQ(speech[0].Field("tl"), "en");
}

}  // namespace
