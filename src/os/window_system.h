// The window system of the operating-system stand-in: windows, their
// messages and timers, in process; the window display (os/window_display.h)
// shows them on a real desktop.
//
// Threads: each window belongs to the thread that created it. A post from
// any thread queues FIFO to the owner thread and returns at once; a post to
// a window that no longer exists fails (the sender then frees what it
// allocated). A send on the owner thread is a direct call of the window
// procedure; a send from another thread blocks the sender until the owner
// has handled it, and while a thread waits in a send or a modal loop it still
// handles the sends that reach it, so two threads sending to each other
// cannot deadlock. Every function here may be called from any thread: a
// change of window state is recorded at once, and the messages it causes are
// sent, so they run on the owner thread; DestroyWindow from another thread is
// carried out on the owner thread (as a send).
//
// A send whose window is destroyed, or whose thread exits, before it is
// handled returns 0. A thread that exits takes its windows with it: they die
// without WM_DESTROY (what their procedures used is gone with the thread).
// No lock of the window system is held while a window or timer procedure
// runs, so procedures may call back in from any thread.
//
// Order on a thread: sent messages first, then posted ones (and thread tasks)
// in FIFO order, then WM_QUIT, then due timers.
//
// Time: timers run on the clock of os/clock.h. With a manual clock, tests
// advance time and call RunUntilIdle on each thread that owns windows; a
// loop waiting for a timer wakes when the clock is advanced. A timer that
// fell behind (a big advance) fires once, not once per missed period.
//
// Focus: one focus window for the process (the focus of the foreground
// thread). SetForegroundWindow activates a window, brings it to the front and
// moves the focus into it. Focus and activation notices (WM_SETFOCUS,
// WM_KILLFOCUS, WM_NCACTIVATE) are direct calls on the owner thread and posted
// to another thread. Showing a window does not activate it.
//
// Handles stay valid to pass in after their window is gone (IsWindow false,
// every call a no-op); ResetWindowSystem forgets them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/window_handle.h"

