// The input services' injection and dispatch: the key and mouse events of
// the input stream on their way to the foreground application, the caret
// and cursor of the in-process window server, and the in-process input
// synthesizer.
#include <map>

#include "os/input_internal.h"
#include "os/input_synthesis.h"
#include "os/thread_annotations.h"
#include "os/window_server.h"

namespace os {

using namespace input_detail;

namespace {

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

std::optional<KeyEvent> KeyEventOf(unsigned vk, unsigned scan, std::uint32_t flags) {
  vk &= 0xFF;
  if (vk == 0 || vk == 0xFF) return std::nullopt;
  KeyEvent event{PlainKey(vk), 0, scan != 0 ? scan : MapVirtualKeyToScanCode(vk),
                 (flags & KEYEVENTF_KEYUP) != 0, (flags & KEYEVENTF_EXTENDEDKEY) != 0 || IsExtendedKey(vk)};
  event.sidedVk = vk == event.plainVk ? SidedKey(vk, event.extended, event.scan) : vk;
  return event;
}

// Runs the keyboard hooks for one event of the stream (its lock held);
// returns the message, or nullopt when a hook swallowed the event.
std::optional<unsigned> PassKeyboardHooks(const KeyEvent& event, bool injected, std::uintptr_t extraInfo) {
  const bool altHeld = GetAsyncKeyState(VK_MENU) < 0;
  const bool ctrlHeld = GetAsyncKeyState(VK_CONTROL) < 0;
  const unsigned message = KeyMessage(event, altHeld, ctrlHeld);
  KeyboardHookRecord record{event.sidedVk, event.scan, 0, NowForRecords(), extraInfo};
  if (event.extended) record.flags |= LLKHF_EXTENDED;
  if (injected) record.flags |= LLKHF_INJECTED;
  if (event.up) record.flags |= LLKHF_UP;
  if (SwallowedByKeyboardHooks(message, record)) return std::nullopt;
  return message;
}

void ProcessKey(unsigned vk, unsigned scan, std::uint32_t flags, bool injected, std::uintptr_t extraInfo) {
  const std::optional<KeyEvent> key = KeyEventOf(vk, scan, flags);
  if (!key) return;
  const KeyEvent& event = *key;
  std::thread::id receiver;
  {
    std::lock_guard stream(StreamMutex());
    const std::optional<unsigned> message = PassKeyboardHooks(event, injected, extraInfo);
    if (!message) return;
    const KeyOutcome outcome = ApplyKeyToState(event);
    if (outcome.hotKey) {
      if (outcome.hotKeyTarget) {
        const HotKey& hotKey = *outcome.hotKeyTarget;
        PostMessageW(hotKey.window, WM_HOTKEY, static_cast<Wparam>(hotKey.id),
                     static_cast<Lparam>((hotKey.modifiers & kModifierMask) | (hotKey.vk << 16)));
      }
      return;
    }
    receiver = DeliverKey(event, *message, outcome);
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
  // As the system does, the window under the pointer first chooses the cursor.
  if (target != nullptr && (message == WM_MOUSEMOVE || (ButtonOf(message) && ButtonOf(message)->down))) {
    PostMessageW(target, WM_SETCURSOR, reinterpret_cast<Wparam>(target),
                 static_cast<Lparam>(HTCLIENT | (static_cast<Wparam>(message) << 16)));
  }
  if (target == nullptr ||
      !PostMessageW(target, message, MouseKeyFlags(), PointParam(ScreenToClient(target, point)))) {
    return {};
  }
  return GetWindowThread(target);
}

// The mouse hooks and the button state for one event of the stream (its
// lock held); false when a hook swallowed the event.
bool PassMouseHooks(unsigned message, Point point, int wheelDelta, bool injected, std::uintptr_t extraInfo) {
  MouseHookRecord record{point, 0, injected ? LLMHF_INJECTED : 0, NowForRecords(), extraInfo};
  if (message == WM_MOUSEWHEEL) record.mouseData = (static_cast<std::uint32_t>(wheelDelta) & 0xFFFF) << 16;
  if (SwallowedByMouseHooks(message, record)) return false;
  if (const std::optional<MouseButton> button = ButtonOf(message)) {
    InputState& state = State();
    MutexLock lock(state.mutex);
    SetDownLocked(state, button->vk, button->down);
  }
  return true;
}

void ProcessMouse(unsigned message, Point point, int wheelDelta, bool injected, std::uintptr_t extraInfo) {
  const std::optional<MouseButton> button = ButtonOf(message);
  if (!button && message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL) return;
  std::thread::id receiver;
  {
    std::lock_guard stream(StreamMutex());
    if (!PassMouseHooks(message, point, wheelDelta, injected, extraInfo)) return;
    SetCursorPos(point);
    receiver = DeliverMouse(message, point, wheelDelta);
  }
  WaitForReceiver(receiver);
}

IInputSynthesizer& TheInProcessInputSynthesizer() {
  static InProcessInputSynthesizer* const synthesizer = new InProcessInputSynthesizer;  // never destroyed
  return *synthesizer;
}

Seam<IInputSynthesizer> g_inputSynthesizer{TheInProcessInputSynthesizer};

}  // namespace

bool input_detail::InjectedKeyPassesHooks(unsigned vk, unsigned scan, std::uint32_t flags,
                                          std::uintptr_t extraInfo) {
  const std::optional<KeyEvent> event = KeyEventOf(vk, scan, flags);
  if (!event) return false;
  std::lock_guard stream(StreamMutex());
  if (!PassKeyboardHooks(*event, true, extraInfo)) return false;
  UpdateKeyState(*event);
  return true;
}

bool input_detail::InjectedMousePassesHooks(unsigned message, Point screenPoint, int wheelDelta,
                                            std::uintptr_t extraInfo) {
  std::lock_guard stream(StreamMutex());
  return PassMouseHooks(message, screenPoint, wheelDelta, true, extraInfo);
}

// Without the stream's lock: the desktop has delivered the event already, and
// a thread that injects while a hook thread is busy must not wait for it.
void input_detail::DesktopKeyToHooks(unsigned vk, bool up) {
  const std::optional<KeyEvent> event = KeyEventOf(vk, 0, up ? KEYEVENTF_KEYUP : 0);
  if (!event) return;
  PassKeyboardHooks(*event, false, 0);
  UpdateKeyState(*event);
}

void input_detail::DesktopMouseToHooks(unsigned message, Point screenPoint) {
  PassMouseHooks(message, screenPoint, 0, false, 0);
}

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

// ---- the input synthesizer ----

IInputSynthesizer& GetInputSynthesizer() { return g_inputSynthesizer.Get(); }

IInputSynthesizer* InstallInputSynthesizer(IInputSynthesizer* synthesizer) {
  return g_inputSynthesizer.Install(synthesizer);
}

void InProcessInputSynthesizer::KeyEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  ProcessKey(vk, scan, flags, true, extraInfo);
}

void InProcessInputSynthesizer::MouseEvent(unsigned message, Point screenPoint, int wheelDelta,
                                           std::uintptr_t extraInfo) {
  ProcessMouse(message, screenPoint, wheelDelta, true, extraInfo);
}

// As the system's WM_CHAR carries it: posted to the window, so it stays in
// order with the keys the stream posts there.
bool InProcessInputSynthesizer::TypeCharacter(WindowHandle window, char16_t unit) {
  return PostMessageW(window, WM_CHAR, static_cast<Wparam>(unit), 0);
}

// ---- simulated input ----

void KeybdEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  GetInputSynthesizer().KeyEvent(vk, scan, flags, extraInfo);
}

