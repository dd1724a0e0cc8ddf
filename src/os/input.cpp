#include "os/input.h"

#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "os/ascii_case.h"
#include "os/clock.h"

namespace os {

namespace {

using namespace std::chrono_literals;

constexpr Atom kFirstAtom = 0xC000;
constexpr Atom kLastAtom = 0xFFFF;
constexpr unsigned kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
constexpr std::chrono::milliseconds kDefaultTimeout = 1000ms;

enum class HookKind { Keyboard, Mouse, Cbt };

struct Hook {
  HookKind kind;
  HookProc proc;
  std::thread::id thread;
  HookHandle handle;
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
  std::mutex mutex;                    // guards every field below
  std::map<std::wstring, Atom> atoms;  // lower-cased name -> atom
  Atom nextAtom = kFirstAtom;
  std::vector<std::shared_ptr<Hook>> hooks;  // in the order installed
  std::uintptr_t nextHook = 1;
  std::vector<HotKey> hotKeys;
  std::set<std::pair<unsigned, unsigned>> reserved;  // (modifiers, vk) of other programs
  std::array<bool, 256> down{};
  bool capsLock = false;
  std::map<std::thread::id, Caret> carets;
  int cursorCount = 0;
  CursorHandle cursor = IDC_ARROW;
  std::chrono::milliseconds timeout = kDefaultTimeout;
};

InputState& State() {
  static InputState state;
  return state;
}

// Orders the events of the input stream: one event passes the hooks, the
// key state and the hot keys before the next. Recursive, because a hook
// procedure on the source's own thread may inject events itself.
std::recursive_mutex& StreamMutex() {
  static std::recursive_mutex mutex;  // guards the order of the input stream
  return mutex;
}

std::chrono::milliseconds Timeout() {
  std::lock_guard lock(State().mutex);
  return State().timeout;
}

std::uint32_t NowForRecords() { return static_cast<std::uint32_t>(GetClock().NowMs()); }

// Runs task on thread and waits for it, at most timeout; the task owns what
// it needs, so it may still run safely after the wait gave up.
bool RunOnThreadAndWait(std::thread::id thread, std::function<void()> task,
                        std::chrono::milliseconds timeout) {
  if (thread == std::this_thread::get_id()) {
    task();
    return true;
  }
  struct Completion {
    std::mutex mutex;  // guards done
    std::condition_variable finished;
    bool done = false;
  };
  auto completion = std::make_shared<Completion>();
  const bool queued = PostThreadTask(thread, [completion, task = std::move(task)] {
    task();
    std::lock_guard lock(completion->mutex);
    completion->done = true;
    completion->finished.notify_all();
  });
  if (!queued) return false;
  std::unique_lock lock(completion->mutex);
  return completion->finished.wait_for(lock, timeout, [&] { return completion->done; });
}

// ---- keys ----

bool IsExtendedKey(unsigned vk) {
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_LWIN:
    case VK_RWIN:
    case VK_RCONTROL:
    case VK_RMENU:
    case 0x6F:  // numpad divide
      return true;
    default: return false;
  }
}

// The plain code applications get for a sided modifier.
unsigned PlainKey(unsigned vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The sided code the hooks see for a plain modifier.
unsigned SidedKey(unsigned vk, bool extended, unsigned scan) {
  switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
  }
}

// The character a key types on a US layout; 0 when none.
wchar_t CharacterOfKey(unsigned vk, bool shift, bool capsLock) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<wchar_t>(shift != capsLock ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? L")!@#$%^&*("[vk - '0'] : static_cast<wchar_t>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<wchar_t>('0' + vk - VK_NUMPAD0);
  static const std::map<unsigned, std::pair<wchar_t, wchar_t>> kOthers = {
      {VK_SPACE, {L' ', L' '}}, {VK_RETURN, {L'\r', L'\r'}}, {VK_TAB, {L'\t', L'\t'}}, {0xBA, {L';', L':'}},
      {0xBB, {L'=', L'+'}},     {0xBC, {L',', L'<'}},        {0xBD, {L'-', L'_'}},     {0xBE, {L'.', L'>'}},
      {0xBF, {L'/', L'?'}},     {0xC0, {L'`', L'~'}},        {0xDB, {L'[', L'{'}},     {0xDC, {L'\\', L'|'}},
      {0xDD, {L']', L'}'}},     {0xDE, {L'\'', L'"'}},       {0x6A, {L'*', L'*'}},     {0x6B, {L'+', L'+'}},
      {0x6D, {L'-', L'-'}},     {0x6E, {L'.', L'.'}},        {0x6F, {L'/', L'/'}}};
  const auto found = kOthers.find(vk);
  if (found == kOthers.end()) return 0;
  return shift ? found->second.second : found->second.first;
}

bool IsDownLocked(const InputState& state, unsigned vk) { return state.down[vk & 0xFF]; }

void SetDownLocked(InputState& state, unsigned sidedVk, bool down) {
  state.down[sidedVk & 0xFF] = down;
  state.down[VK_SHIFT] = state.down[VK_LSHIFT] || state.down[VK_RSHIFT];
  state.down[VK_CONTROL] = state.down[VK_LCONTROL] || state.down[VK_RCONTROL];
  state.down[VK_MENU] = state.down[VK_LMENU] || state.down[VK_RMENU];
}

unsigned CurrentModifiersLocked(const InputState& state) {
  unsigned modifiers = 0;
  if (IsDownLocked(state, VK_MENU)) modifiers |= MOD_ALT;
  if (IsDownLocked(state, VK_CONTROL)) modifiers |= MOD_CONTROL;
  if (IsDownLocked(state, VK_SHIFT)) modifiers |= MOD_SHIFT;
  if (IsDownLocked(state, VK_LWIN) || IsDownLocked(state, VK_RWIN)) modifiers |= MOD_WIN;
  return modifiers;
}

// Forgets the hot keys of destroyed windows. The window system is asked
// without holding the input state's lock; handles are never reused, so a
// window found dead stays dead.
void DropHotKeysOfDeadWindows() {
  InputState& state = State();
  std::vector<WindowHandle> windows;
  {
    std::lock_guard lock(state.mutex);
    for (const HotKey& hotKey : state.hotKeys) windows.push_back(hotKey.window);
  }
  std::set<WindowHandle> dead;
  for (const WindowHandle window : windows) {
    if (!IsWindow(window)) dead.insert(window);
  }
  if (dead.empty()) return;
  std::lock_guard lock(state.mutex);
  std::erase_if(state.hotKeys, [&](const HotKey& hotKey) { return dead.count(hotKey.window) != 0; });
}

// ---- hooks ----

std::vector<std::shared_ptr<Hook>> ChainNewestFirst(HookKind kind) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  std::vector<std::shared_ptr<Hook>> chain;
  for (auto hook = state.hooks.rbegin(); hook != state.hooks.rend(); ++hook) {
    if ((*hook)->kind == kind) chain.push_back(*hook);
  }
  return chain;
}