namespace os {

using Wparam = std::uintptr_t;
using Lparam = std::intptr_t;
// Two 16-bit values in one parameter (a point, a size), low first, as the
// mouse and geometry messages carry them.
Lparam PackPoint(long low, long high);
using Lresult = std::intptr_t;

// Message numbers the program relies on (the system's own values).
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_SETCURSOR = 0x0020;  // wParam: the window, lParam: hit code | mouse message << 16
inline constexpr unsigned HTCLIENT = 1;
inline constexpr unsigned HTCAPTION = 2;
// The edges and corners of a window's sizing frame.
inline constexpr unsigned HTLEFT = 10;
inline constexpr unsigned HTRIGHT = 11;
inline constexpr unsigned HTTOP = 12;
inline constexpr unsigned HTTOPLEFT = 13;
inline constexpr unsigned HTTOPRIGHT = 14;
inline constexpr unsigned HTBOTTOM = 15;
inline constexpr unsigned HTBOTTOMLEFT = 16;
inline constexpr unsigned HTBOTTOMRIGHT = 17;
inline constexpr unsigned WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr unsigned WM_NCDESTROY = 0x0082;
inline constexpr unsigned WM_NCACTIVATE = 0x0086;
inline constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr unsigned WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
inline constexpr unsigned WM_DEVICECHANGE = 0x0219;
inline constexpr unsigned WM_DPICHANGED = 0x02E0;
inline constexpr unsigned WM_HOTKEY = 0x0312;
inline constexpr unsigned WM_USER = 0x0400;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// WM_SYSCOMMAND commands (wParam).
inline constexpr Wparam SC_MINIMIZE = 0xF020;
inline constexpr Wparam SC_MAXIMIZE = 0xF030;
inline constexpr Wparam SC_CLOSE = 0xF060;
inline constexpr Wparam SC_RESTORE = 0xF120;

// Style bits the program tests.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TRANSPARENT = 0x00000020;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_LAYERED = 0x00080000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// SetWindowPos.
inline const WindowHandle HWND_TOP = nullptr;
inline const WindowHandle HWND_TOPMOST = reinterpret_cast<WindowHandle>(-1);
inline const WindowHandle HWND_NOTOPMOST = reinterpret_cast<WindowHandle>(-2);
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOZORDER = 0x0004;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned SWP_FRAMECHANGED = 0x0020;  // recorded nowhere: no frame is drawn
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;
inline constexpr unsigned SWP_HIDEWINDOW = 0x0080;

struct Point {
  long x = 0;
  long y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The window procedure: every message of the window goes through it.
using WindowProc =
    std::function<Lresult(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam)>;
// A timer procedure: runs on the window's thread instead of WM_TIMER.
using TimerProc =
    std::function<void(WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time)>;

struct WindowCreateParams {
  std::wstring className;
  std::wstring title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  WindowHandle parent = nullptr;  // owner of a popup, parent of a child
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  int width = CW_USEDEFAULT;
  int height = CW_USEDEFAULT;
  WindowProc proc;  // required
};

// ---- windows -----------------------------------------------------------------

// Creates a window owned by the calling thread; WM_CREATE (lParam: the
// address of params), then WM_SIZE and WM_MOVE, reach its procedure before this
// returns; WM_CREATE returning -1 fails the creation. A window created with
// WS_VISIBLE is shown (WM_SHOWWINDOW). A child (WS_CHILD with a parent) takes
// its position in the parent's client area; CW_USEDEFAULT gives 0, 0, 100, 100.
// Null when proc is empty or parent is not a window.
WindowHandle CreateWindowW(const WindowCreateParams& params);
// Destroys the window after its children and owned windows: WM_DESTROY,
// then WM_NCDESTROY, are delivered synchronously (on the owner thread; from
// another thread this waits for it). After WM_DESTROY posts, sends and timers
// no longer reach it and its pending posts are dropped; IsWindow turns false
// after WM_NCDESTROY. False when it is not a window (or is being destroyed).
bool DestroyWindow(WindowHandle window);
// True while the handle names a live window. Handles are never reused.
bool IsWindow(WindowHandle window);

// By class name, and by title unless title is null; the most recently
// created match. Null when none.
WindowHandle FindWindowW(const wchar_t* className, const wchar_t* title);
// A child of parent (or any top-level window when parent is null) after
// childAfter, by class and title (either may be null); oldest first.
WindowHandle FindWindowExW(WindowHandle parent, WindowHandle childAfter, const wchar_t* className,
                           const wchar_t* title);
std::vector<WindowHandle> EnumerateWindows();  // live windows, oldest first

WindowHandle GetParent(WindowHandle window);
// A child window: WS_CHILD with a parent, so it lies inside that parent.
bool IsChildWindow(WindowHandle window);
// The top-level window a child lies in (the window itself when it is none);
// null for an unknown window.
WindowHandle GetTopLevelWindow(WindowHandle window);
bool SetParent(WindowHandle window, WindowHandle parent);  // owner set and clear

// For a window of another program (a handle the window server reported) the
// server answers.
std::wstring GetClassNameW(WindowHandle window);
std::wstring GetWindowTextW(WindowHandle window);
bool SetWindowTextW(WindowHandle window, const std::wstring& text);

// ---- window state ------------------------------------------------------------

// True when it was visible before. WM_SHOWWINDOW on a change of visibility,
// WM_SIZE on a change of size or of the minimised/maximised state. Maximised
// fills the screen; restore brings back the rectangle from before.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);  // minimised
bool IsZoomed(WindowHandle window);  // maximised

// Moves, sizes (WM_MOVE, WM_SIZE when changed) and reorders: HWND_TOPMOST and
// HWND_NOTOPMOST set and clear topmost and bring it to the front of its band,
// HWND_TOP to the front of its band, a window handle places it behind that
// window. SWP_SHOWWINDOW / SWP_HIDEWINDOW change visibility without messages.
// Coordinates of a child are in its parent's client area.
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int width, int height,
                  unsigned flags);
bool MoveWindow(WindowHandle window, int x, int y, int width, int height);
Rect GetWindowRect(WindowHandle window);  // on the screen
Rect GetClientRect(WindowHandle window);  // (0, 0, width, height): no frame is drawn
bool IsTopmost(WindowHandle window);

// Style setters record without messages; WS_VISIBLE is the shown state, and
// WS_EX_TOPMOST changes only through SetWindowPos.
std::uint32_t GetWindowStyle(WindowHandle window);
std::uint32_t GetWindowExStyle(WindowHandle window);
void SetWindowStyle(WindowHandle window, std::uint32_t style);
void SetWindowExStyle(WindowHandle window, std::uint32_t exStyle);

// Recorded state: layered opacity (0-255) and the window region.
void SetWindowOpacity(WindowHandle window, int alpha);
int GetWindowOpacity(WindowHandle window);  // 255 unless set
struct WindowRegion {
  enum class Kind { None, Rectangle, Ellipse, RectangleMinusEllipse } kind = Kind::None;
  Rect outer;
  Rect ellipse;
};
void SetWindowRegion(WindowHandle window, const WindowRegion& region);
WindowRegion GetWindowRegion(WindowHandle window);

// Per-window user data (the UI library keeps its window object here).
void SetWindowUserData(WindowHandle window, void* data);
void* GetWindowUserData(WindowHandle window);

// ---- focus, foreground, screen, cursor ---------------------------------------
// These ask the window server in force (os/window_server.h): the in-process
// twin unless a desktop backend was installed.

WindowHandle SetFocus(WindowHandle window);  // returns the previous focus
WindowHandle GetFocus();
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
// The topmost visible, not minimised window whose rectangle holds the point,
// then its deepest child there (disabled children are skipped). A layered
// window with WS_EX_TRANSPARENT lets the point through.
WindowHandle WindowFromPoint(Point screenPoint);
Point ClientToScreen(WindowHandle window, Point clientPoint);
Point ScreenToClient(WindowHandle window, Point screenPoint);
// The desktop window: the parent of every top-level window. Its rectangle
// is the primary screen's; IsWindow holds for it, and the calls that change
// a window do nothing to it.
WindowHandle GetDesktopWindow();
// ChildWindowFromPointEx's flags.
inline constexpr unsigned CWP_ALL = 0x0000;
inline constexpr unsigned CWP_SKIPINVISIBLE = 0x0001;
inline constexpr unsigned CWP_SKIPDISABLED = 0x0002;
// The frontmost direct child of parent whose rectangle holds the point (in
// parent's client coordinates; for the desktop window, screen coordinates
// and the top-level windows), skipping hidden or minimised ones with
// CWP_SKIPINVISIBLE and disabled ones with CWP_SKIPDISABLED; parent itself
// when no child holds it, null when the point lies outside parent or parent
// is not a window.
WindowHandle ChildWindowFromPointEx(WindowHandle parent, Point clientPoint, unsigned flags);
// A 32-bit id for any window handle (the program's own, the desktop, one the
// window server reported), for interfaces that carry a window as 32 bits;
// the same handle always gets the same id, never 0. WindowFromId turns it
// back; null for 0 or an id never given out.
std::uint32_t GetWindowId(WindowHandle window);
WindowHandle WindowFromId(std::uint32_t id);
// Enabled state (recorded; windows are created enabled).
bool EnableWindow(WindowHandle window, bool enable);  // true when it was disabled before
bool IsWindowEnabled(WindowHandle window);

Point GetCursorPos();
void SetCursorPos(Point screenPoint);
// A press of the left button on the caption of a shown top-level window,
// handed to the window display (os/window_display.h), which moves the window
// with the pointer until the button is released. True when a move began;
// in process nothing moves (false).
bool BeginWindowMove(WindowHandle window);
// The same for a press on an edge or corner of a resizable window's frame
// (edge: HTLEFT ... HTBOTTOMRIGHT): the display sizes the window from that
// edge, never below minWidth x minHeight (at least 1 x 1).
bool BeginWindowSize(WindowHandle window, unsigned edge, int minWidth, int minHeight);
// The virtual screen (the primary monitor): its size for tests and overlays
// (InProcessWindowServer::SetScreenSize sets it in process).
int GetScreenWidth();
int GetScreenHeight();
unsigned GetDoubleClickTime();  // milliseconds

// ---- messages ----------------------------------------------------------------

// Queues the message to the window's thread; false when it is not a window.
bool PostMessageW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);
// The same; when the message is lost undelivered after a successful post
// (its window is destroyed or its thread ends first), onDropped runs once, on
// whichever thread drops it and with no window-system lock held, so the
// sender's parameter block is still freed.
bool PostMessageW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam,
                  std::function<void()> onDropped);
