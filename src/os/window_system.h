// The window system of the operating-system stand-in: windows, their
// messages and timers, in process and headless.
//
// Threads: each window belongs to the thread that created it. A post from
// any thread queues FIFO to the owner thread and returns at once; a post to
// a window that no longer exists fails (the sender then frees what it
// allocated). A send on the owner thread is a direct call of the window
// procedure; a send from another thread blocks the sender until the owner
// has handled it, and while a thread waits in a send or a modal loop it still
// handles the sends that reach it, so two threads sending to each other
// cannot deadlock. Every function here may be called from any thread; calls
// that change a window from another thread are carried out on the owner
// thread (as a send).
//
// Time: timers run on the clock of os/clock.h. With a ManualClock, tests
// advance time and call RunUntilIdle on each thread that owns windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/window_handle.h"

namespace os {

using Wparam = std::uintptr_t;
using Lparam = std::intptr_t;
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
inline constexpr unsigned WM_NCDESTROY = 0x0082;
inline constexpr unsigned WM_NCACTIVATE = 0x0086;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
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

// Style bits the program tests.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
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
using WindowProc = std::function<Lresult(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam)>;
// A timer procedure: runs on the window's thread instead of WM_TIMER.
using TimerProc = std::function<void(WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time)>;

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

// Creates a window owned by the calling thread; WM_CREATE reaches its
// procedure before this returns. A window created with WS_VISIBLE is shown.
WindowHandle CreateWindowW(const WindowCreateParams& params);
// Destroys the window and its children: WM_DESTROY, then WM_NCDESTROY, are
// delivered synchronously (on the owner thread). False when it is not a window.
bool DestroyWindow(WindowHandle window);
// True while the handle names a live window. Handles are never reused.
bool IsWindow(WindowHandle window);

// By class name, and by title unless title is null; the most recently
// created match. Null when none.
WindowHandle FindWindowW(const wchar_t* className, const wchar_t* title);
// A child of parent (or any top-level window when parent is null) after
// childAfter, by class and title (either may be null).
WindowHandle FindWindowExW(WindowHandle parent, WindowHandle childAfter, const wchar_t* className,
                           const wchar_t* title);
std::vector<WindowHandle> EnumerateWindows();  // live windows, oldest first

WindowHandle GetParent(WindowHandle window);
bool SetParent(WindowHandle window, WindowHandle parent);  // owner set and clear

std::wstring GetClassNameW(WindowHandle window);
std::wstring GetWindowTextW(WindowHandle window);
bool SetWindowTextW(WindowHandle window, const std::wstring& text);

// ---- window state ------------------------------------------------------------

bool ShowWindow(WindowHandle window, int command);  // true when it was visible before
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);  // minimised
bool IsZoomed(WindowHandle window);  // maximised

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int width, int height,
                  unsigned flags);
bool MoveWindow(WindowHandle window, int x, int y, int width, int height);
Rect GetWindowRect(WindowHandle window);
bool IsTopmost(WindowHandle window);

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

WindowHandle SetFocus(WindowHandle window);  // returns the previous focus
WindowHandle GetFocus();
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
// The topmost visible window whose rectangle holds the point (children first).
WindowHandle WindowFromPoint(Point screenPoint);
Point ClientToScreen(WindowHandle window, Point clientPoint);

Point GetCursorPos();
void SetCursorPos(Point screenPoint);
// The virtual screen (the primary monitor): its size for tests and overlays.
int GetScreenWidth();
int GetScreenHeight();
void SetScreenSizeForTesting(int width, int height);
unsigned GetDoubleClickTime();  // milliseconds

// ---- messages ----------------------------------------------------------------

// Queues the message to the window's thread; false when it is not a window.
bool PostMessageW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);
// Handles the message in the window's procedure and returns its result
// (0 when it is not a window); see the threading rules at the top.
Lresult SendMessageW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);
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

// ---- timers ------------------------------------------------------------------

// Sets (or restarts, with the new period) timer id of the window. Each tick
// runs proc, or posts WM_TIMER (wParam = id) when proc is empty, on the
// window's thread. Periods below 10 ms are raised to 10 ms. Returns id, or 0
// when the window does not exist.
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
