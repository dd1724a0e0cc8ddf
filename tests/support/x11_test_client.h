// Another application of an X11 desktop, for the tests of the X11 backends:
// an Xlib top-level window holding one text field, on a connection and a
// thread of its own, that applies what it receives the way an editor would:
//   - a key that types a character (the keymap as the client last read it,
//     after each MappingNotify, Shift considered) inserts it at the end;
//     Return is a line break ("\n"), BackSpace deletes the last character;
//   - Ctrl+V pastes the CLIPBOARD selection's UTF8_STRING (the transfer
//     waited for, INCR included);
//   - Ctrl+C puts the field's text on the CLIPBOARD selection (Copy does the same).
// It also stands for the other programs of the desktop: it can own the
// CLIPBOARD selection (one that never answers, too), grab a hot key, and
// paint its window one colour.
//
// Its header keeps Xlib out (its macros rename the program's names).
//
// A test peer, not part of the program.
#pragma once

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The display of the X11 tests (TALVEX_TEST_DISPLAY, which scripts/test.sh
// sets when it started Xvfb); null when there is none.
const char* X11TestDisplay();

// Skips the calling test when no X11 test display was started.
#define TALVEX_REQUIRE_X11_DISPLAY()                                                   \
  do {                                                                                 \
    if (::testsupport::X11TestDisplay() == nullptr)                                    \
      GTEST_SKIP() << "no X11 test display (TALVEX_TEST_DISPLAY): scripts/test.sh "    \
                      "starts Xvfb for these tests";                                   \
  } while (false)

// An Xvfb of a test's own, on a display number it picks free, for a test
// that must not share the display (it stops the server, or runs beside the
// other X11 tests); stopped on destruction.
class PrivateXServer {
 public:
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  // Null when Xvfb could not be started (not installed).
  const char* Display() const { return display_.empty() ? nullptr : display_.c_str(); }
  void Stop();

 private:
  int pid_ = -1;
  std::string display_;
};

// How many pixels of the screen's rectangle differ from 0xRRGGBB, read on a
// connection of its own once the server has drawn what came before; every
// pixel when the screen cannot be read.
int ScreenPixelsDiffering(const char* display, int x, int y, int width, int height, unsigned long rgb);

// The user's own keyboard and mouse on the display: events that come from
// no program of ours (XTest on a connection of its own).
class X11UserInput {
 public:
  explicit X11UserInput(const char* display);
  ~X11UserInput();
  X11UserInput(const X11UserInput&) = delete;
  X11UserInput& operator=(const X11UserInput&) = delete;
  void Key(unsigned long keysym, bool down);
  // Presses the keys in order and releases them in reverse.
  void Chord(std::initializer_list<unsigned long> keysyms);
  void Click(unsigned button);
  // Presses or releases a button where the pointer is.
  void Button(unsigned button, bool down);
  // Moves the pointer to a point of the screen.
  void MoveTo(int x, int y);

 private:
  void* display_;
};

// A compositing manager as the program sees one: owns the screen's
// _NET_WM_CM_S<screen> selection (on an unmapped window of a connection of
// its own) and composites nothing. Ownership ends with the object.
class X11CompositorStandIn {
 public:
  explicit X11CompositorStandIn(const char* display);
  ~X11CompositorStandIn();
  X11CompositorStandIn(const X11CompositorStandIn&) = delete;
  X11CompositorStandIn& operator=(const X11CompositorStandIn&) = delete;

 private:
  void* display_;
};

// A window manager as a caption's move sees one: it lists _NET_WM_MOVERESIZE
// in the root's _NET_SUPPORTED and redirects the root's substructure (maps
// and configures what is asked, as asked), and records the _NET_WM_MOVERESIZE
// requests it receives without moving anything. Its root properties go with
// the object. Give it an X server of its own (PrivateXServer): it changes how
// every client's windows are managed.
class X11WindowManagerStandIn {
 public:
  struct MoveResize {
    unsigned long window = 0;
    long data[5] = {};  // x_root, y_root, direction, button, source
  };
  explicit X11WindowManagerStandIn(const char* display);
  ~X11WindowManagerStandIn();
  X11WindowManagerStandIn(const X11WindowManagerStandIn&) = delete;
  X11WindowManagerStandIn& operator=(const X11WindowManagerStandIn&) = delete;
  // Waits until at least count requests came; all that came by then.
  std::vector<MoveResize> WaitForMoveResize(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class X11TestClient {
 public:
  explicit X11TestClient(const char* display, const std::string& title = "X11 editor");
  ~X11TestClient();
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  unsigned long XWindow() const;  // the X window id
  // Maps the window, gives it the input focus and names it the active window
  // on the root, as a window manager would.
  void Focus();

  std::wstring Text() const;
  void SetText(const std::wstring& text);
  // Waits until the field holds expected; true when it did within timeout.
  bool WaitForText(const std::wstring& expected, std::chrono::milliseconds timeout) const;
  // How many key presses reached the window.
  int KeyPresses() const;

  // Takes the CLIPBOARD selection with utf8 as its UTF8_STRING; answering
  // false: a selection owner that never answers a request.
  void OwnClipboard(const std::string& utf8, bool answering = true);
  // True while the client holds the CLIPBOARD selection.
  bool OwnsClipboard() const;
  // The CLIPBOARD selection's target (UTF8_STRING unless named), read from its
  // owner the way another program reads it (INCR included); nullopt when no
  // answer came within timeout.
  std::optional<std::string> ReadClipboard(const std::string& target = "UTF8_STRING",
                                           std::chrono::milliseconds timeout = std::chrono::seconds(2));

  // Grabs keysym with exactly modifiers (X modifier masks) on the root window.
  void GrabKey(unsigned long keysym, unsigned modifiers);
  void UngrabKey(unsigned long keysym, unsigned modifiers);

  // Fills the window with 0xRRGGBB and waits until the server has drawn it.
  void Paint(unsigned long rgb);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace testsupport
