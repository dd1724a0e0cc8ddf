// What the two halves of the input services share: the input state behind
// its lock, the order of the input stream and the hot-key lookup of a key
// event. Only the input services' own files include this.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/input.h"
#include "os/thread_annotations.h"

namespace os::input_detail {

using namespace std::chrono_literals;

inline constexpr Atom kFirstAtom = 0xC000;
inline constexpr Atom kLastAtom = 0xFFFF;
inline constexpr unsigned kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
inline constexpr std::chrono::milliseconds kDefaultTimeout = 1000ms;

enum class HookKind { Keyboard, Mouse, Cbt };

struct Hook {
  HookKind kind;
  HookProc proc;
  std::thread::id thread;
  HookHandle handle;
  std::thread::id scope;  // a CBT hook's one thread; default: every thread
};

struct HotKey {
  WindowHandle window;
  int id;
  unsigned modifiers;  // with MOD_NOREPEAT
  unsigned vk;
};

struct Caret {
  WindowHandle window = nullptr;
  Rect rect;
};

struct InputState {
  Mutex mutex;
  std::map<std::wstring, Atom> atoms GUARDED_BY(mutex);  // lower-cased name -> atom
  Atom nextAtom GUARDED_BY(mutex) = kFirstAtom;
  std::vector<std::shared_ptr<Hook>> hooks GUARDED_BY(mutex);  // in the order installed
  std::uintptr_t nextHook GUARDED_BY(mutex) = 1;
  std::vector<HotKey> hotKeys GUARDED_BY(mutex);
  std::set<std::pair<unsigned, unsigned>> reserved GUARDED_BY(mutex);  // (modifiers, vk) of other programs
  std::array<bool, 256> down GUARDED_BY(mutex){};
  bool capsLock GUARDED_BY(mutex) = false;
  std::map<std::thread::id, Caret> carets GUARDED_BY(mutex);
  int cursorCount GUARDED_BY(mutex) = 0;
  CursorHandle cursor GUARDED_BY(mutex) = IDC_ARROW;
  std::chrono::milliseconds timeout GUARDED_BY(mutex) = kDefaultTimeout;
};

InputState& State();
// Orders the events of the input stream: one event passes the hooks, the
// key state and the hot keys before the next. Recursive, because a hook
// procedure on the source's own thread may inject events itself.
std::recursive_mutex& StreamMutex();
// How long an event source waits for a hook procedure or the receiving thread.
std::chrono::milliseconds Timeout();
std::uint32_t NowForRecords();
// Runs task on thread and waits for it, at most timeout; the task owns what
// it needs, so it may still run safely after the wait gave up.
bool RunOnThreadAndWait(std::thread::id thread, std::function<void()> task, std::chrono::milliseconds timeout);

inline bool IsDownLocked(const InputState& state, unsigned vk) REQUIRES(state.mutex) REQUIRES(state.mutex) { return state.down[vk & 0xFF]; }
void SetDownLocked(InputState& state, unsigned sidedVk, bool down) REQUIRES(state.mutex);

// ---- hooks and hot keys (input_hooks.cpp)

// True when a low-level hook swallowed the event.
bool SwallowedByKeyboardHooks(Wparam message, const KeyboardHookRecord& record);
bool SwallowedByMouseHooks(Wparam message, const MouseHookRecord& record);

// What a key event needs after the hooks let it through.
struct KeyEvent {
  unsigned plainVk;
  unsigned sidedVk;
  unsigned scan;
  bool up;
  bool extended;
};

struct KeyOutcome {
  bool hotKey = false;
  std::optional<HotKey> hotKeyTarget;  // empty when a repeat is suppressed
  bool wasDown = false;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool capsLock = false;
};

// Updates the key state and looks up the hot keys for one event.
KeyOutcome ApplyKeyToState(const KeyEvent& event);
// Updates the key state alone (Caps Lock's toggle included).
void UpdateKeyState(const KeyEvent& event);

// For a desktop backend that injects into the real desktop: the hooks (and
// the key or button state) see the injected event as the in-process stream
// would show it, and nothing is delivered. False when a hook swallowed it.
bool InjectedKeyPassesHooks(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo);
bool InjectedMousePassesHooks(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo);
// The same for an event of the user's keyboard or mouse that the desktop
// reported after delivering it: not marked injected, and a hook's answer
// cannot keep it from the applications.
void DesktopKeyToHooks(unsigned vk, bool up);
void DesktopMouseToHooks(unsigned message, Point screenPoint);

}  // namespace os::input_detail
