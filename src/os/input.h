// Input services of the window system: global atoms and hot keys, the
// low-level keyboard and mouse hooks and the window-creation (CBT) hook,
// simulated input, key state, the caret and the cursor.
//
// The input stream. Every key and mouse event, injected (KeybdEvent,
// MouseEvent, SendInput) or from the hardware stand-in (HardwareKeyEvent,
// HardwareMouseEvent), takes one path, one event at a time, in the order the
// calls were made:
//   1. the low-level hook chain, most recently installed hook first; each
//      procedure runs on the thread that installed it, inside that thread's
//      message loop, while the event source waits for its answer (or passes
//      the event on after the hook time-out); a procedure that returns
//      non-zero swallows the event: later hooks and the applications do not
//      see it, and the key state does not change;
//   2. the key state (GetAsyncKeyState) and, for a key press, the hot keys: a
//      registered chord posts WM_HOTKEY to its window and the press goes no
//      further;
//   3. the foreground application: keys are posted to the focus window of the
//      foreground window's thread (WM_KEYDOWN / WM_KEYUP, WM_SYSKEYDOWN /
//      WM_SYSKEYUP while Alt is held), followed by WM_CHAR for a key that types
//      a character (US layout, Shift considered; none while Ctrl or Alt is
//      held); mouse buttons go to the window under the point.
// Because keys reach the application as posted messages, they stay in order
// with the characters a thread posts to the same window itself. When the
// receiving window belongs to another thread, the call returns once that
// thread has handled the messages (bounded by the same time-out), so a key
// chord such as Ctrl+C has taken effect when the call that released it
// returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "os/window_server.h"
#include "os/window_system.h"

namespace os {

// ---- virtual keys --------------------------------------------------------------

inline constexpr unsigned VK_LBUTTON = 0x01;
inline constexpr unsigned VK_RBUTTON = 0x02;
inline constexpr unsigned VK_MBUTTON = 0x04;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_MENU = 0x12;  // Alt
inline constexpr unsigned VK_PAUSE = 0x13;
inline constexpr unsigned VK_CAPITAL = 0x14;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_LWIN = 0x5B;
inline constexpr unsigned VK_RWIN = 0x5C;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_F1 = 0x70;
inline constexpr unsigned VK_F10 = 0x79;
inline constexpr unsigned VK_F12 = 0x7B;
inline constexpr unsigned VK_LSHIFT = 0xA0;
inline constexpr unsigned VK_RSHIFT = 0xA1;
inline constexpr unsigned VK_LCONTROL = 0xA2;
inline constexpr unsigned VK_RCONTROL = 0xA3;
inline constexpr unsigned VK_LMENU = 0xA4;
inline constexpr unsigned VK_RMENU = 0xA5;

// Scan code of a virtual key (set 1, US layout); 0 when it has none.
unsigned MapVirtualKeyToScanCode(unsigned vk);

// ---- key names -----------------------------------------------------------------
// One fixed keyboard layout, US English, for every thread.

using KeyboardLayout = std::uintptr_t;
inline constexpr KeyboardLayout kUsKeyboardLayout = 0x04090409;
KeyboardLayout GetKeyboardLayout(std::uint32_t threadId);

inline constexpr unsigned MAPVK_VK_TO_VSC = 0;
// MAPVK_VK_TO_VSC only: the scan code of the key, without the extended flag
// (the arrows share theirs with the keypad); 0 for another map type or a key
// without one.
unsigned MapVirtualKeyExW(unsigned code, unsigned mapType, KeyboardLayout layout);

// The name of the key whose scan code is in bits 16-23 of lParam, bit 24
// being the extended flag ("Up" against the keypad's "Num 8"). Copies at
// most size - 1 characters and a terminating zero; returns the characters
// copied, 0 for a key without a name.
int GetKeyNameTextW(long lParam, wchar_t* buffer, int size);

// ---- global atoms and hot keys -------------------------------------------------

using Atom = std::uint16_t;
// The atom of a name (compared without regard to ASCII case), from 0xC000 to
// 0xFFFF; the same name always gives the same atom and atoms are never
// deleted. 0 for an empty name or when the table is full.
Atom GlobalAddAtomW(std::wstring_view name);
Atom GlobalFindAtomW(std::wstring_view name);  // 0 when never added

inline constexpr unsigned MOD_ALT = 0x0001;
inline constexpr unsigned MOD_CONTROL = 0x0002;
inline constexpr unsigned MOD_SHIFT = 0x0004;
inline constexpr unsigned MOD_WIN = 0x0008;
inline constexpr unsigned MOD_NOREPEAT = 0x4000;

// Registers the chord (modifiers exactly, then the key) as hot key id of the
// window. False when the window does not exist, the key is not 1-254, the
// window already has that id, or the chord is taken (by any window, or by
// another program: testing::ReserveHotKeyForOtherProgram). WM_HOTKEY carries
// wParam = id, lParam = modifiers | vk << 16. A window's hot keys end with it.
bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk);
// False when the window has no such hot key.
bool UnregisterHotKey(WindowHandle window, int id);

