// The screen-capture overlay and its selection control, driven by scripted
// mouse sessions on a fixture screen (pixels that encode their position) and
// a fixture window tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/dialogs.h"
#include "os/file_io.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/pattern_screen.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "translate/canvas_container_ui.h"
#include "translate/scr_capture_wnd.h"
#include "translate/translation_workers.h"
#include "uilib/image_codec.h"
#include "uilib/paint_manager.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PatternScreen;

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 300;

class RecordingNeighbours final : public IScrCaptureNeighbours {
 public:
  void HideScrTransWnd() override { calls.push_back("hide"); }
  void SetScrTransMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
  void ShowScrTransResult(os::WindowHandle window, int x, int y, const CDuiString& text) override {
    shownBy = window;
    calls.push_back("show " + std::to_string(x) + "," + std::to_string(y) + " '" +
                    os::EncodeUtf8(text.str()) + "'");
  }
  std::vector<std::string> calls;
  os::WindowHandle shownBy = nullptr;
};

os::WindowHandle PlainWindow(os::WindowHandle parent, os::Rect rect, bool visible = true) {
  os::WindowCreateParams params;
  params.className = L"FixtureWnd";
  params.style = (parent != nullptr ? os::WS_CHILD : os::WS_POPUP) | (visible ? os::WS_VISIBLE : 0);
  params.parent = parent;
  params.x = static_cast<int>(rect.left);
  params.y = static_cast<int>(rect.top);
  params.width = static_cast<int>(rect.Width());
  params.height = static_cast<int>(rect.Height());
  params.proc = [](os::WindowHandle w, unsigned m, os::Wparam wp, os::Lparam lp) {
    return os::DefWindowProcW(w, m, wp, lp);
  };
  return os::CreateWindowW(params);
}

class ScrCaptureTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    testsupport::ProcessProgramFolders();
    os::GetInProcessWindowServer().SetScreenSize(kScreenWidth, kScreenHeight);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    CAppConfig::Instance()->m_captureActive = false;
    // The fixture tree, back to front: an application window with a child,
    // a window reaching past the screen's right and bottom edges, a hidden one.
    app_ = PlainWindow(nullptr, {50, 40, 250, 200});
    child_ = PlainWindow(app_, {10, 10, 110, 90});  // (60, 50) - (160, 130) on the screen
    wide_ = PlainWindow(nullptr, {300, 200, 700, 600});
    PlainWindow(nullptr, {0, 0, 400, 300}, false);
  }
  void TearDown() override {
    if (CScrCaptureWnd* open = Overlay()) os::DestroyWindow(open->GetHWND());
    os::RunUntilIdle();
    CPaintManagerUI::SetResourcePath(L"");
    DesktopTest::TearDown();
  }

  // What the main window does on the capture key.
  CScrCaptureWnd* Open() {
    CScrCaptureWnd* capture = GetScrCaptureWnd();
    CAppConfig::Instance()->m_captureActive = true;
    capture->Create(nullptr, L"", os::WS_POPUP | os::WS_VISIBLE, os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW);
    os::SetWindowPos(capture->GetHWND(), os::HWND_NOTOPMOST, 0, 0, 0, 0, os::SWP_NOSIZE | os::SWP_NOMOVE);
    os::RunUntilIdle();
    return capture;
  }
  // The overlay whose window is still open, null when none.
  static CScrCaptureWnd* Overlay() {
    CScrCaptureWnd* capture = GetScrCaptureWnd();
    if (os::IsWindow(capture->GetHWND())) return capture;
    delete capture;  // a fresh object nobody opened
    return nullptr;
  }
  static void Mouse(unsigned message, long x, long y) {
    os::HardwareMouseEvent(message, {x, y});
    os::RunUntilIdle();
  }
  static void Drag(os::Point from, os::Point to) {
    Mouse(os::WM_MOUSEMOVE, from.x, from.y);
    Mouse(os::WM_LBUTTONDOWN, from.x, from.y);
    Mouse(os::WM_MOUSEMOVE, (from.x + to.x) / 2, (from.y + to.y) / 2);
    Mouse(os::WM_MOUSEMOVE, to.x, to.y);
    Mouse(os::WM_LBUTTONUP, to.x, to.y);
  }
  static void Click(CScrCaptureWnd* capture, const wchar_t* button) {
    CControlUI* control = capture->GetPaintManager().FindControl(button);
    ASSERT_NE(control, nullptr);
    const CDuiRect rc = control->GetPos();
    Mouse(os::WM_LBUTTONDOWN, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    Mouse(os::WM_LBUTTONUP, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  }
  // The image equals the fixture screen's pixels of that rectangle.
  static ::testing::AssertionResult ShowsScreenPart(const CArgbBitmap& image, const CDuiRect& part) {
    if (image.GetWidth() != part.GetWidth() || image.GetHeight() != part.GetHeight()) {
      return ::testing::AssertionFailure() << "size " << image.GetWidth() << "x" << image.GetHeight();
    }
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) {
        if (image.GetPixel(x, y) != PatternScreen::At(static_cast<int>(part.left) + x, static_cast<int>(part.top) + y)) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  PatternScreen screen_{os::GetInProcessWindowServer()};
  testsupport::Installed<os::IWindowServer> screenGuard_{os::InstallWindowServer, &screen_};
  RecordingNeighbours neighbours_;
  testsupport::Installed<IScrCaptureNeighbours> neighboursGuard_{InstallScrCaptureNeighbours, &neighbours_};
  os::WindowHandle app_ = nullptr;
  os::WindowHandle child_ = nullptr;
  os::WindowHandle wide_ = nullptr;
};

TEST_F(ScrCaptureTest, OpeningCoversThePrimaryScreenWithItsFrozenCopy) {
  CScrCaptureWnd* capture = Open();
  EXPECT_EQ(neighbours_.calls, (std::vector<std::string>{"hide"}));
  EXPECT_EQ(capture->GetScreenRect(), CDuiRect(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(os::GetWindowRect(capture->GetHWND()), (os::Rect{0, 0, kScreenWidth, kScreenHeight}));
  const TImageInfo* snapshot = capture->GetPaintManager().GetImage(L"desktopimage");
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(ShowsScreenPart(*snapshot->bitmap, CDuiRect(0, 0, kScreenWidth, kScreenHeight)));
  const TImageInfo* dim = capture->GetPaintManager().GetImage(L"desktopimagemask");
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->bitmap->GetPixel(123, 45), 0x4F000000u);
  EXPECT_FALSE(capture->IsMarkFixed());
  EXPECT_FALSE(capture->GetSelectionControl()->IsVisible());
}

TEST_F(ScrCaptureTest, SnappingFollowsTheDeepestWindowAndStopsAtTheScreenEdge) {
  CScrCaptureWnd* capture = Open();
  const struct {
    os::Point cursor;
    CDuiRect insets;
    const char* what;
  } cases[] = {
      {{70, 60}, {60, 50, 240, 170}, "the child of the application window"},
      {{200, 150}, {50, 40, 150, 100}, "the application window beside its child"},
      {{350, 250}, {300, 200, 0, 0}, "past the screen: clamped at 0"},
      {{20, 250}, {0, 0, 0, 0}, "the desktop: the whole screen (the hidden window skipped)"},
  };
  for (const auto& c : cases) {
    Mouse(os::WM_MOUSEMOVE, c.cursor.x, c.cursor.y);
    EXPECT_EQ(capture->GetSelectionRect(), c.insets) << c.what;
    EXPECT_FALSE(capture->IsMarkFixed());
  }
  // The mask's hole is the mark; the selection control shows it.
  Mouse(os::WM_MOUSEMOVE, 70, 60);
  EXPECT_EQ(capture->GetMaskAttribute(), L"file='desktopimagemask' corner='60,50,240,170' hole='true'");
  EXPECT_TRUE(capture->GetSelectionControl()->IsVisible());
  EXPECT_FALSE(capture->GetSelectionControl()->IsEnabled());
  const long inset = capture->GetSelectionControl()->GetInset().left;
  EXPECT_EQ(capture->GetSelectionControl()->GetPos(), CDuiRect(60 - inset, 50 - inset, 160 + inset, 130 + inset));
  EXPECT_TRUE(os::IsWindowEnabled(capture->GetHWND()));  // enabled again after the search
}

TEST_F(ScrCaptureTest, ADragFixesTheMarkAndCutsItsPartOfTheSnapshot) {
  CScrCaptureWnd* capture = Open();
  Drag({120, 90}, {20, 30});  // either direction spans the same rectangle
  EXPECT_TRUE(capture->IsMarkFixed());
  EXPECT_EQ(capture->GetSelectionRect(), CDuiRect(20, 30, 280, 210));
  EXPECT_TRUE(capture->GetSelectionControl()->IsEnabled());
  ASSERT_NE(capture->GetImage(), nullptr);
  EXPECT_TRUE(ShowsScreenPart(*capture->GetImage(), CDuiRect(20, 30, 120, 90)));
  const CDuiRect frame = capture->GetFrameRect();
  EXPECT_TRUE(capture->GetToolbar()->IsVisible());
  EXPECT_EQ(capture->GetToolbar()->GetPos(), CDuiRect(frame.right - 160, frame.bottom, frame.right, frame.bottom + 40));
  // Fixed: the overlay's own snapping and dragging stop.
  Mouse(os::WM_MOUSEMOVE, 70, 60);
  EXPECT_EQ(capture->GetSelectionRect(), CDuiRect(20, 30, 280, 210));
}

// The image is the marked rectangle even where the frame (mark plus handle
// band) reaches past the screen.
TEST_F(ScrCaptureTest, AMarkAtTheScreenEdgeCutsOnlyTheMarkedPixels) {
  CScrCaptureWnd* capture = Open();
  Mouse(os::WM_MOUSEMOVE, 350, 250);
  Mouse(os::WM_LBUTTONDOWN, 350, 250);
  Mouse(os::WM_LBUTTONUP, 350, 250);
  ASSERT_NE(capture->GetImage(), nullptr);
  EXPECT_TRUE(ShowsScreenPart(*capture->GetImage(), CDuiRect(300, 200, 400, 300)));
}

TEST_F(ScrCaptureTest, ADragEndingAtItsStartKeepsTheLastSnapAndStillFixesIt) {
  CScrCaptureWnd* capture = Open();
  Mouse(os::WM_MOUSEMOVE, 70, 60);
  Mouse(os::WM_LBUTTONDOWN, 70, 60);
  Mouse(os::WM_MOUSEMOVE, 70, 60);
  Mouse(os::WM_LBUTTONUP, 70, 60);
  EXPECT_TRUE(capture->IsMarkFixed());
  EXPECT_EQ(capture->GetSelectionRect(), CDuiRect(60, 50, 240, 170));
  EXPECT_TRUE(capture->GetToolbar()->IsVisible());
}

TEST_F(ScrCaptureTest, RightClickInsideKeepsTheMarkOutsideReturnsToSnapping) {
  CScrCaptureWnd* capture = Open();
  Drag({20, 20}, {120, 100});
  Mouse(os::WM_RBUTTONDOWN, 50, 50);
  Mouse(os::WM_RBUTTONUP, 50, 50);
  ASSERT_EQ(Overlay(), capture);
  EXPECT_TRUE(capture->IsMarkFixed());
  EXPECT_NE(capture->GetImage(), nullptr);

  Mouse(os::WM_RBUTTONDOWN, 350, 250);
  Mouse(os::WM_RBUTTONUP, 350, 250);
  ASSERT_EQ(Overlay(), capture);
  EXPECT_FALSE(capture->IsMarkFixed());
  EXPECT_EQ(capture->GetImage(), nullptr);
  EXPECT_FALSE(capture->GetToolbar()->IsVisible());
  EXPECT_FALSE(capture->GetSelectionControl()->IsEnabled());
  EXPECT_EQ(capture->GetSelectionRect(), CDuiRect(300, 200, 0, 0));  // snapped at the click point
  EXPECT_TRUE(CAppConfig::Instance()->m_captureActive);
}

TEST_F(ScrCaptureTest, EveryWayOfCancellingClosesAndClearsTheFlag) {
  const struct {
    const char* what;
    void (*act)(CScrCaptureWnd*);
  } cases[] = {
      {"right click before a mark",
       [](CScrCaptureWnd*) {
         Mouse(os::WM_RBUTTONDOWN, 70, 60);
         Mouse(os::WM_RBUTTONUP, 70, 60);
       }},
      {"double click",
       [](CScrCaptureWnd* c) {
         os::SendMessageW(c->GetHWND(), os::WM_LBUTTONDBLCLK, os::MK_LBUTTON, (60 << 16) | 70);
         os::RunUntilIdle();
       }},
      {"Esc while snapping",
       [](CScrCaptureWnd*) {
         Mouse(os::WM_MOUSEMOVE, 70, 60);  // the overlay takes the focus
         os::HardwareKeyEvent(os::VK_ESCAPE, true);
         os::HardwareKeyEvent(os::VK_ESCAPE, false);
         os::RunUntilIdle();
       }},
      {"Esc while dragging",
       [](CScrCaptureWnd* c) {
         Mouse(os::WM_LBUTTONDOWN, 10, 10);
         Mouse(os::WM_MOUSEMOVE, 30, 30);
         os::SendMessageW(c->GetHWND(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
         os::RunUntilIdle();
         Mouse(os::WM_LBUTTONUP, 30, 30);
       }},
      {"btn_close", [](CScrCaptureWnd* c) {
         Drag({20, 20}, {120, 100});
         Click(c, L"btn_close");
       }},
  };
  for (const auto& c : cases) {
    CScrCaptureWnd* capture = Open();
    c.act(capture);
    EXPECT_EQ(Overlay(), nullptr) << c.what;
    EXPECT_FALSE(CAppConfig::Instance()->m_captureActive) << c.what;
  }
}

TEST_F(ScrCaptureTest, OneOverlayAtATime) {
  CScrCaptureWnd* capture = Open();
  EXPECT_EQ(GetScrCaptureWnd(), capture);  // the main window then finds the flag set and does nothing
  EXPECT_TRUE(CAppConfig::Instance()->m_captureActive);
  os::DestroyWindow(capture->GetHWND());
  os::RunUntilIdle();
  EXPECT_FALSE(CAppConfig::Instance()->m_captureActive);
  CScrCaptureWnd* next = Open();
  EXPECT_TRUE(os::IsWindow(next->GetHWND()));
}

// ---- the selection control ----

// Hit tests and drags of a fixed mark, each from a fresh overlay. The mark
// is dragged out first; a press then grabs the handle under the pointer.
TEST_F(ScrCaptureTest, SelectionControlHitsHandlesAndResizesOrMovesTheMark) {
  struct Case {
    const char* what;
    os::Point from, to;      // the mark's drag
    os::Point grab, drop;    // the selection control's drag
    int index;               // the handle grabbed
    CDuiRect insets;         // the mark after it
  };
  const int i = 4;  // the skin's inset
  const Case cases[] = {
      {"top-left across the opposite corner", {100, 100}, {200, 180}, {100, 100}, {250, 220}, 0,
       {200, 180, 150, 80}},
      {"top edge past the bottom: that axis only", {100, 100}, {200, 180}, {150, 100}, {170, 230}, 1,
       {100, 180, 200, 70}},
      {"right edge past the left", {100, 100}, {200, 180}, {200, 140}, {40, 100}, 5, {40, 100, 300, 120}},
      {"move blocked at the left edge, vertical part applied", {10, 100}, {110, 180}, {60, 140}, {30, 160}, 4,
       {10, 120, 290, 100}},
      {"a move", {100, 100}, {200, 180}, {150, 140}, {160, 120}, 4, {110, 80, 190, 140}},
      {"tiny mark: bottom-right preferred", {150, 150}, {152, 152}, {151, 151}, {181, 171}, 8, {150, 150, 219, 129}},
      {"mark at the bottom: the whole bottom band", {100, 200}, {200, kScreenHeight - 1}, {120, kScreenHeight - 2},
       {120, 250}, 7, {100, 200, 200, 50}},
      {"mark at the right: the whole right band", {200, 100}, {kScreenWidth - 1, 200}, {kScreenWidth - 2, 120},
       {350, 120}, 5, {200, 100, 50, 100}},
      {"mark at the left: the whole left band", {0, 100}, {100, 200}, {1, 120}, {30, 120}, 3, {30, 100, 300, 100}},
      {"mark at the top: the whole top band", {100, 0}, {200, 100}, {120, 1}, {120, 40}, 1, {100, 40, 200, 200}},
      {"away from the edge the same band moves", {100, 100}, {200, 180}, {120, 101}, {130, 111}, 4,
       {110, 110, 190, 110}},
  };
  for (const Case& c : cases) {
    CScrCaptureWnd* capture = Open();
    Drag(c.from, c.to);
    ASSERT_EQ(capture->GetSelectionControl()->GetInset().left, i);
    Mouse(os::WM_MOUSEMOVE, c.grab.x, c.grab.y);
    EXPECT_EQ(capture->GetSelectionControl()->GetHitIndex(), c.index) << c.what;
    Mouse(os::WM_LBUTTONDOWN, c.grab.x, c.grab.y);
    Mouse(os::WM_MOUSEMOVE, (c.grab.x + c.drop.x) / 2, (c.grab.y + c.drop.y) / 2);
    Mouse(os::WM_MOUSEMOVE, c.drop.x, c.drop.y);
    Mouse(os::WM_LBUTTONUP, c.drop.x, c.drop.y);
    EXPECT_EQ(capture->GetSelectionRect(), c.insets) << c.what;
    EXPECT_FALSE(capture->GetSelectionControl()->IsDragging());
    os::DestroyWindow(capture->GetHWND());
    os::RunUntilIdle();
  }
}

// Outside the mark the overlay's own arrow comes back.
TEST_F(ScrCaptureTest, SelectionControlSetsTheCursorOfItsHandle) {
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  const struct {
    os::Point at;
    os::CursorHandle cursor;
  } cases[] = {{{100, 100}, os::IDC_SIZENWSE}, {{150, 100}, os::IDC_SIZENS},  {{200, 100}, os::IDC_SIZENESW},
               {{100, 140}, os::IDC_SIZEWE},   {{150, 140}, os::IDC_SIZEALL}, {{400, 300}, os::IDC_ARROW},
               {{199, 179}, os::IDC_SIZENWSE}};
  for (const auto& c : cases) {
    Mouse(os::WM_MOUSEMOVE, c.at.x, c.at.y);
    EXPECT_EQ(os::GetCursor(), c.cursor) << c.at.x << "," << c.at.y;
  }
  // During a drag the cursor and the grabbed handle stay.
  Mouse(os::WM_LBUTTONDOWN, 199, 179);
  Mouse(os::WM_MOUSEMOVE, 150, 140);
  EXPECT_EQ(os::GetCursor(), os::IDC_SIZENWSE);
  EXPECT_EQ(capture->GetSelectionControl()->GetHitIndex(), 8);
}

// Random sessions through overlay and control: the mark never has a
// negative inset or leaves the screen, and nothing crashes.
TEST_F(ScrCaptureTest, RandomSessionsKeepTheMarkOnTheScreen) {
  std::mt19937 random(20261227);
  const unsigned messages[] = {os::WM_MOUSEMOVE, os::WM_MOUSEMOVE,   os::WM_MOUSEMOVE, os::WM_LBUTTONDOWN,
                               os::WM_LBUTTONUP, os::WM_RBUTTONUP, os::WM_MOUSEMOVE};
  CScrCaptureWnd* capture = Open();
  for (int step = 0; step < 3000; ++step) {
    if (Overlay() == nullptr) capture = Open();
    const unsigned message = messages[random() % std::size(messages)];
    const long x = static_cast<long>(random() % kScreenWidth);
    const long y = static_cast<long>(random() % kScreenHeight);
    if (message == os::WM_RBUTTONUP) Mouse(os::WM_RBUTTONDOWN, x, y);
    Mouse(message, x, y);
    if (Overlay() == nullptr) continue;
    const CDuiRect m = capture->GetSelectionRect();
    ASSERT_TRUE(m.left >= 0 && m.top >= 0 && m.right >= 0 && m.bottom >= 0) << "step " << step;
    ASSERT_LE(m.left + m.right, kScreenWidth) << "step " << step;
    ASSERT_LE(m.top + m.bottom, kScreenHeight) << "step " << step;
  }
}

// ---- the toolbar ----

class ScrCaptureFiles : public ScrCaptureTest {
 protected:
  std::filesystem::path program() const { return testsupport::ProcessProgramFolders().program(); }
  static std::vector<std::filesystem::path> Pngs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(ScrCaptureFiles, SaveWritesTheMovedAndResizedMarkIntoTheChosenFolder) {
  testsupport::TempFolder folder;
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Path(os::PathToWide(folder.path())));
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  Drag({150, 140}, {170, 120});  // moved by (20, -20)
  Drag({220, 160}, {240, 190});  // bottom-right resized
  ASSERT_EQ(capture->GetSelectionRect(), CDuiRect(120, 80, 160, 110));
  Click(capture, L"btn_save");
  EXPECT_EQ(Overlay(), nullptr);
  const auto dialogs = os::testing::RecordedDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, os::testing::DialogKind::BrowseFolder);
  EXPECT_EQ(dialogs[0].text, L"Select the current directory");
  EXPECT_EQ(dialogs[0].flags, os::BIF_NEWDIALOGSTYLE);
  const auto pngs = Pngs(folder.path());
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_EQ(pngs[0].filename().string().rfind("Norbrook", 0), 0u);
  const auto decoded = uilib::DecodePng(*os::ReadRegularFile(pngs[0], 1 << 24));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(ShowsScreenPart(*decoded, CDuiRect(120, 80, 240, 190)));
}

TEST_F(ScrCaptureFiles, ACancelledFolderDialogSavesNothingAndStillEnds) {
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Cancel());
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  Click(capture, L"btn_save");
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(os::testing::RecordedDialogs().size(), 1u);
  EXPECT_TRUE(Pngs(program()).empty());
  EXPECT_FALSE(CAppConfig::Instance()->m_captureActive);
}

TEST_F(ScrCaptureFiles, OkPutsTheWrittenPngOnTheClipboardAsAFile) {
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  Click(capture, L"btn_ok");
  EXPECT_EQ(Overlay(), nullptr);
  const auto pngs = Pngs(program());
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_TRUE(ShowsScreenPart(*uilib::DecodePng(*os::ReadRegularFile(pngs[0], 1 << 24)), CDuiRect(100, 100, 200, 180)));
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  const auto drop = os::GetClipboardData(os::CF_HDROP);
  const auto effect = os::GetClipboardData(os::RegisterClipboardFormatW(L"Preferred DropEffect"));
  os::CloseClipboard();
  ASSERT_TRUE(drop && effect);
  EXPECT_EQ(*effect, std::string("\x01\x00\x00\x00", 4));
  // The header: list at 20, point (0, 0), not in the non-client area, narrow
  // names; then the path in code page 936 and two zero bytes.
  const std::string path = os::EncodeCp936(os::PathToWide(pngs[0]));
  ASSERT_EQ(drop->size(), 20 + path.size() + 2);
  EXPECT_EQ(drop->substr(0, 20), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
  EXPECT_EQ(drop->substr(20), path + std::string(2, '\0'));
  std::filesystem::remove(pngs[0]);
}

TEST_F(ScrCaptureFiles, OkNamesAPathTheCodePageCannotHoldInWideCharacters) {
  const std::filesystem::path folder = program() / os::PathFromWide(L"capture-ğ😀");
  std::filesystem::create_directories(folder);
  os::SetProgramFolderForTesting(folder);
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  Click(capture, L"btn_ok");
  os::SetProgramFolderForTesting(program());
  ASSERT_TRUE(os::OpenClipboard(nullptr));
  const auto drop = os::GetClipboardData(os::CF_HDROP);
  os::CloseClipboard();
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->substr(16, 4), std::string("\x01\0\0\0", 4));  // wide names
  const auto names = os::ReadFileDropBlock(*drop);
  ASSERT_TRUE(names && names->size() == 1);
  EXPECT_TRUE(std::filesystem::exists(os::PathFromWide(names->front())));
  EXPECT_EQ(os::PathFromWide(names->front()).parent_path(), folder);
}

TEST_F(ScrCaptureFiles, OkWithAFailedWriteLeavesTheClipboardAlone) {
  os::SetClipboardText(L"before");
  os::SetProgramFolderForTesting(program() / "gone");  // a folder that does not exist
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  Click(capture, L"btn_ok");
  os::SetProgramFolderForTesting(program());
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(os::IsClipboardFormatAvailable(os::CF_HDROP));
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"before"));
}

// "btn_trans" over the fake recognition service: the screen-translation
// window is told first, then the JPEG of the mark goes to the server.
class ScrCaptureRecognition : public ScrCaptureTest {
 protected:
  void SetUp() override {
    ScrCaptureTest::SetUp();
    testsupport::ClearProxyEnvironment();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("1");
    config->SetApiLiveHost(api_.Host());
  }
  void TearDown() override {
    StopTranslationWorkers();
    CAppConfig::Instance()->SetApiLiveHost("");
    ScrCaptureTest::TearDown();
  }
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, testsupport::ProcessProgramFolders().program() / "capture-ca.pem"};
  testsupport::FakeMakerApi api_{testsupport::FakeMakerApi::Transport::kTls, &ca_};
};