bool IsInstalled(const std::shared_ptr<Hook>& hook) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  for (const auto& installed : state.hooks) {
    if (installed == hook) return true;
  }
  return false;
}

// One hook call on its thread; the record is copied, so a late call after
// the time-out still reads valid memory. 0 (pass on) when it did not answer.
template <typename Record>
Lresult CallLowLevelHook(const std::shared_ptr<Hook>& hook, Wparam message, const Record& record) {
  struct Call {
    Record record;
    Lresult result = 0;
  };
  auto call = std::make_shared<Call>(Call{record, 0});
  const bool answered = RunOnThreadAndWait(
      hook->thread,
      [hook, call, message] {
        if (IsInstalled(hook))
          call->result = hook->proc(HC_ACTION, message, reinterpret_cast<Lparam>(&call->record));
      },
      Timeout());
  return answered ? call->result : 0;
}

template <typename Record>
bool SwallowedByHooks(HookKind kind, Wparam message, const Record& record) {
  for (const auto& hook : ChainNewestFirst(kind)) {
    if (CallLowLevelHook(hook, message, record) != 0) return true;
  }
  return false;
}

HookHandle InstallHook(HookKind kind, HookProc proc) {
  if (!proc) return nullptr;
  if (kind != HookKind::Cbt) EnsureThreadQueue();
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  auto hook = std::make_shared<Hook>();
  hook->kind = kind;
  hook->proc = std::move(proc);
  hook->thread = std::this_thread::get_id();
  hook->handle = reinterpret_cast<HookHandle>(state.nextHook++);
  state.hooks.push_back(hook);
  return hook->handle;
}