// ---- hooks ---------------------------------------------------------------------

struct HookObject;
using HookHandle = HookObject*;  // null when a hook could not be installed

// A hook procedure: the standard (code, wParam, lParam) form. Low-level hooks
// get HC_ACTION, the message in wParam and the address of the event record
// (KeyboardHookRecord or MouseHookRecord) in lParam, valid during the call.
// The CBT hook gets the CBT code, the window in wParam and 0 in lParam (for
// HCBT_SETFOCUS, the window losing the focus).
using HookProc = std::function<Lresult(int code, Wparam wParam, Lparam lParam)>;

inline constexpr int HC_ACTION = 0;
inline constexpr int HCBT_CREATEWND = 3;
inline constexpr int HCBT_SETFOCUS = 9;

inline constexpr std::uint32_t LLKHF_EXTENDED = 0x01;
inline constexpr std::uint32_t LLKHF_INJECTED = 0x10;
inline constexpr std::uint32_t LLKHF_UP = 0x80;
inline constexpr std::uint32_t LLMHF_INJECTED = 0x01;

struct KeyboardHookRecord {
  // Shift, Ctrl and Alt are reported by side (VK_LCONTROL, VK_RCONTROL, ...),
  // as the system does; the applications get the plain codes.
  std::uint32_t vkCode = 0;
  std::uint32_t scanCode = 0;
  std::uint32_t flags = 0;
  std::uint32_t time = 0;  // the clock's milliseconds
  std::uintptr_t extraInfo = 0;
};

struct MouseHookRecord {
  Point pt;                     // screen
  std::uint32_t mouseData = 0;  // wheel delta in the high word
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
  std::uintptr_t extraInfo = 0;
};

// The low-level hooks cover every thread; the procedure runs on the calling
// thread, which must run a message loop (or RunUntilIdle) for it to be called.
HookHandle SetLowLevelKeyboardHook(HookProc proc);
HookHandle SetLowLevelMouseHook(HookProc proc);
// Window creation and focus on thread (a default id: on every thread); the
// procedure runs on the thread that creates the window. It is called for the
// dialogs of os/dialogs.h (their windows and their focus), not for every
// window CreateWindowW makes.
HookHandle SetCbtHook(HookProc proc, std::thread::id thread = {});
// Any kind; false when the handle is not installed.
bool UnhookWindowsHookEx(HookHandle hook);
// The chain goes on by itself after a procedure that returns 0, so passing an
// event on is returning this (0).
Lresult CallNextHookEx(HookHandle hook, int code, Wparam wParam, Lparam lParam);

// Runs the CBT chain on the calling thread; non-zero when a hook refused.
// For the window-creating code of the window system's services.
Lresult CallCbtHooks(int code, WindowHandle window, Lparam lParam);

// ---- simulated input ---------------------------------------------------------

inline constexpr std::uint32_t KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;

// keybd_event: an injected key press or release (KEYEVENTF_KEYUP). A scan
// code of 0 takes the key's own. KeybdEvent, MouseEvent, SendInput and
// TypeCharacter go through the input synthesizer in force
// (os/input_synthesis.h); the hardware stand-ins feed the in-process stream.
void KeybdEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo = 0);
// A key of the hardware keyboard stand-in (not marked injected): the way the
// simulated mouse types the chords the program asks of it.
void HardwareKeyEvent(unsigned vk, bool down);
// Presses the keys in order and releases them in reverse (a chord such as
// {VK_CONTROL, 'V'}), from the hardware keyboard stand-in.
void HardwareKeyChord(const std::vector<unsigned>& keys);

