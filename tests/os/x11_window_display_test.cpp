// The program's own windows on a real X server (Xvfb): what the screen
// shows of them, and the user's pointer and keys coming back as window
// messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/window_display.h"
#include "os/window_system.h"
#include "os/x11_window_display.h"
#include "support/child_window.h"
#include "support/installed.h"
#include "support/x11_test_client.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

struct Received {
  unsigned message;
  os::Wparam wParam;
  os::Lparam lParam;
};

class X11WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    // A busy server may refuse a connection at once: a few short retries get in.
    for (int retry = 0; observer == nullptr && retry < 20; ++retry) {
      observer = XOpenDisplay(testsupport::X11TestDisplay());
      if (observer == nullptr) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(observer, nullptr);
    display = os::X11WindowDisplay::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(display, nullptr);
    installed = std::make_unique<testsupport::Installed<os::IWindowDisplay>>(os::InstallWindowDisplay, display.get());
  }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    installed.reset();
    display.reset();
    if (observer != nullptr) XCloseDisplay(observer);
  }

  os::WindowHandle Create(std::uint32_t style, std::uint32_t exStyle, int x, int y, int width, int height) {
    os::WindowCreateParams params;
    params.className = L"probe";
    params.title = L"Probe window";
    params.style = style;
    params.exStyle = exStyle;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message == os::WM_PAINT) ++paints;
      if ((message >= os::WM_KEYDOWN && message <= os::WM_MOUSEWHEEL && message != os::WM_TIMER) ||
          message == os::WM_SETCURSOR) {
        received.push_back({message, wParam, lParam});
      }
      if (message == os::WM_CLOSE) closes++;
      return message == os::WM_CLOSE ? 0 : os::DefWindowProcW(window, message, wParam, lParam);
    };
    return os::CreateWindowW(params);
  }

  // Pumps the window messages until done holds; false after two seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
      os::RunUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // What the screen shows at a point (0xRRGGBB).
  unsigned long ScreenPixel(int x, int y) {
    XSync(observer, False);
    XImage* image = XGetImage(observer, DefaultRootWindow(observer), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  bool WaitForMapState(os::WindowHandle window, int state) {
    const Window xwindow = display->XWindowOf(window);
    return PumpUntil([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(observer, xwindow, &attributes) != 0 && attributes.map_state == state;
    });
  }

  void PresentSolid(os::WindowHandle window, int width, int height, std::uint32_t argb,
                    const os::Rect& damage) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, argb);
    os::GetWindowDisplay().Present(window, os::WindowFrame{width, height, pixels.data()}, damage);
  }

  Display* observer = nullptr;
  std::unique_ptr<os::X11WindowDisplay> display;
  std::unique_ptr<testsupport::Installed<os::IWindowDisplay>> installed;
  std::vector<Received> received;
  int paints = 0;
  int closes = 0;
};

constexpr std::uint32_t kToolWindow = os::WS_EX_TOOLWINDOW;

TEST_F(X11WindowDisplayTest, AShownWindowShowsItsFrameAtItsRectangleAndOnlyTheDamageIsRedrawn) {
  const os::WindowHandle window = Create(os::WS_POPUP, kToolWindow, 100, 120, 64, 48);
  ASSERT_NE(window, nullptr);
  const Window xwindow = display->XWindowOf(window);
  ASSERT_NE(xwindow, 0u);
  os::ShowWindow(window, os::SW_SHOWNOACTIVATE);
  ASSERT_TRUE(WaitForMapState(window, IsViewable));
  EXPECT_TRUE(PumpUntil([&] { return paints > 0; })) << "showing asks the window to paint";

  // A frame with a pattern: its pixels land at the window's place on the screen.
  std::vector<std::uint32_t> frame(64 * 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) frame[y * 64 + x] = 0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | 0x40;
  }
  display->Present(window, os::WindowFrame{64, 48, frame.data()}, os::Rect{0, 0, 64, 48});
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {31, 20}}) {
    EXPECT_EQ(ScreenPixel(100 + x, 120 + y), frame[y * 64 + x] & 0xFFFFFF) << x << "," << y;
  }

  // A new frame whose damage is its left half: the right half keeps the old pixels.
  PresentSolid(window, 64, 48, 0xFF00FF00u, os::Rect{0, 0, 32, 48});
  EXPECT_EQ(ScreenPixel(100 + 5, 120 + 5), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(100 + 40, 120 + 5), frame[5 * 64 + 40] & 0xFFFFFF);

  // Moved and sized, then hidden and shown again.
  os::SetWindowPos(window, nullptr, 300, 200, 80, 40, os::SWP_NOZORDER);
  PresentSolid(window, 80, 40, 0xFFFF0000u, os::Rect{0, 0, 1, 1});  // a new size shows it all
  EXPECT_EQ(ScreenPixel(300 + 79, 200 + 39), 0xFF0000u);
  XWindowAttributes attributes{};
  XGetWindowAttributes(observer, xwindow, &attributes);
  EXPECT_EQ(attributes.width, 80);
  EXPECT_EQ(attributes.height, 40);
  os::ShowWindow(window, os::SW_HIDE);
  EXPECT_TRUE(WaitForMapState(window, IsUnmapped));
  os::ShowWindow(window, os::SW_SHOW);
  EXPECT_TRUE(WaitForMapState(window, IsViewable));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(300 + 10, 200 + 10) == 0xFF0000u; }))
      << "the kept frame is put back on expose";

  os::DestroyWindow(window);
  EXPECT_FALSE(XGetWindowAttributes(observer, xwindow, &attributes) != 0 && attributes.map_state == IsViewable);
}