// ---- the foreground application ----

// The focus window when it belongs to the foreground window's thread, else
// the foreground window itself.
WindowHandle ForegroundFocus() {
  const WindowHandle foreground = GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  const WindowHandle focus = GetFocus();
  if (focus != nullptr && GetWindowThread(focus) == GetWindowThread(foreground)) return focus;
  return foreground;
}

Lparam PointParam(Point point) {
  const auto word = [](long value) { return static_cast<std::uint32_t>(value) & 0xFFFF; };
  return static_cast<Lparam>(word(point.x) | (word(point.y) << 16));
}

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
KeyOutcome ApplyKeyToState(const KeyEvent& event) {
  if (!event.up) DropHotKeysOfDeadWindows();
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  KeyOutcome outcome;
  outcome.wasDown = IsDownLocked(state, event.sidedVk);
  const unsigned modifiers = CurrentModifiersLocked(state);
  if (!event.up) {
    for (const HotKey& hotKey : state.hotKeys) {
      if ((hotKey.modifiers & kModifierMask) != modifiers || hotKey.vk != event.plainVk) continue;
      outcome.hotKey = true;
      const bool repeatSuppressed = outcome.wasDown && (hotKey.modifiers & MOD_NOREPEAT) != 0;
      if (!repeatSuppressed) outcome.hotKeyTarget = hotKey;
      break;
    }
    if (event.plainVk == VK_CAPITAL && !outcome.wasDown) state.capsLock = !state.capsLock;
  }
  SetDownLocked(state, event.sidedVk, !event.up);
  outcome.alt = IsDownLocked(state, VK_MENU);
  outcome.ctrl = IsDownLocked(state, VK_CONTROL);
  outcome.shift = IsDownLocked(state, VK_SHIFT);
  outcome.capsLock = state.capsLock;
  return outcome;
}

unsigned KeyMessage(const KeyEvent& event, bool altHeld, bool ctrlHeld) {
  const bool system =
      (altHeld && !ctrlHeld) || event.plainVk == VK_F10 || (event.plainVk == VK_MENU && !ctrlHeld);
  if (system) return event.up ? WM_SYSKEYUP : WM_SYSKEYDOWN;
  return event.up ? WM_KEYUP : WM_KEYDOWN;
}

// Posts the key (and its character) to the foreground application; returns
// the thread that will handle it.
std::thread::id DeliverKey(const KeyEvent& event, unsigned message, const KeyOutcome& outcome) {
  const WindowHandle target = ForegroundFocus();
  if (target == nullptr) return {};
  std::uint32_t bits = 1 | ((event.scan & 0xFF) << 16);
  if (event.extended) bits |= 1u << 24;
  if (outcome.alt) bits |= 1u << 29;
  if (outcome.wasDown || event.up) bits |= 1u << 30;
  if (event.up) bits |= 1u << 31;
  const auto lParam = static_cast<Lparam>(bits);
  if (!PostMessageW(target, message, event.plainVk, lParam)) return {};
  if (message == WM_KEYDOWN && !outcome.ctrl && !outcome.alt) {
    const wchar_t character = CharacterOfKey(event.plainVk, outcome.shift, outcome.capsLock);
    if (character != 0) PostMessageW(target, WM_CHAR, static_cast<Wparam>(character), lParam);
  }
  return GetWindowThread(target);
}

void WaitForReceiver(std::thread::id receiver) {
  if (receiver != std::thread::id() && receiver != std::this_thread::get_id()) {
    WaitForThreadToHandlePosts(receiver, Timeout());
  }
}