void HardwareKeyEvent(unsigned vk, bool down) { ProcessKey(vk, 0, down ? 0 : KEYEVENTF_KEYUP, false, 0); }

void HardwareKeyChord(const std::vector<unsigned>& keys) {
  for (const unsigned vk : keys) HardwareKeyEvent(vk, true);
  for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk) HardwareKeyEvent(*vk, false);
}

void MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) {
  GetInputSynthesizer().MouseEvent(message, screenPoint, wheelDelta, extraInfo);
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

bool TypeCharacter(WindowHandle window, char16_t unit) { return GetInputSynthesizer().TypeCharacter(window, unit); }

// ---- caret and GUI-thread information ----

bool CreateCaret(WindowHandle window, int width, int height) {
  const std::thread::id thread = GetWindowThread(window);
  if (thread == std::thread::id()) return false;
  InputState& state = State();
  MutexLock lock(state.mutex);
  state.carets[thread] = Caret{window, Rect{0, 0, width, height}};
  return true;
}

bool SetCaretPos(int x, int y) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  const auto found = state.carets.find(std::this_thread::get_id());
  if (found == state.carets.end()) return false;
  Rect& rect = found->second.rect;
  rect = Rect{x, y, x + rect.Width(), y + rect.Height()};
  return true;
}

bool DestroyCaret() {
  InputState& state = State();
  MutexLock lock(state.mutex);
  return state.carets.erase(std::this_thread::get_id()) != 0;
}

bool InProcessWindowServer::GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) {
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
    MutexLock lock(state.mutex);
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

int InProcessWindowServer::ShowCursor(bool show) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  state.cursorCount += show ? 1 : -1;
  return state.cursorCount;
}

int InProcessWindowServer::GetCursorDisplayCount() {
  InputState& state = State();
  MutexLock lock(state.mutex);
  return state.cursorCount;
}

CursorHandle InProcessWindowServer::SetCursor(CursorHandle cursor) {
  InputState& state = State();
  MutexLock lock(state.mutex);
  return std::exchange(state.cursor, cursor);
}

CursorHandle InProcessWindowServer::GetCursor() {
  InputState& state = State();
  MutexLock lock(state.mutex);
  return state.cursor;
}

}  // namespace os