TEST_F(X11WindowDisplayTest, WindowKindsGetTheirXWindowKindNameAndOpacity) {
  const os::WindowHandle tip = Create(os::WS_POPUP, kToolWindow, 10, 10, 40, 40);
  const os::WindowHandle settings = Create(os::WS_POPUP, 0, 60, 10, 40, 40);
  const os::WindowHandle resizableTool = Create(os::WS_POPUP | 0x00040000, kToolWindow, 110, 10, 40, 40);
  struct Case {
    const char* name;
    os::WindowHandle window;
    bool overrideRedirect;
  };
  for (const Case& c : {Case{"tip", tip, true}, Case{"settings", settings, false},
                        Case{"resizable tool window", resizableTool, false}}) {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(observer, display->XWindowOf(c.window), &attributes)) << c.name;
    EXPECT_EQ(attributes.override_redirect != 0, c.overrideRedirect) << c.name;
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(observer, display->XWindowOf(c.window), &hint)) << c.name;
    EXPECT_STREQ(hint.res_name, "probe");
    EXPECT_STREQ(hint.res_class, "Talvex");
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  os::SetWindowTextW(settings, L"设置 Settings");
  XSync(observer, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Window xsettings = display->XWindowOf(settings);
  ASSERT_EQ(XGetWindowProperty(observer, xsettings, XInternAtom(observer, "_NET_WM_NAME", False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "设置 Settings");
  XFree(data);

  // Opacity: the window manager's property, gone again at full opacity.
  const Atom opacity = XInternAtom(observer, "_NET_WM_WINDOW_OPACITY", False);
  const auto opacityOf = [&]() -> long {
    XSync(observer, False);
    unsigned char* value = nullptr;
    if (XGetWindowProperty(observer, display->XWindowOf(tip), opacity, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &value) != Success || value == nullptr) {
      return -1;
    }
    const long result = count == 1 ? static_cast<long>(*reinterpret_cast<unsigned long*>(value) & 0xFFFFFFFFul) : -1;
    XFree(value);
    return result;
  };
  EXPECT_EQ(opacityOf(), -1);
  os::SetWindowOpacity(tip, 128);
  EXPECT_EQ(opacityOf(), static_cast<long>(128ull * 0xFFFFFFFFull / 255));
  os::SetWindowOpacity(tip, 255);
  EXPECT_EQ(opacityOf(), -1);
}

TEST_F(X11WindowDisplayTest, TheRegionShapesTheWindowAndAClickThroughOverlayTakesNoInput) {
  const os::WindowHandle window = Create(os::WS_POPUP, kToolWindow, 0, 0, 100, 60);
  const Window xwindow = display->XWindowOf(window);
  const auto inside = [&](int kind, int x, int y) {
    XSync(observer, False);
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(observer, xwindow, kind, &count, &ordering);
    bool found = false;
    for (int i = 0; i < count; ++i) {
      const XRectangle& r = rectangles[i];
      found = found || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
    }
    XFree(rectangles);
    return found;
  };
  using Kind = os::WindowRegion::Kind;
  struct Case {
    const char* name;
    os::WindowRegion region;
    bool centre, corner, edgeMiddle;
  };
  const Case cases[] = {
      {"magnifier's ellipse", {Kind::Ellipse, {}, {0, 0, 100, 60}}, true, false, true},
      {"spotlight's hole", {Kind::RectangleMinusEllipse, {0, 0, 100, 60}, {20, 10, 80, 50}}, false, true, true},
      {"no region", {}, true, true, true},
  };
  for (const Case& c : cases) {
    os::SetWindowRegion(window, c.region);
    EXPECT_EQ(inside(ShapeBounding, 50, 30), c.centre) << c.name;
    EXPECT_EQ(inside(ShapeBounding, 1, 1), c.corner) << c.name;
    EXPECT_EQ(inside(ShapeBounding, 1, 30), c.edgeMiddle) << c.name;
  }

  EXPECT_TRUE(inside(ShapeInput, 50, 30));
  os::SetWindowExStyle(window, kToolWindow | os::WS_EX_LAYERED | os::WS_EX_TRANSPARENT);
  EXPECT_FALSE(inside(ShapeInput, 50, 30)) << "clicks pass through";
  os::SetWindowExStyle(window, kToolWindow | os::WS_EX_LAYERED);
  EXPECT_TRUE(inside(ShapeInput, 50, 30));
}

TEST_F(X11WindowDisplayTest, TheUsersClicksWheelAndKeysArriveAsWindowMessages) {
  const os::WindowHandle window = Create(os::WS_POPUP, kToolWindow, 200, 150, 120, 80);
  os::ShowWindow(window, os::SW_SHOW);
  ASSERT_TRUE(WaitForMapState(window, IsViewable));
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  const auto got = [&](unsigned message) {
    return PumpUntil([&] {
      for (const Received& r : received) {
        if (r.message == message) return true;
      }
      return false;
    });
  };
  const auto find = [&](unsigned message) {
    for (const Received& r : received) {
      if (r.message == message) return r;
    }
    return Received{};
  };

  user.MoveTo(200 + 30, 150 + 20);
  user.Click(1);
  ASSERT_TRUE(got(os::WM_LBUTTONUP));
  EXPECT_EQ(find(os::WM_LBUTTONDOWN).lParam, (20 << 16) | 30) << "client coordinates";
  EXPECT_EQ(find(os::WM_LBUTTONDOWN).wParam, os::MK_LBUTTON);
  EXPECT_EQ(find(os::WM_MOUSEMOVE).lParam, (20 << 16) | 30);
  user.Click(1);  // at once and in place: a double click
  EXPECT_TRUE(got(os::WM_LBUTTONDBLCLK));
  user.Click(4);
  ASSERT_TRUE(got(os::WM_MOUSEWHEEL));
  EXPECT_EQ(static_cast<short>(find(os::WM_MOUSEWHEEL).wParam >> 16), 120);
  EXPECT_EQ(find(os::WM_MOUSEWHEEL).lParam, (170 << 16) | 230) << "screen coordinates";

  // Activated by the program, the override-redirect window takes the keyboard.
  os::SetForegroundWindow(window);
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer, &focus, &revert);
    return focus == display->XWindowOf(window);
  }));
  received.clear();
  user.Chord({XK_Shift_L, XK_a});
  user.Chord({XK_Control_L, XK_v});  // the control character, not a "v" typed into an editor
  user.Key(XK_Escape, true);
  user.Key(XK_Escape, false);
  ASSERT_TRUE(PumpUntil([&] {
    int escapes = 0;
    for (const Received& r : received) escapes += r.message == os::WM_KEYUP && r.wParam == os::VK_ESCAPE;
    return escapes == 1;
  }));
  std::vector<std::pair<unsigned, os::Wparam>> keys;
  for (const Received& r : received) {
    if (r.message == os::WM_KEYDOWN || r.message == os::WM_CHAR) keys.emplace_back(r.message, r.wParam);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<unsigned, os::Wparam>>{{os::WM_KEYDOWN, os::VK_SHIFT},
                                                                {os::WM_KEYDOWN, 'A'},
                                                                {os::WM_CHAR, L'A'},
                                                                {os::WM_KEYDOWN, os::VK_CONTROL},
                                                                {os::WM_KEYDOWN, 'V'},
                                                                {os::WM_CHAR, 0x16},
                                                                {os::WM_KEYDOWN, os::VK_ESCAPE},
                                                                {os::WM_CHAR, 0x1B}}));
}

