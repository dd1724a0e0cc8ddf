// The input services' hot keys and hooks: global atoms, hot-key
// registration and lookup, the low-level and CBT hook chains, the key state.
#include <condition_variable>

#include "os/ascii_case.h"
#include "os/clock.h"
#include "os/hot_key_grabs.h"
#include "os/input_internal.h"
#include "os/thread_annotations.h"

namespace os {
namespace input_detail {

InputState& State() {
  static InputState state;
  return state;
}

std::recursive_mutex& StreamMutex() {
  static std::recursive_mutex mutex;  // guards the order of the input stream
  return mutex;
}

std::chrono::milliseconds Timeout() {
  MutexLock lock(State().mutex);
  return State().timeout;
}

std::uint32_t NowForRecords() { return static_cast<std::uint32_t>(GetClock().NowMs()); }

bool RunOnThreadAndWait(std::thread::id thread, std::function<void()> task,
                        std::chrono::milliseconds timeout) {
  if (thread == std::this_thread::get_id()) {
    task();
    return true;
  }
  struct Completion {
    Mutex mutex;
    std::condition_variable finished;
    bool done GUARDED_BY(mutex) = false;
  };
  auto completion = std::make_shared<Completion>();
  const bool queued = PostThreadTask(thread, [completion, task = std::move(task)] {
    task();
    MutexLock lock(completion->mutex);
    completion->done = true;
    completion->finished.notify_all();
  });
  if (!queued) return false;
  MutexLock lock(completion->mutex);
  return lock.WaitFor(completion->finished, timeout, [&]() REQUIRES(completion->mutex) { return completion->done; });
}

void SetDownLocked(InputState& state, unsigned sidedVk, bool down) REQUIRES(state.mutex) {
  state.down[sidedVk & 0xFF] = down;
  state.down[VK_SHIFT] = state.down[VK_LSHIFT] || state.down[VK_RSHIFT];
  state.down[VK_CONTROL] = state.down[VK_LCONTROL] || state.down[VK_RCONTROL];
  state.down[VK_MENU] = state.down[VK_LMENU] || state.down[VK_RMENU];
}

namespace {

unsigned CurrentModifiersLocked(const InputState& state) REQUIRES(state.mutex) {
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
    MutexLock lock(state.mutex);
    for (const HotKey& hotKey : state.hotKeys) windows.push_back(hotKey.window);
  }
  std::set<WindowHandle> dead;
  for (const WindowHandle window : windows) {
    if (!IsWindow(window)) dead.insert(window);
  }
  if (dead.empty()) return;
  std::vector<HotKey> dropped;
  {
    MutexLock lock(state.mutex);
    std::erase_if(state.hotKeys, [&](const HotKey& hotKey) {
      if (dead.count(hotKey.window) == 0) return false;
      dropped.push_back(hotKey);
      return true;
    });
  }
  for (const HotKey& hotKey : dropped) GetHotKeyGrabs().Release(hotKey.modifiers & kModifierMask, hotKey.vk);
}

class InProcessHotKeyGrabs final : public IHotKeyGrabs {
 public:
  bool Grab(unsigned, unsigned) override { return true; }
  void Release(unsigned, unsigned) override {}
};

IHotKeyGrabs& TheInProcessHotKeyGrabs() {
  static InProcessHotKeyGrabs grabs;
  return grabs;
}

Seam<IHotKeyGrabs> g_hotKeyGrabs{TheInProcessHotKeyGrabs};

std::vector<std::shared_ptr<Hook>> ChainNewestFirst(HookKind kind) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  std::vector<std::shared_ptr<Hook>> chain;
  for (auto hook = state.hooks.rbegin(); hook != state.hooks.rend(); ++hook) {
    if ((*hook)->kind == kind) chain.push_back(*hook);
  }
  return chain;
}

bool IsInstalled(const std::shared_ptr<Hook>& hook) {
  InputState& state = State();
  MutexLock lock(state.mutex);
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

HookHandle InstallHook(HookKind kind, HookProc proc, std::thread::id scope = {}) {
  if (!proc) return nullptr;
  if (kind != HookKind::Cbt) EnsureThreadQueue();
  InputState& state = State();
  MutexLock lock(state.mutex);
  auto hook = std::make_shared<Hook>();
  hook->kind = kind;
  hook->proc = std::move(proc);
  hook->thread = std::this_thread::get_id();
  hook->scope = scope;
  hook->handle = reinterpret_cast<HookHandle>(state.nextHook++);
  state.hooks.push_back(hook);
  return hook->handle;
}

}  // namespace

bool SwallowedByKeyboardHooks(Wparam message, const KeyboardHookRecord& record) {
  return SwallowedByHooks(HookKind::Keyboard, message, record);
}

bool SwallowedByMouseHooks(Wparam message, const MouseHookRecord& record) {
  return SwallowedByHooks(HookKind::Mouse, message, record);
}

KeyOutcome ApplyKeyToState(const KeyEvent& event) {
  if (!event.up) DropHotKeysOfDeadWindows();
  InputState& state = State();
  MutexLock lock(state.mutex);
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

void UpdateKeyState(const KeyEvent& event) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  if (!event.up && event.plainVk == VK_CAPITAL && !IsDownLocked(state, event.sidedVk)) state.capsLock = !state.capsLock;
  SetDownLocked(state, event.sidedVk, !event.up);
}

}  // namespace input_detail

using namespace input_detail;

