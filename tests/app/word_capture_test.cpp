// Word capture end to end on the real main window: the stand-in library is
// copied into the program's folder, switched on and off through the hub's
// message, and reports highlights from a thread of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/overlays.h"
#include "app/window_manager.h"
#include "main_window_fixture.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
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