// A child that presents frames of its own (a browser's page) shows them at
// its place inside its top-level window, through the window between them,
// while it and its ancestors show; its watcher hears when that changes. Its
// clicks are its own, but keys stay with the top-level's focus.
TEST_F(X11WindowDisplayTest, APresentingChildShowsAtItsPlaceWhileItsAncestorsShow) {
  const os::WindowHandle top = Create(os::WS_POPUP, kToolWindow, 400, 300, 300, 200);
  os::ShowWindow(top, os::SW_SHOWNOACTIVATE);
  ASSERT_TRUE(WaitForMapState(top, IsViewable));
  PresentSolid(top, 300, 200, 0xFF2040C0u, os::Rect{0, 0, 300, 200});
  const os::WindowHandle between = testsupport::CreateChildWindow(top, os::Rect{20, 10, 270, 160});
  std::vector<Received> childGot;
  const os::WindowHandle child = testsupport::CreateChildWindow(
      between, os::Rect{10, 5, 110, 65},
      [&childGot](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
        if (message >= os::WM_KEYDOWN && message <= os::WM_MOUSEWHEEL) childGot.push_back({message, wParam, lParam});
        return os::DefWindowProcW(window, message, wParam, lParam);
      });
  ASSERT_NE(child, nullptr);
  std::mutex heardMutex;
  std::vector<bool> heard;
  display->WatchShown(child, [&](bool shown) {
    std::lock_guard<std::mutex> lock(heardMutex);
    heard.push_back(shown);
  });
  const auto heardNow = [&] {
    std::lock_guard<std::mutex> lock(heardMutex);
    return heard;
  };
  EXPECT_EQ(heardNow(), std::vector<bool>{true});
  PresentSolid(child, 100, 60, 0xFF0AC81Eu, os::Rect{0, 0, 100, 60});
  // (400 + 20 + 10, 300 + 10 + 5) to (530, 375).
  struct Probe {
    int x, y;
    unsigned long shown;  // while the child shows
  };
  const Probe probes[] = {{430, 315, 0x0AC81E}, {529, 374, 0x0AC81E}, {429, 315, 0x2040C0}, {530, 374, 0x2040C0}};
  for (const Probe& p : probes) EXPECT_EQ(ScreenPixel(p.x, p.y), p.shown) << p.x << "," << p.y;

  os::ShowWindow(between, os::SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(450, 330) == 0x2040C0u; })) << "a hidden ancestor hides it";
  os::ShowWindow(between, os::SW_SHOWNOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(450, 330) == 0x0AC81Eu; })) << "its kept frame comes back";
  EXPECT_EQ(heardNow(), (std::vector<bool>{true, false, true}));
  // The window between moves: the child follows it.
  os::SetWindowPos(between, nullptr, 60, 10, 250, 150, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(470, 315) == 0x0AC81Eu && ScreenPixel(469, 315) == 0x2040C0u; }));

  os::SetForegroundWindow(top);
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer, &focus, &revert);
    return focus == display->XWindowOf(top);
  }));
  received.clear();
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.MoveTo(470 + 7, 315 + 9);
  user.Click(1);
  user.Key(XK_x, true);
  user.Key(XK_x, false);
  ASSERT_TRUE(PumpUntil([&] {
    for (const Received& r : received) {
      if (r.message == os::WM_KEYUP) return true;
    }
    return false;
  })) << "keys over the child go to the top-level's focus";
  ASSERT_TRUE(PumpUntil([&] { return !childGot.empty() && childGot.back().message == os::WM_LBUTTONUP; }));
  const auto press = std::find_if(childGot.begin(), childGot.end(),
                                  [](const Received& r) { return r.message == os::WM_LBUTTONDOWN; });
  ASSERT_NE(press, childGot.end());
  EXPECT_EQ(press->lParam, (9 << 16) | 7) << "the child's client coordinates";
  for (const Received& r : childGot) EXPECT_NE(r.message, os::WM_KEYDOWN);
}