void ProcessKey(unsigned vk, unsigned scan, std::uint32_t flags, bool injected, std::uintptr_t extraInfo) {
  vk &= 0xFF;
  if (vk == 0 || vk == 0xFF) return;
  KeyEvent event{PlainKey(vk), 0, scan != 0 ? scan : MapVirtualKeyToScanCode(vk),
                 (flags & KEYEVENTF_KEYUP) != 0, (flags & KEYEVENTF_EXTENDEDKEY) != 0 || IsExtendedKey(vk)};
  event.sidedVk = vk == event.plainVk ? SidedKey(vk, event.extended, event.scan) : vk;
  std::thread::id receiver;
  {
    std::lock_guard stream(StreamMutex());
    const bool altHeld = GetAsyncKeyState(VK_MENU) < 0;
    const bool ctrlHeld = GetAsyncKeyState(VK_CONTROL) < 0;
    const unsigned message = KeyMessage(event, altHeld, ctrlHeld);
    KeyboardHookRecord record{event.sidedVk, event.scan, 0, NowForRecords(), extraInfo};
    if (event.extended) record.flags |= LLKHF_EXTENDED;
    if (injected) record.flags |= LLKHF_INJECTED;
    if (event.up) record.flags |= LLKHF_UP;
    if (SwallowedByHooks(HookKind::Keyboard, message, record)) return;
    const KeyOutcome outcome = ApplyKeyToState(event);
    if (outcome.hotKey) {
      if (outcome.hotKeyTarget) {
        const HotKey& hotKey = *outcome.hotKeyTarget;
        PostMessageW(hotKey.window, WM_HOTKEY, static_cast<Wparam>(hotKey.id),
                     static_cast<Lparam>((hotKey.modifiers & kModifierMask) | (hotKey.vk << 16)));
      }
      return;
    }
    receiver = DeliverKey(event, message, outcome);
  }
  WaitForReceiver(receiver);
}

// ---- mouse ----

struct MouseButton {
  unsigned vk;
  bool down;
};

std::optional<MouseButton> ButtonOf(unsigned message) {
  switch (message) {
    case WM_LBUTTONDOWN: return MouseButton{VK_LBUTTON, true};
    case WM_LBUTTONUP: return MouseButton{VK_LBUTTON, false};
    case WM_RBUTTONDOWN: return MouseButton{VK_RBUTTON, true};
    case WM_RBUTTONUP: return MouseButton{VK_RBUTTON, false};
    case WM_MBUTTONDOWN: return MouseButton{VK_MBUTTON, true};
    case WM_MBUTTONUP: return MouseButton{VK_MBUTTON, false};
    default: return std::nullopt;
  }
}