// Handles the message in the window's procedure and returns its result
// (0 when it is not a window); see the threading rules at the top.
Lresult SendMessageW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);
// Default handling of what a procedure leaves unhandled: WM_CLOSE destroys
// the window; WM_SYSCOMMAND's SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE and SC_CLOSE
// show or close it; WM_SETCURSOR over a client area sets the arrow (a
// child's parent chooses first); a double click on the caption
// (WM_NCLBUTTONDBLCLK, HTCAPTION) of a window with a maximize box maximizes
// or restores it. Everything else: 0.
Lresult DefWindowProcW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);
// Queues WM_QUIT with the exit code to the calling thread.
void PostQuitMessage(int exitCode);

// Runs the calling thread's message loop until WM_QUIT; returns its code.
int RunMessageLoop();
// Dispatches messages until done() holds (checked after each message) or
// WM_QUIT arrives (re-posted for the outer loop); true when done() ended it.
bool RunModalLoop(const std::function<bool()>& done);
// Dispatches everything the calling thread has pending now (posted and sent
// messages, timers due at the clock's current time) until nothing is left;
// returns how many it handled. Never blocks. WM_QUIT is kept for the loop.
int RunUntilIdle();

// ---- threads -----------------------------------------------------------------

// The thread that owns the window; a default id when it is not a window.
std::thread::id GetWindowThread(WindowHandle window);
// Queues task to run on thread's message loop, in FIFO order with that
// thread's posted messages (the way to run a hook callback on the thread that
// installed it). False when the thread has ended or has no queue yet and is
// not the calling thread (a thread gets its queue when it creates a window or
// first pumps messages).
bool PostThreadTask(std::thread::id thread, std::function<void()> task);
// Runs task on thread with the semantics of SendMessageW: directly when thread
// is the calling thread, otherwise it blocks until that thread has run it,
// handling the sends that reach the caller meanwhile. False when the thread
// has ended (or ends before running it) or has no queue.
bool SendThreadTask(std::thread::id thread, std::function<void()> task);
// Creates the calling thread's message queue now, so PostThreadTask and
// SendThreadTask can reach it before it owns a window.
void EnsureThreadQueue();

// ---- timers ------------------------------------------------------------------

// Sets (or restarts, with the new period and proc) timer id of the window.
// Ids are per window. The first tick comes one period after the start; each
// tick runs proc, or delivers WM_TIMER (wParam = id) to the window procedure
// when proc is empty, on the window's thread while it pumps messages. Periods
// below 10 ms are raised to 10 ms. Returns id, or 0 when the window does not
// exist.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, unsigned periodMs, TimerProc proc = {});
// Stops the timer; a timer that is not running is no error (false).
bool KillTimer(WindowHandle window, std::uintptr_t id);

// ---- test support ------------------------------------------------------------

namespace testing {
// Destroys every window and forgets all window-system state (between tests
// that run in one process).
void ResetWindowSystem();
}  // namespace testing

}  // namespace os