// ---- atoms and hot keys ----

Atom GlobalAddAtomW(std::wstring_view name) {
  if (name.empty()) return 0;
  InputState& state = State();
  MutexLock lock(state.mutex);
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
  MutexLock lock(state.mutex);
  const auto found = state.atoms.find(AsciiLower(name));
  return found != state.atoms.end() ? found->second : 0;
}

namespace {

// False when the chord or the window's id is taken by the program or another program.
bool FreeLocked(const InputState& state, WindowHandle window, int id, unsigned chord, unsigned vk)
    REQUIRES(state.mutex) {
  if (state.reserved.count({chord, vk}) != 0) return false;
  for (const HotKey& hotKey : state.hotKeys) {
    if (hotKey.window == window && hotKey.id == id) return false;
    if ((hotKey.modifiers & kModifierMask) == chord && hotKey.vk == vk) return false;
  }
  return true;
}

}  // namespace

bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk) {
  if (!IsWindow(window) || vk == 0 || vk > 0xFE) return false;
  const unsigned chord = modifiers & kModifierMask;
  DropHotKeysOfDeadWindows();
  InputState& state = State();
  {
    MutexLock lock(state.mutex);
    if (!FreeLocked(state, window, id, chord, vk)) return false;
  }
  // The desktop is asked without the lock: its answer may take a round trip.
  if (!GetHotKeyGrabs().Grab(chord, vk)) return false;
  MutexLock lock(state.mutex);
  if (!FreeLocked(state, window, id, chord, vk)) return false;  // taken meanwhile by another thread
  state.hotKeys.push_back(HotKey{window, id, modifiers & (kModifierMask | MOD_NOREPEAT), vk});
  return true;
}

bool UnregisterHotKey(WindowHandle window, int id) {
  InputState& state = State();
  std::vector<HotKey> dropped;
  {
    MutexLock lock(state.mutex);
    std::erase_if(state.hotKeys, [&](const HotKey& hotKey) {
      if (hotKey.window != window || hotKey.id != id) return false;
      dropped.push_back(hotKey);
      return true;
    });
  }
  for (const HotKey& hotKey : dropped) GetHotKeyGrabs().Release(hotKey.modifiers & kModifierMask, hotKey.vk);
  return !dropped.empty();
}

IHotKeyGrabs& GetHotKeyGrabs() { return g_hotKeyGrabs.Get(); }

IHotKeyGrabs* InstallHotKeyGrabs(IHotKeyGrabs* grabs) { return g_hotKeyGrabs.Install(grabs); }

bool DeliverHotKey(unsigned modifiers, unsigned vk, bool repeat) {
  std::optional<HotKey> target;
  {
    InputState& state = State();
    MutexLock lock(state.mutex);
    for (const HotKey& hotKey : state.hotKeys) {
      if ((hotKey.modifiers & kModifierMask) != (modifiers & kModifierMask) || hotKey.vk != vk) continue;
      if (!(repeat && (hotKey.modifiers & MOD_NOREPEAT) != 0)) target = hotKey;
      break;
    }
  }
  if (!target) return false;
  return PostMessageW(target->window, WM_HOTKEY, static_cast<Wparam>(target->id),
                      static_cast<Lparam>((target->modifiers & kModifierMask) | (target->vk << 16)));
}

// ---- hooks ----

HookHandle SetLowLevelKeyboardHook(HookProc proc) { return InstallHook(HookKind::Keyboard, std::move(proc)); }
HookHandle SetLowLevelMouseHook(HookProc proc) { return InstallHook(HookKind::Mouse, std::move(proc)); }
HookHandle SetCbtHook(HookProc proc, std::thread::id thread) {
  return InstallHook(HookKind::Cbt, std::move(proc), thread);
}

bool UnhookWindowsHookEx(HookHandle hook) {
  if (hook == nullptr) return false;
  InputState& state = State();
  MutexLock lock(state.mutex);
  return std::erase_if(state.hooks, [&](const std::shared_ptr<Hook>& installed) {
           return installed->handle == hook;
         }) != 0;
}

Lresult CallNextHookEx(HookHandle, int, Wparam, Lparam) { return 0; }

Lresult CallCbtHooks(int code, WindowHandle window, Lparam lParam) {
  for (const auto& hook : ChainNewestFirst(HookKind::Cbt)) {
    if (!IsInstalled(hook)) continue;
    if (hook->scope != std::thread::id() && hook->scope != std::this_thread::get_id()) continue;
    const Lresult result = hook->proc(code, reinterpret_cast<Wparam>(window), lParam);
    if (result != 0) return result;
  }
  return 0;
}

// ---- key state ----

std::int16_t GetAsyncKeyState(unsigned vk) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  return IsDownLocked(state, vk) ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetKeyState(unsigned vk) {
  std::int16_t value = GetAsyncKeyState(vk);
  if ((vk & 0xFF) == VK_CAPITAL) {
    InputState& state = State();
    MutexLock lock(state.mutex);
    if (state.capsLock) value = static_cast<std::int16_t>(value | 1);
  }
  return value;
}

namespace testing {

void ResetInput() {
  InputState& state = State();
  MutexLock lock(state.mutex);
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
  MutexLock lock(state.mutex);
  state.reserved.insert({modifiers & kModifierMask, vk});
}

void SetInputTimeoutForTesting(std::chrono::milliseconds timeout) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  state.timeout = timeout;
}

}  // namespace testing

}  // namespace os