Wparam MouseKeyFlags() {
  Wparam flags = 0;
  if (GetAsyncKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
  if (GetAsyncKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
  if (GetAsyncKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
  if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

std::thread::id DeliverMouse(unsigned message, Point point, int wheelDelta) {
  if (message == WM_MOUSEWHEEL) {
    const WindowHandle target = ForegroundFocus();
    const Wparam wParam = MouseKeyFlags() | ((static_cast<Wparam>(wheelDelta) & 0xFFFF) << 16);
    if (target == nullptr || !PostMessageW(target, message, wParam, PointParam(point))) return {};
    return GetWindowThread(target);
  }
  const WindowHandle target = WindowFromPoint(point);
  if (target == nullptr ||
      !PostMessageW(target, message, MouseKeyFlags(), PointParam(ScreenToClient(target, point)))) {
    return {};
  }
  return GetWindowThread(target);
}

void ProcessMouse(unsigned message, Point point, int wheelDelta, bool injected, std::uintptr_t extraInfo) {
  const std::optional<MouseButton> button = ButtonOf(message);
  if (!button && message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL) return;
  std::thread::id receiver;
  {
    std::lock_guard stream(StreamMutex());
    MouseHookRecord record{point, 0, injected ? LLMHF_INJECTED : 0, NowForRecords(), extraInfo};
    if (message == WM_MOUSEWHEEL) record.mouseData = (static_cast<std::uint32_t>(wheelDelta) & 0xFFFF) << 16;
    if (SwallowedByHooks(HookKind::Mouse, message, record)) return;
    SetCursorPos(point);
    if (button) {
      InputState& state = State();
      std::lock_guard lock(state.mutex);
      SetDownLocked(state, button->vk, button->down);
    }
    receiver = DeliverMouse(message, point, wheelDelta);
  }
  WaitForReceiver(receiver);
}

}  // namespace

unsigned MapVirtualKeyToScanCode(unsigned vk) {
  static const std::map<unsigned, unsigned> kScanCodes = [] {
    std::map<unsigned, unsigned> codes = {
        {VK_ESCAPE, 0x01},   {VK_BACK, 0x0E},     {VK_TAB, 0x0F},   {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D},
        {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A}, {VK_RSHIFT, 0x36},
        {VK_MENU, 0x38},     {VK_LMENU, 0x38},    {VK_RMENU, 0x38}, {VK_SPACE, 0x39},  {VK_CAPITAL, 0x3A},
        {VK_PAUSE, 0x45},    {VK_HOME, 0x47},     {VK_UP, 0x48},    {VK_PRIOR, 0x49},  {VK_LEFT, 0x4B},
        {VK_RIGHT, 0x4D},    {VK_END, 0x4F},      {VK_DOWN, 0x50},  {VK_NEXT, 0x51},   {VK_INSERT, 0x52},
        {VK_DELETE, 0x53},   {VK_LWIN, 0x5B},     {VK_RWIN, 0x5C},  {0x0BA, 0x27},     {0xBB, 0x0D},
        {0xBC, 0x33},        {0xBD, 0x0C},        {0xBE, 0x34},     {0xBF, 0x35},      {0xC0, 0x29},
        {0xDB, 0x1A},        {0xDC, 0x2B},        {0xDD, 0x1B},     {0xDE, 0x28},      {0x6A, 0x37},
        {0x6B, 0x4E},        {0x6D, 0x4A},        {0x6E, 0x53},     {0x6F, 0x35},      {VK_F1 + 10, 0x57},
        {VK_F1 + 11, 0x58}};
    const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const unsigned rowStarts[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int row = 0; row < 4; ++row) {
      for (unsigned i = 0; rows[row][i] != '\0'; ++i)
        codes[static_cast<unsigned char>(rows[row][i])] = rowStarts[row] + i;
    }
    for (unsigned i = 0; i < 10; ++i) codes[VK_F1 + i] = 0x3B + i;
    const unsigned numpad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (unsigned i = 0; i < 10; ++i) codes[VK_NUMPAD0 + i] = numpad[i];
    return codes;
  }();
  const auto found = kScanCodes.find(vk);
  return found != kScanCodes.end() ? found->second : 0;
}

// ---- atoms and hot keys ----

Atom GlobalAddAtomW(std::wstring_view name) {
  if (name.empty()) return 0;
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  const std::wstring key = AsciiLower(name);
  const auto found = state.atoms.find(key);
  if (found != state.atoms.end()) return found->second;
  if (state.atoms.size() > static_cast<std::size_t>(kLastAtom - kFirstAtom)) return 0;
  const Atom atom = state.nextAtom++;
  state.atoms.emplace(key, atom);
  return atom;
}

Atom GlobalFindAtomW(std::wstring_view name) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.atoms.find(AsciiLower(name));
  return found != state.atoms.end() ? found->second : 0;
}

bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk) {
  if (!IsWindow(window) || vk == 0 || vk > 0xFE) return false;
  const unsigned chord = modifiers & kModifierMask;
  DropHotKeysOfDeadWindows();
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.reserved.count({chord, vk}) != 0) return false;
  for (const HotKey& hotKey : state.hotKeys) {
    if (hotKey.window == window && hotKey.id == id) return false;
    if ((hotKey.modifiers & kModifierMask) == chord && hotKey.vk == vk) return false;
  }
  state.hotKeys.push_back(HotKey{window, id, modifiers & (kModifierMask | MOD_NOREPEAT), vk});
  return true;
}

bool UnregisterHotKey(WindowHandle window, int id) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return std::erase_if(state.hotKeys,
                       [&](const HotKey& hotKey) { return hotKey.window == window && hotKey.id == id; }) != 0;
}

// ---- hooks ----

HookHandle SetLowLevelKeyboardHook(HookProc proc) { return InstallHook(HookKind::Keyboard, std::move(proc)); }
HookHandle SetLowLevelMouseHook(HookProc proc) { return InstallHook(HookKind::Mouse, std::move(proc)); }
HookHandle SetCbtHook(HookProc proc) { return InstallHook(HookKind::Cbt, std::move(proc)); }

bool UnhookWindowsHookEx(HookHandle hook) {
  if (hook == nullptr) return false;
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return std::erase_if(state.hooks, [&](const std::shared_ptr<Hook>& installed) {
           return installed->handle == hook;
         }) != 0;
}

Lresult CallNextHookEx(HookHandle, int, Wparam, Lparam) { return 0; }

Lresult CallCbtHooks(int code, WindowHandle window, Lparam lParam) {
  for (const auto& hook : ChainNewestFirst(HookKind::Cbt)) {
    if (!IsInstalled(hook)) continue;
    const Lresult result = hook->proc(code, reinterpret_cast<Wparam>(window), lParam);
    if (result != 0) return result;
  }
  return 0;
}

