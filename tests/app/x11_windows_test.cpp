// The program's windows on a real X server (Xvfb), made as the program makes
// them and shown through the window display and the desktop present surface:
// each kind of window shows exactly its painted bitmap (as the server holds
// it: premultiplied on an ARGB visual, the colour as it is on the screen's
// own), the settings window stands where the window system puts it with its
// controls at the layout's rectangles and answers a real click, the shapes
// on the server are the windows' regions (the magnifier's ellipse, the
// spotlight's hole) and, without a compositor, the window below shows where
// a full-screen window paints nothing. Under a compositor (a stand-in) the
// windows take the ARGB visual and their opacity goes to the window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/overlays.h"
#include "app/tray_menu.h"
#include "app/window_manager.h"
#include "config/app_config.h"
#include "os/paths.h"
#include "os/window_display.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "os/x11_window_display.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "support/x11_test_client.h"
#include "ui/set_wnd.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/image_codec.h"
#include "uilib/pango_text_engine.h"
#include "uilib/present_surface.h"
#include "uilib/text_engine.h"
#include "uilib/resource_manager.h"
#include "uilib/window_image.h"
#include "uilib/window_wnd.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

using namespace std::chrono_literals;

std::uint32_t Premultiplied(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  const auto scale = [a](std::uint32_t channel) { return (channel * a + 127) / 255; };
  return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

// The program's window of that class (the window system keeps each
// window's object as its user data); null when none is open.
WindowImplBase* ProgramWindow(const wchar_t* className) {
  const HWND hwnd = os::FindWindowW(className, nullptr);
  if (hwnd == nullptr) return nullptr;
  return static_cast<WindowImplBase*>(static_cast<CWindowWnd*>(os::GetWindowUserData(hwnd)));
}

// The rectangles (in the window's coordinates) of its shown child windows
// (the chat window's browsers), whose pixels are not the window's own paint.
std::vector<os::Rect> ShownChildren(HWND hwnd) {
  const os::Rect outer = os::GetWindowRect(hwnd);
  std::vector<os::Rect> children;
  for (HWND child = os::FindWindowExW(hwnd, nullptr, nullptr, nullptr); child != nullptr;
       child = os::FindWindowExW(hwnd, child, nullptr, nullptr)) {
    if (!os::IsWindowVisible(child)) continue;
    const os::Rect r = os::GetWindowRect(child);
    children.push_back({r.left - outer.left, r.top - outer.top, r.right - outer.left, r.bottom - outer.top});
  }
  return children;
}

bool InAny(const std::vector<os::Rect>& rects, long x, long y) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const os::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

// One set of program folders for the whole run: the settings object reads
// its paths once, when first used.
testsupport::ScopedProgramFolders& ProgramFolders() {
  return testsupport::ProcessProgramFolders();
}

class X11ProgramWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    ProgramFolders();
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    os::GetInProcessWindowServer().SetScreenSize(1920, 1080);
    display = os::X11WindowDisplay::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(display, nullptr);
    installedDisplay =
        std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display.get());
    installedSurface = std::make_unique<testsupport::Installed<IPresentSurface>>(InstallPresentSurface, &surface);
    observer = XOpenDisplay(testsupport::X11TestDisplay());
    ASSERT_NE(observer, nullptr);
    os::WindowCreateParams params;
    params.className = L"X11ProgramWindowsTestMain";
    params.proc = [](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    mainWindow = os::CreateWindowW(params);
    manager.CreateAllWindows(mainWindow);
  }
  void TearDown() override {
    manager.CloseAllWindows();
    CResourceManager::GetInstance()->ResetTextMap();
    os::RunUntilIdle();
    if (mainWindow != nullptr) os::DestroyWindow(mainWindow);
    os::testing::ResetWindowSystem();
    installedSurface.reset();
    installedDisplay.reset();
    display.reset();
    if (observer != nullptr) XCloseDisplay(observer);
  }

  static bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 3s); }

  // Waits until the X window of hwnd holds what its paint manager paints.
  void ExpectOnTheScreen(HWND hwnd, CPaintManagerUI& pm) {
    long wrong = -1;
    EXPECT_TRUE(PumpUntil([&] { return (wrong = Mismatches(hwnd, pm)) == 0; })) << wrong << " pixels differ";
  }

  // Pixels of the X window of hwnd (inside its region) that differ from what
  // its paint manager paints now, as the server holds them; -1 without an X window.
  long Mismatches(HWND hwnd, CPaintManagerUI& pm) {
    const Window xwindow = display->XWindowOf(hwnd);
    const os::Rect rect = os::GetWindowRect(hwnd);
    if (xwindow == 0) return -1;
    CArgbBitmap painted(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
    pm.Paint(&painted);
    const os::WindowRegion region = os::GetWindowRegion(hwnd);
    XSync(observer, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(observer, xwindow, &attributes) == 0 || attributes.map_state != IsViewable) return -1;
    // A maximised window's border lies off the screen, where the server
    // holds no pixels: the part on the screen is read.
    const long left = std::max(0L, -rect.left);
    const long top = std::max(0L, -rect.top);
    const long right = std::min(rect.Width(), DisplayWidth(observer, 0) - rect.left);
    const long bottom = std::min(rect.Height(), DisplayHeight(observer, 0) - rect.top);
    if (right <= left || bottom <= top) return -1;
    XImage* image = XGetImage(observer, xwindow, static_cast<int>(left), static_cast<int>(top),
                              static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return -1;
    const bool argb = attributes.depth == 32;
    const std::vector<os::Rect> children = ShownChildren(hwnd);
    // Without a compositor a layered window's clear pixels lie outside its
    // shape, where the screen below shows.
    const bool clearShowsBelow = !argb && (os::GetWindowExStyle(hwnd) & os::WS_EX_LAYERED) != 0;
    long wrong = 0;
    for (long y = top; y < bottom; ++y) {
      for (long x = left; x < right; ++x) {
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        if (!IsInsideWindowRegion(region, px, py) || InAny(children, x, y)) continue;
        if (clearShowsBelow && (painted.GetPixel(px, py) >> 24) == 0) continue;
        const std::uint32_t expected = argb ? Premultiplied(painted.GetPixel(px, py)) : (painted.GetPixel(px, py) & 0xFFFFFFu);
        const std::uint32_t shown = static_cast<std::uint32_t>(XGetPixel(image, px - static_cast<int>(left), py - static_cast<int>(top))) &
                                    (argb ? 0xFFFFFFFFu : 0xFFFFFFu);
        wrong += shown != expected;
      }
    }
    XDestroyImage(image);
    return wrong;
  }

  // The screen's colour at (x, y), 0xRRGGBB; ~0 when unread.
  unsigned long ScreenAt(long x, long y) {
    XSync(observer, False);
    XImage* image = XGetImage(observer, DefaultRootWindow(observer), static_cast<int>(x), static_cast<int>(y), 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // Each kind of the program's windows, shown as the program shows it.
  struct WindowKind {
    const char* kind;
    std::function<WindowImplBase*()> show;  // returns the window shown
  };
  std::vector<WindowKind> WindowKinds() {
    return {
        {"tip", [&]() -> WindowImplBase* {
           manager.ShowSearchIcon(nullptr, 300, 200, CDuiString(L"selected words"));
           return manager.GetIconWnd();
         }},
        {"magnifier", [&]() -> WindowImplBase* {
           manager.MoveMagnifier(500, 400);
           return manager.GetMagnifier();
         }},
        {"drawing overlay", [&]() -> WindowImplBase* {
           // A translucent pen: the strokes' pixels are neither clear nor
           // opaque, in channels where the shortcuts for "/ 255" round wrong.
           CHuabiWnd* overlay = manager.GetDrawingOverlay();
           if (overlay == nullptr || overlay->GetDrawPanel() == nullptr) return nullptr;
           CDrawPanelUI& panel = *overlay->GetDrawPanel();
           panel.m_penColor = 0x9B2A5D0E;
           panel.m_penWidth = 6;
           panel.m_strokes = {{{100, 100}, {600, 400}, {900, 120}}, {{300, 700}, {1500, 650}}};
           manager.ShowDrawingOverlay();
           return overlay;
         }},
        {"translation", [&]() -> WindowImplBase* {
           manager.ShowTransSource(os::HWND_TOPMOST, 200, 150, CDuiString(L"text to translate"));
           return manager.GetTransWnd();
         }},
        {"menu", [&]() -> WindowImplBase* {
           auto* menu = new CTrayMenu();  // deletes itself with its window
           if (menu->Create(mainWindow, L"traymenu", os::WS_POPUP | os::WS_VISIBLE,
                            os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST, 600, 500) == nullptr)
             return nullptr;
           return menu;
         }},
        {"search", [&]() -> WindowImplBase* {
           manager.ShowSearchWnd(os::HWND_TOPMOST, 400, 300, CDuiString(L"looked-up words"));
           return ProgramWindow(L"SearchWnd");
         }},
        {"chat", [&]() -> WindowImplBase* {
           manager.SendChatText(L"", false);
           return ProgramWindow(L"ChatCefWnd");
         }},
        {"spotlight", [&]() -> WindowImplBase* {
           manager.MoveSpotlight(900, 500);
           return manager.GetSpotlight();
         }},
        {"settings", [&]() -> WindowImplBase* {
           auto* settings = new CSetWnd();  // deletes itself with its window
           if (settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100) == nullptr) return nullptr;
           os::ShowWindow(settings->GetHWND(), os::SW_SHOWNOACTIVATE);
           return settings;
         }},
    };
  }

  std::unique_ptr<os::X11WindowDisplay> display;
  DesktopPresentSurface surface;
  std::unique_ptr<testsupport::Installed<os::IWindowDisplay>> installedDisplay;
  std::unique_ptr<testsupport::Installed<IPresentSurface>> installedSurface;
  Display* observer = nullptr;
  HWND mainWindow = nullptr;
  // Shows a kind of window and waits for its bitmap on the screen; nullptr
  // when it does not show.
  HWND ShowOnTheScreen(const WindowKind& kind) {
    WindowImplBase* window = kind.show();
    if (window == nullptr || !os::IsWindowVisible(window->GetHWND())) return nullptr;
    ExpectOnTheScreen(window->GetHWND(), window->GetPaintManager());
    return window->GetHWND();
  }

  CWindowManager& manager = *CWindowManager::GetInstance();
};

TEST_F(X11ProgramWindowsTest, EachKindOfWindowShowsItsPaintedBitmap) {
  for (const WindowKind& c : WindowKinds()) {
    SCOPED_TRACE(c.kind);
    const HWND hwnd = ShowOnTheScreen(c);
    ASSERT_NE(hwnd, nullptr);
    os::ShowWindow(hwnd, os::SW_HIDE);
    os::RunUntilIdle();
  }
}

// With TALVEX_SCREENSHOT_DIR set, the settings window is drawn with the
// program's own text engine and the screen's pixels are kept there as
// settings-window.png (the README's picture).
TEST_F(X11ProgramWindowsTest, TheSettingsWindowStandsAtItsRectangle) {
  const char* screenshotDir = std::getenv("TALVEX_SCREENSHOT_DIR");
  std::unique_ptr<uilib::PangoTextEngine> text;
  std::unique_ptr<testsupport::Installed<uilib::ITextEngine>> installedText;
  if (screenshotDir != nullptr) {
    text = std::make_unique<uilib::PangoTextEngine>();
    installedText =
        std::make_unique<testsupport::Installed<uilib::ITextEngine>>(uilib::InstallTextEngine, text.get());
    CResourceManager::GetInstance()->SetLanguage(L"en");
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  }
  auto* settings = new CSetWnd();  // deletes itself with its window
  ASSERT_NE(settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100), nullptr);
  const HWND hwnd = settings->GetHWND();
  os::SetWindowPos(hwnd, nullptr, 210, 130, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
  os::ShowWindow(hwnd, os::SW_SHOWNOACTIVATE);
  const os::Rect rect = os::GetWindowRect(hwnd);
  const auto where = [&] {
    const Window xwindow = display->XWindowOf(hwnd);
    if (xwindow == 0) return os::Rect{};
    XSync(observer, False);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(observer, xwindow, &attributes) == 0 ||
        !XTranslateCoordinates(observer, xwindow, DefaultRootWindow(observer), 0, 0, &x, &y, &child))
      return os::Rect{};
    return os::Rect{x, y, x + attributes.width, y + attributes.height};
  };
  EXPECT_TRUE(PumpUntil([&] { return where() == rect; }));
  // The main page's controls are drawn at the layout's rectangles: the
  // screen's pixels at each visible named control are the painted bitmap's.
  CArgbBitmap painted(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
  settings->GetPaintManager().Paint(&painted);
  XImage* image = XGetImage(observer, DefaultRootWindow(observer), static_cast<int>(rect.left),
                            static_cast<int>(rect.top), static_cast<unsigned>(rect.Width()),
                            static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int checked = 0;
  for (const wchar_t* name : {L"closebtn", L"minbtn", L"tab_btn"}) {
    CControlUI* control = settings->GetPaintManager().FindControl(name);
    if (control == nullptr || !control->IsVisible()) continue;
    ++checked;
    const CDuiRect pos = control->GetPos();
    long wrong = 0;
    for (long y = pos.top; y < pos.bottom; ++y)
      for (long x = pos.left; x < pos.right; ++x)
        wrong += (XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF) !=
                 (painted.GetPixel(static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << std::string(name, name + wcslen(name));
  }
  if (screenshotDir != nullptr) {
    CArgbBitmap shot(image->width, image->height);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        shot.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    EXPECT_TRUE(uilib::SaveImage(shot, "image/png", std::filesystem::path(screenshotDir) / "settings-window.png"));
  }
  XDestroyImage(image);
  EXPECT_GT(checked, 0);
}

// The settings window's main page: its title-bar buttons and page tabs stand
// at the rectangles its layout gives them (40-pixel title bar with 40-pixel
// buttons at the right; a 160-pixel column of 40-pixel tabs below a
// 60-pixel logo), the screen shows them there, and the user's click at a
// tab's centre (XTest, as a real mouse) selects it and shows its page.
TEST_F(X11ProgramWindowsTest, TheSettingsTabsStandAtTheLayoutsRectanglesAndAClickShowsTheirPage) {
  auto* settings = new CSetWnd();  // deletes itself with its window
  ASSERT_NE(settings->Create(nullptr, L"NorbrookMouse", 0x86CC0000, 0x00000100), nullptr);
  const HWND hwnd = settings->GetHWND();
  os::SetWindowPos(hwnd, nullptr, 210, 130, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
  os::ShowWindow(hwnd, os::SW_SHOWNOACTIVATE);
  CPaintManagerUI& pm = settings->GetPaintManager();
  const os::Rect rect = os::GetWindowRect(hwnd);
  ASSERT_EQ(rect.Width(), 860);
  ASSERT_EQ(rect.Height(), 600);

  struct Placed {
    const wchar_t* name;
    CDuiRect expected;
  };
  for (const Placed& p : {Placed{L"closebtn", CDuiRect(820, 0, 860, 40)}, Placed{L"minbtn", CDuiRect(780, 0, 820, 40)},
                          Placed{L"helpbtn", CDuiRect(740, 0, 780, 40)}}) {
    CControlUI* control = pm.FindControl(p.name);
    ASSERT_NE(control, nullptr) << std::string(p.name, p.name + wcslen(p.name));
    EXPECT_EQ(control->GetPos(), p.expected) << std::string(p.name, p.name + wcslen(p.name));
  }
  auto* nav = static_cast<CContainerUI*>(pm.FindControl(L"set_nav")->GetInterface(L"Container"));
  ASSERT_NE(nav, nullptr);
  std::vector<COptionUI*> tabs;
  for (int i = 0; i < nav->GetCount(); ++i) {
    auto* tab = static_cast<COptionUI*>(nav->GetItemAt(i)->GetInterface(L"Option"));
    if (tab != nullptr && tab->IsVisible()) tabs.push_back(tab);
  }
  ASSERT_GE(tabs.size(), 3u);
  for (std::size_t k = 0; k < tabs.size(); ++k) {
    const long top = 100 + 40 * static_cast<long>(k);
    EXPECT_EQ(tabs[k]->GetPos(), CDuiRect(0, top, 160, top + 40)) << "tab " << k;
  }
  ExpectOnTheScreen(hwnd, pm);

  auto* pages = static_cast<CTabLayoutUI*>(pm.FindControl(L"main_tablayout")->GetInterface(L"TabLayout"));
  ASSERT_NE(pages, nullptr);
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  for (const std::size_t k : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
    SCOPED_TRACE(testing::Message() << "tab " << k);
    COptionUI* tab = tabs[k];
    CControlUI* page = pm.FindControl(tab->GetUserData().GetData());
    ASSERT_NE(page, nullptr);
    const CDuiRect at = tab->GetPos();
    user.MoveTo(static_cast<int>(rect.left + (at.left + at.right) / 2),
                static_cast<int>(rect.top + (at.top + at.bottom) / 2));
    user.Click(1);
    EXPECT_TRUE(PumpUntil([&] { return pages->GetItemAt(pages->GetCurSel()) == page; }));
    EXPECT_TRUE(tab->IsSelected());
    ExpectOnTheScreen(hwnd, pm);
  }
}

// Each pixel of the window's X window lies inside the server's bounding
// shape exactly when it lies inside the window's region: the magnifier's
// ellipse, the spotlight's screen with its hole.
TEST_F(X11ProgramWindowsTest, TheServersShapeIsTheWindowsRegion) {
  struct Case {
    const char* kind;
    os::WindowRegion::Kind region;
    std::function<WindowImplBase*()> show;
  };
  const Case cases[] = {
      {"magnifier", os::WindowRegion::Kind::Ellipse, [&]() -> WindowImplBase* {
         manager.MoveMagnifier(700, 500);
         return manager.GetMagnifier();
       }},
      {"spotlight", os::WindowRegion::Kind::RectangleMinusEllipse, [&]() -> WindowImplBase* {
         manager.MoveSpotlight(640, 360);
         return manager.GetSpotlight();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WindowImplBase* window = c.show();
    ASSERT_NE(window, nullptr);
    const HWND hwnd = window->GetHWND();
    const os::WindowRegion region = os::GetWindowRegion(hwnd);
    ASSERT_EQ(region.kind, c.region);
    const os::Rect rect = os::GetWindowRect(hwnd);
    const int width = static_cast<int>(rect.Width());
    const int height = static_cast<int>(rect.Height());
    const auto wrongPixels = [&] {
      const Window xwindow = display->XWindowOf(hwnd);
      if (xwindow == 0) return -1L;
      XSync(observer, False);
      int count = 0;
      int ordering = 0;
      XRectangle* rectangles = XShapeGetRectangles(observer, xwindow, ShapeBounding, &count, &ordering);
      std::vector<bool> inShape(static_cast<std::size_t>(width) * height);
      for (int i = 0; i < count; ++i) {
        const XRectangle& r = rectangles[i];
        for (int y = std::max<int>(r.y, 0); y < std::min(r.y + r.height, height); ++y)
          for (int x = std::max<int>(r.x, 0); x < std::min(r.x + r.width, width); ++x)
            inShape[static_cast<std::size_t>(y) * width + x] = true;
      }
      if (rectangles != nullptr) XFree(rectangles);
      long wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          wrong += inShape[static_cast<std::size_t>(y) * width + x] != IsInsideWindowRegion(region, x, y);
      return wrong;
    };
    long wrong = -1;
    EXPECT_TRUE(PumpUntil([&] { return (wrong = wrongPixels()) == 0; })) << wrong << " pixels differ";
    os::ShowWindow(hwnd, os::SW_HIDE);
    os::RunUntilIdle();
  }
}

// Without a compositor windows show opaque, so only their shapes keep the
// screen usable under the full-screen ones: through the spotlight's hole at
// the pointer, and between the drawing overlay's strokes, the window below
// shows; where they paint, their pixels do.
TEST_F(X11ProgramWindowsTest, TheWindowBelowShowsWhereAFullScreenWindowDoesNotPaint) {
  testsupport::X11TestClient below(testsupport::X11TestDisplay(), "under the overlays");
  below.Focus();  // maps it at the screen's corner, 400 x 200
  below.Paint(0x3366CC);
  struct Case {
    const char* kind;
    std::function<WindowImplBase*()> show;
    unsigned long painted;  // the window's colour where it paints
    std::vector<os::Point> paints;
    std::vector<os::Point> showsBelow;
  };
  const Case cases[] = {
      {"spotlight",
       [&]() -> WindowImplBase* {
         manager.MoveSpotlight(200, 100);  // a hole 100 pixels across
         return manager.GetSpotlight();
       },
       0x000000,
       {{390, 190}, {1000, 600}},
       {{200, 100}, {205, 95}}},
      {"drawing overlay",
       [&]() -> WindowImplBase* {
         CHuabiWnd* overlay = manager.GetDrawingOverlay();
         if (overlay == nullptr || overlay->GetDrawPanel() == nullptr) return nullptr;
         CDrawPanelUI& panel = *overlay->GetDrawPanel();
         panel.m_penColor = 0xFFFF0000;
         panel.m_penWidth = 6;
         panel.m_strokes = {{{20, 50}, {380, 50}}, {{600, 700}, {1500, 700}}};
         manager.ShowDrawingOverlay();
         return overlay;
       },
       0xFF0000,
       {{200, 50}, {1000, 700}},
       {{200, 120}, {50, 180}}},
  };
  const auto screenAt = [&](const os::Point& p) { return ScreenAt(p.x, p.y); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WindowImplBase* window = c.show();
    ASSERT_NE(window, nullptr);
    const HWND hwnd = window->GetHWND();
    ASSERT_TRUE(os::IsWindowVisible(hwnd));
    // Drawn once the window has painted.
    EXPECT_TRUE(PumpUntil([&] {
      return std::all_of(c.paints.begin(), c.paints.end(),
                         [&](const os::Point& p) { return screenAt(p) == c.painted; });
    })) << std::hex << screenAt(c.paints[0]) << " " << screenAt(c.paints[1]);
    for (const os::Point& p : c.showsBelow) EXPECT_EQ(screenAt(p), 0x3366CCu) << p.x << ", " << p.y;
    os::ShowWindow(hwnd, os::SW_HIDE);
    os::RunUntilIdle();
  }
}

// The overlay's shape follows each frame: strokes wiped leave nothing of
// theirs over the window below, strokes drawn again show.
TEST_F(X11ProgramWindowsTest, TheDrawingOverlaysShapeFollowsItsStrokes) {
  testsupport::X11TestClient below(testsupport::X11TestDisplay(), "under the overlay");
  below.Focus();
  below.Paint(0x3366CC);
  CHuabiWnd* overlay = manager.GetDrawingOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->GetDrawPanel(), nullptr);
  CDrawPanelUI& panel = *overlay->GetDrawPanel();
  panel.m_penColor = 0xFF00C000;
  panel.m_penWidth = 6;
  panel.m_strokes = {{{20, 100}, {380, 100}}};
  manager.ShowDrawingOverlay();
  EXPECT_TRUE(PumpUntil([&] { return ScreenAt(200, 100) == 0x00C000; })) << std::hex << ScreenAt(200, 100);
  panel.m_strokes.clear();
  panel.Invalidate();
  EXPECT_TRUE(PumpUntil([&] { return ScreenAt(200, 100) == 0x3366CC; })) << std::hex << ScreenAt(200, 100);
  panel.BeginStroke({200, 20});
  panel.AddPoint({200, 180});
  EXPECT_TRUE(PumpUntil([&] { return ScreenAt(200, 100) == 0x00C000; })) << std::hex << ScreenAt(200, 100);
  EXPECT_EQ(ScreenAt(300, 100), 0x3366CCu);
}

// Under a compositor (one stands in, owning the screen's compositing-manager
// selection before the display connects) the windows get the server's
// 32-bit ARGB visual: a window's own pixels hold its painted bitmap
// premultiplied, and its layered opacity goes to _NET_WM_WINDOW_OPACITY for
// the compositor to apply.
class X11ProgramWindowsUnderACompositorTest : public X11ProgramWindowsTest {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    compositor = std::make_unique<testsupport::X11CompositorStandIn>(testsupport::X11TestDisplay());
    X11ProgramWindowsTest::SetUp();
  }
  void TearDown() override {
    X11ProgramWindowsTest::TearDown();
    compositor.reset();
  }

  // _NET_WM_WINDOW_OPACITY of the window's X window; nullopt when unset.
  std::optional<unsigned long> OpacityProperty(HWND hwnd) {
    const Window xwindow = display->XWindowOf(hwnd);
    XSync(observer, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(observer, xwindow, XInternAtom(observer, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
      return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
    }
    XFree(data);
    return value;
  }

  std::unique_ptr<testsupport::X11CompositorStandIn> compositor;
};

TEST_F(X11ProgramWindowsUnderACompositorTest, LayeredWindowsShowTheirPremultipliedPixelsAndOpacity) {
  for (const WindowKind& c : WindowKinds()) {
    SCOPED_TRACE(c.kind);
    const HWND hwnd = ShowOnTheScreen(c);
    ASSERT_NE(hwnd, nullptr);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(observer, display->XWindowOf(hwnd), &attributes), 0);
    EXPECT_EQ(attributes.depth, 32);
    const int opacity = os::GetWindowOpacity(hwnd);
    if (opacity < 255) {
      EXPECT_EQ(OpacityProperty(hwnd), static_cast<unsigned long>(opacity) * 0xFFFFFFFFul / 255);
    } else {
      EXPECT_EQ(OpacityProperty(hwnd), std::nullopt);
    }
    os::ShowWindow(hwnd, os::SW_HIDE);
    os::RunUntilIdle();
  }
}

TEST_F(X11ProgramWindowsUnderACompositorTest, AChangeOfOpacityReachesTheProperty) {
  manager.MoveSpotlight(900, 500);
  CTuchuWnd* spotlight = manager.GetSpotlight();
  ASSERT_NE(spotlight, nullptr);
  const HWND hwnd = spotlight->GetHWND();
  struct Step {
    std::uint8_t opacity;
    std::optional<unsigned long> property;  // none: opaque, the property goes
  };
  for (const Step& step : {Step{64, 0x40404040ul}, Step{255, std::nullopt}, Step{1, 0x01010101ul}}) {
    SCOPED_TRACE(static_cast<int>(step.opacity));
    spotlight->GetPaintManager().SetOpacity(step.opacity);
    os::RunUntilIdle();
    EXPECT_EQ(OpacityProperty(hwnd), step.property);
  }
}

}  // namespace