TEST_F(ScrCaptureRecognition, TranslateSendsTheMarkAsJpegAndShowsTheWaitingWindow) {
  CScrCaptureWnd* capture = Open();
  Drag({100, 100}, {200, 180});
  const os::WindowHandle overlayWindow = capture->GetHWND();
  Click(capture, L"btn_trans");
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(neighbours_.calls, (std::vector<std::string>{"hide", "mode 4", "show 0,0 ''"}));
  EXPECT_EQ(neighbours_.shownBy, overlayWindow);
  std::vector<testsupport::MakerApiRequest> requests;
  for (int i = 0; i < 500 && requests.empty(); ++i) {
    requests = api_.Requests("/api/ocrbase64");
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(requests.size(), 1u);
  const auto jpeg = Base64Decode(requests[0].Field("content"));
  ASSERT_TRUE(jpeg);
  ASSERT_GE(jpeg->size(), 4u);
  EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
  EXPECT_NE(requests[0].body.find("content="), std::string::npos);
  EXPECT_EQ(requests[0].body.find('+'), std::string::npos);  // Base64's + / = go form-encoded
  EXPECT_EQ(requests[0].body.find('/'), std::string::npos);
}

TEST_F(ScrCaptureRecognition, ToolbarActionsWithoutAnImageOnlyClose) {
  CScrCaptureWnd* capture = Open();
  // An empty mark: a drag along one line.
  Drag({100, 100}, {300, 100});
  ASSERT_EQ(capture->GetImage(), nullptr);
  Click(capture, L"btn_trans");
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(neighbours_.calls, (std::vector<std::string>{"hide"}));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(api_.Requests("/api/ocrbase64").empty());
}

}  // namespace