// ---- simulated input ----

void KeybdEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  ProcessKey(vk, scan, flags, true, extraInfo);
}

void HardwareKeyEvent(unsigned vk, bool down) { ProcessKey(vk, 0, down ? 0 : KEYEVENTF_KEYUP, false, 0); }

void HardwareKeyChord(const std::vector<unsigned>& keys) {
  for (const unsigned vk : keys) HardwareKeyEvent(vk, true);
  for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk) HardwareKeyEvent(*vk, false);
}

void MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) {
  ProcessMouse(message, screenPoint, wheelDelta, true, extraInfo);
}

void HardwareMouseEvent(unsigned message, Point screenPoint, int wheelDelta) {
  ProcessMouse(message, screenPoint, wheelDelta, false, 0);
}

unsigned SendInput(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<KeyInput>(&event)) {
      KeybdEvent(key->vk, 0, key->flags);
    } else {
      const auto& mouse = std::get<MouseInput>(event);
      MouseEvent(mouse.message, mouse.point, mouse.wheelDelta);
    }
  }
  return static_cast<unsigned>(events.size());
}

std::int16_t GetAsyncKeyState(unsigned vk) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return IsDownLocked(state, vk) ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetKeyState(unsigned vk) {
  std::int16_t value = GetAsyncKeyState(vk);
  if ((vk & 0xFF) == VK_CAPITAL) {
    InputState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.capsLock) value = static_cast<std::int16_t>(value | 1);
  }
  return value;
}

// ---- caret and GUI-thread information ----

bool CreateCaret(WindowHandle window, int width, int height) {
  const std::thread::id thread = GetWindowThread(window);
  if (thread == std::thread::id()) return false;
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  state.carets[thread] = Caret{window, Rect{0, 0, width, height}};
  return true;
}

bool SetCaretPos(int x, int y) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.carets.find(std::this_thread::get_id());
  if (found == state.carets.end()) return false;
  Rect& rect = found->second.rect;
  rect = Rect{x, y, x + rect.Width(), y + rect.Height()};
  return true;
}

bool DestroyCaret() {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return state.carets.erase(std::this_thread::get_id()) != 0;
}

bool GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) {
  info = {};
  const WindowHandle foreground = GetForegroundWindow();
  if (thread == std::thread::id()) {
    if (foreground == nullptr) return false;
    thread = GetWindowThread(foreground);
  }
  if (foreground != nullptr && GetWindowThread(foreground) == thread) info.hwndActive = foreground;
  const WindowHandle focus = GetFocus();
  if (focus != nullptr && GetWindowThread(focus) == thread) info.hwndFocus = focus;
  Caret caret;
  {
    InputState& state = State();
    std::lock_guard lock(state.mutex);
    const auto found = state.carets.find(thread);
    if (found != state.carets.end()) caret = found->second;
  }
  if (caret.window != nullptr && IsWindow(caret.window)) {
    info.hwndCaret = caret.window;
    info.rcCaret = caret.rect;
  }
  return true;
}

bool WaitForThreadToHandlePosts(std::thread::id thread, std::chrono::milliseconds timeout) {
  return RunOnThreadAndWait(
      thread, [] {}, timeout);
}

// ---- cursor ----

int ShowCursor(bool show) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  state.cursorCount += show ? 1 : -1;
  return state.cursorCount;
}

int GetCursorDisplayCount() {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return state.cursorCount;
}

CursorHandle SetCursor(CursorHandle cursor) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.cursor, cursor);
}

CursorHandle GetCursor() {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  return state.cursor;
}

namespace testing {

void ResetInput() {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  state.hooks.clear();
  state.hotKeys.clear();
  state.reserved.clear();
  state.down = {};
  state.capsLock = false;
  state.carets.clear();
  state.cursorCount = 0;
  state.cursor = IDC_ARROW;
  state.timeout = kDefaultTimeout;
}

void ReserveHotKeyForOtherProgram(unsigned modifiers, unsigned vk) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  state.reserved.insert({modifiers & kModifierMask, vk});
}

void SetInputTimeoutForTesting(std::chrono::milliseconds timeout) {
  InputState& state = State();
  std::lock_guard lock(state.mutex);
  state.timeout = timeout;
}

}  // namespace testing

}  // namespace os