// A disabled window (the owner of a modal dialog) is not closed under the
// dialog's feet: the window manager's request reaches it only when enabled.
TEST_F(X11WindowDisplayTest, TheWindowManagersCloseRequestBecomesWmCloseOnAnEnabledWindow) {
  const os::WindowHandle window = Create(os::WS_POPUP, 0, 10, 10, 50, 50);
  os::ShowWindow(window, os::SW_SHOW);
  ASSERT_TRUE(WaitForMapState(window, IsViewable));
  const auto requestClose = [&] {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = display->XWindowOf(window);
    message.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(observer, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(observer, message.xclient.window, False, NoEventMask, &message);
    XSync(observer, False);
  };
  os::EnableWindow(window, false);
  requestClose();
  EXPECT_FALSE(PumpUntil([&] { return closes != 0; }));
  os::EnableWindow(window, true);
  requestClose();
  EXPECT_TRUE(PumpUntil([&] { return closes == 1; }));
}

// The pointer's image where it is now, as the server draws it: its size and
// whether any pixel of it shows.
struct PointerImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned long> pixels;
  bool Shows() const {
    return std::any_of(pixels.begin(), pixels.end(), [](unsigned long p) { return (p >> 24) != 0; });
  }
  bool operator==(const PointerImage&) const = default;
};