// A mouse event at a screen point: message is WM_MOUSEMOVE, WM_L/R/MBUTTON-
// DOWN or -UP, or WM_MOUSEWHEEL (delta = signed wheel distance, 120 a
// notch). The cursor moves to the point. Injected, or from the hardware.
void MouseEvent(unsigned message, Point screenPoint, int wheelDelta = 0, std::uintptr_t extraInfo = 0);
void HardwareMouseEvent(unsigned message, Point screenPoint, int wheelDelta = 0);

// One UTF-16 unit of text typed into window (the foreground application's
// focus window), as WM_CHAR carries it; false when it could not be sent.
bool TypeCharacter(WindowHandle window, char16_t unit);

// SendInput: injected events in order; returns how many were taken.
struct KeyInput {
  unsigned vk = 0;
  std::uint32_t flags = 0;  // KEYEVENTF_*
};
struct MouseInput {
  unsigned message = WM_MOUSEMOVE;
  Point point;
  int wheelDelta = 0;
};
using InputEvent = std::variant<KeyInput, MouseInput>;
unsigned SendInput(const std::vector<InputEvent>& events);

// Key state: negative (high bit set) while the key is down. GetKeyState reads
// the same state as GetAsyncKeyState (no per-thread snapshot); its low bit is
// the toggle of Caps Lock. Plain VK_SHIFT, VK_CONTROL and VK_MENU are down
// while either side is.
std::int16_t GetAsyncKeyState(unsigned vk);
std::int16_t GetKeyState(unsigned vk);

// Mouse-message wParam flags.
inline constexpr Wparam MK_LBUTTON = 0x0001;
inline constexpr Wparam MK_RBUTTON = 0x0002;
inline constexpr Wparam MK_SHIFT = 0x0004;
inline constexpr Wparam MK_CONTROL = 0x0008;
inline constexpr Wparam MK_MBUTTON = 0x0010;

// ---- caret and GUI-thread information ------------------------------------------
// GetGUIThreadInfo and the cursor functions below ask the window server in
// force (os/window_server.h); the carets set here are the in-process twin's.

// One caret per thread, owned by window (a window of the thread). The
// rectangle is in the window's client coordinates.
bool CreateCaret(WindowHandle window, int width, int height);
bool SetCaretPos(int x, int y);
bool DestroyCaret();

// The focus and caret of a thread (null fields when it has none); a default
// id means the foreground window's thread. False only when the default id is
// given and no window is in the foreground.
bool GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info);

// Returns once thread has handled everything posted to it before the call
// (true), or after timeout (false). Immediately true for the calling thread.
bool WaitForThreadToHandlePosts(std::thread::id thread, std::chrono::milliseconds timeout);

// ---- cursor --------------------------------------------------------------------

inline constexpr CursorHandle IDC_ARROW = 32512;
inline constexpr CursorHandle IDC_IBEAM = 32513;
inline constexpr CursorHandle IDC_WAIT = 32514;
inline constexpr CursorHandle IDC_SIZENWSE = 32642;
inline constexpr CursorHandle IDC_SIZENESW = 32643;
inline constexpr CursorHandle IDC_SIZEWE = 32644;
inline constexpr CursorHandle IDC_SIZENS = 32645;
inline constexpr CursorHandle IDC_SIZEALL = 32646;
inline constexpr CursorHandle IDC_HAND = 32649;

// The display counter: the cursor shows while it is 0 or more (it starts
// at 0). Returns the new value.
int ShowCursor(bool show);
int GetCursorDisplayCount();
// A standard cursor by id (recorded state); returns the previous one.
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();

// ---- test support --------------------------------------------------------------

namespace testing {
// Forgets hooks, hot keys, reservations, key state, carets and the cursor
// state (atoms stay, as they do for the life of the session).
void ResetInput();
// Stands for another program that registered the chord.
void ReserveHotKeyForOtherProgram(unsigned modifiers, unsigned vk);
// How long an event source waits for a hook procedure or the receiving
// thread (1000 ms of real time unless set).
void SetInputTimeoutForTesting(std::chrono::milliseconds timeout);
}  // namespace testing

}  // namespace os