PointerImage PointerImageOf(Display* observer) {
  PointerImage taken;
  XFixesCursorImage* image = XFixesGetCursorImage(observer);
  if (image == nullptr) return taken;
  taken.width = image->width;
  taken.height = image->height;
  taken.pixels.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
  XFree(image);
  return taken;
}

// A move over a window asks it for the pointer's shape before the move
// itself; the shape the program sets shows over its windows, none while it
// hides the pointer, and the arrow again where no control chooses.
TEST_F(X11WindowDisplayTest, TheWindowChoosesThePointersShapeAndTheProgramsShapeShowsOverIt) {
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(observer, &eventBase, &errorBase)) GTEST_SKIP() << "no XFIXES on the test server";
  const os::WindowHandle window = Create(os::WS_POPUP, kToolWindow, 500, 400, 100, 80);
  os::ShowWindow(window, os::SW_SHOW);
  ASSERT_TRUE(WaitForMapState(window, IsViewable));
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.MoveTo(500 + 10, 400 + 10);
  ASSERT_TRUE(PumpUntil([&] {
    return std::any_of(received.begin(), received.end(), [](const Received& r) { return r.message == os::WM_MOUSEMOVE; });
  }));
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].message, os::WM_SETCURSOR);
  EXPECT_EQ(received[0].lParam, static_cast<os::Lparam>(os::HTCLIENT | (os::WM_MOUSEMOVE << 16)));
  EXPECT_EQ(received[1].message, os::WM_MOUSEMOVE);
  EXPECT_EQ(os::GetCursor(), os::IDC_ARROW) << "no control chose: the window's own arrow";

  const PointerImage arrow = PointerImageOf(observer);
  ASSERT_TRUE(arrow.Shows());
  os::SetCursor(os::IDC_SIZEWE);
  ASSERT_TRUE(PumpUntil([&] { return PointerImageOf(observer) != arrow; }));
  EXPECT_TRUE(PointerImageOf(observer).Shows());

  os::ShowCursor(false);
  EXPECT_TRUE(PumpUntil([&] { return !PointerImageOf(observer).Shows(); })) << "hidden over the program's window";
  os::ShowCursor(true);
  EXPECT_TRUE(PumpUntil([&] { return PointerImageOf(observer).Shows(); }));
  os::SetCursor(0);
  EXPECT_TRUE(PumpUntil([&] { return !PointerImageOf(observer).Shows(); })) << "no shape: nothing shows";

  // The next move over the window brings its arrow back.
  received.clear();
  user.MoveTo(500 + 20, 400 + 20);
  EXPECT_TRUE(PumpUntil([&] { return PointerImageOf(observer) == arrow; }));
}

TEST_F(X11WindowDisplayTest, AManagedWindowMovedByTheWindowManagerTakesTheNewRectangle) {
  const os::WindowHandle window = Create(os::WS_POPUP, 0, 10, 10, 50, 50);
  os::ShowWindow(window, os::SW_SHOW);
  ASSERT_TRUE(WaitForMapState(window, IsViewable));
  // The program moves it twice in a row: the echo of the first move must not undo the second.
  os::SetWindowPos(window, nullptr, 40, 40, 50, 50, os::SWP_NOZORDER);
  os::SetWindowPos(window, nullptr, 70, 60, 60, 50, os::SWP_NOZORDER);
  EXPECT_FALSE(PumpUntil([&] { return os::GetWindowRect(window) != os::Rect{70, 60, 130, 110}; }));
  // Then the window manager (another client) moves and sizes it.
  XMoveResizeWindow(observer, display->XWindowOf(window), 300, 250, 90, 70);
  XSync(observer, False);
  EXPECT_TRUE(PumpUntil([&] { return os::GetWindowRect(window) == os::Rect{300, 250, 390, 320}; }))
      << os::GetWindowRect(window).left << "," << os::GetWindowRect(window).top;
}

}  // namespace
