#include "os/x11_input_synthesis.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <tuple>
#include <set>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/input_internal.h"
#include "os/thread_annotations.h"
#include "os/x11_keys.h"
// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include "os/x11_connection.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace os {

using namespace std::chrono_literals;

namespace {

// How long a keymap change may take to come back as MappingNotify; a server
// that never sends it is not waited for again.
constexpr std::chrono::milliseconds kMappingWait = 500ms;
// Clients read a changed keymap when they handle the change's notice, which
// may be after later changes: a keycode is bound to another character only
// once its last key event is this old, so a slow client reads it right.
constexpr std::chrono::milliseconds kRebindAfter = 100ms;

struct Binding {
  KeyCode code = 0;
  KeySym sym = NoSymbol;
  std::uint64_t lastUse = 0;
  std::chrono::steady_clock::time_point usedAt;
};

}  // namespace

struct X11InputSynthesizer::Impl {
  x11::DisplayPtr display;
  Mutex mutex;  // guards the connection and the keymap below
  std::condition_variable wake;
  int minCode GUARDED_BY(mutex) = 0;
  int maxCode GUARDED_BY(mutex) = 0;
  int perCode GUARDED_BY(mutex) = 0;
  std::vector<KeySym> keymap GUARDED_BY(mutex);  // the core keymap as this connection last read it
  std::vector<KeyCode> spare GUARDED_BY(mutex);  // keycodes that had no keysym when connected
  std::vector<Binding> bindings GUARDED_BY(mutex);
  std::set<KeyCode> held GUARDED_BY(mutex);  // bound keycodes pressed and not yet released
  std::uint64_t uses GUARDED_BY(mutex) = 0;
  std::chrono::steady_clock::time_point lastBindingUse GUARDED_BY(mutex);
  std::chrono::milliseconds restoreDelay GUARDED_BY(mutex) = 250ms;
  char16_t pendingHigh GUARDED_BY(mutex) = 0;
  PressGuard pressGuard GUARDED_BY(mutex);
  // The events sent, until the raw-input reader has seen them: (code, down, when).
  Mutex sentMutex;
  std::deque<std::tuple<unsigned, bool, std::chrono::steady_clock::time_point>> sent GUARDED_BY(sentMutex);

  void NoteSent(unsigned code, bool down) {
    MutexLock lock(sentMutex);
    const auto now = std::chrono::steady_clock::now();
    while (!sent.empty() && now - std::get<2>(sent.front()) > 2s) sent.pop_front();  // no reader takes them
    sent.emplace_back(code, down, now);
  }
  bool stopping GUARDED_BY(mutex) = false;
  std::thread restorer;

  KeySym SymAt(KeyCode code, int index) const REQUIRES(mutex) {
    if (code < minCode || code > maxCode || index >= perCode) return NoSymbol;
    return keymap[static_cast<std::size_t>(code - minCode) * perCode + index];
  }

  void ReadKeymap() REQUIRES(mutex) {
    XDisplayKeycodes(display.get(), &minCode, &maxCode);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(display.get(), static_cast<KeyCode>(minCode), maxCode - minCode + 1, &per);
    perCode = syms != nullptr ? per : 0;
    keymap.assign(syms, syms + (syms != nullptr ? static_cast<std::size_t>(maxCode - minCode + 1) * per : 0));
    if (syms != nullptr) XFree(syms);
  }

  // Another client's keymap change is read again before the next lookup.
  void TakeMappingNotices() REQUIRES(mutex) {
    XEvent event;
    bool changed = false;
    while (XCheckTypedEvent(display.get(), MappingNotify, &event)) changed = true;
    if (changed) ReadKeymap();
  }

  // Writes syms for code and waits for the server's MappingNotify, so the
  // next key event is read with the new keymap.
  void ChangeKey(KeyCode code, const std::vector<KeySym>& syms) REQUIRES(mutex) {
    std::vector<KeySym> row = syms;
    row.resize(perCode, NoSymbol);
    XChangeKeyboardMapping(display.get(), code, perCode, row.data(), 1);
    XSync(display.get(), False);
    XEvent event;
    x11::WaitForEvent(display.get(), event, kMappingWait, [code](const XEvent& candidate) {
      return candidate.type == MappingNotify && candidate.xmapping.request == MappingKeyboard &&
             candidate.xmapping.first_keycode <= code &&
             code < candidate.xmapping.first_keycode + candidate.xmapping.count;
    });
    std::copy(row.begin(), row.end(), keymap.begin() + static_cast<std::ptrdiff_t>(code - minCode) * perCode);
  }

  // The keycode of sym and whether Shift types it; binds a spare keycode
  // when the keymap has none. 0 when none is free.
  std::pair<KeyCode, bool> CodeOf(KeySym sym) REQUIRES(mutex) {
    for (int code = minCode; code <= maxCode; ++code) {
      if (SymAt(static_cast<KeyCode>(code), 0) == sym) return {static_cast<KeyCode>(code), false};
    }
    for (int code = minCode; code <= maxCode; ++code) {
      if (SymAt(static_cast<KeyCode>(code), 1) == sym) return {static_cast<KeyCode>(code), true};
    }
    return {Bind(sym), false};
  }

  KeyCode Bind(KeySym sym) REQUIRES(mutex) {
    lastBindingUse = std::chrono::steady_clock::now();
    for (Binding& binding : bindings) {
      if (binding.sym == sym) {
        binding.lastUse = ++uses;
        binding.usedAt = lastBindingUse;
        return binding.code;
      }
    }
    Binding* slot = nullptr;
    for (const KeyCode code : spare) {
      const bool used = std::any_of(bindings.begin(), bindings.end(), [code](const Binding& b) { return b.code == code; });
      if (!used) {
        bindings.push_back(Binding{code, NoSymbol, 0, {}});
        slot = &bindings.back();
        break;
      }
    }
    if (slot == nullptr) {  // every spare keycode is bound: the least recently used one not held
      for (Binding& binding : bindings) {
        if (held.count(binding.code) != 0) continue;
        if (slot == nullptr || binding.lastUse < slot->lastUse) slot = &binding;
      }
    }
    if (slot == nullptr) return 0;
    if (slot->sym != NoSymbol) std::this_thread::sleep_until(slot->usedAt + kRebindAfter);
    // One level: the server gives a cased letter its capital itself.
    ChangeKey(slot->code, {sym});
    slot->sym = sym;
    slot->lastUse = ++uses;
    slot->usedAt = lastBindingUse = std::chrono::steady_clock::now();
    wake.notify_all();
    return slot->code;
  }

  void RestoreAll() REQUIRES(mutex) {
    std::vector<Binding> kept;
    for (const Binding& binding : bindings) {
      if (held.count(binding.code) != 0) {
        kept.push_back(binding);
        continue;
      }
      if (!x11::IsLost(display.get())) ChangeKey(binding.code, {});
    }
    bindings = std::move(kept);
  }

  void Fake(KeyCode code, bool down) REQUIRES(mutex) {
    NoteSent(code, down);
    XTestFakeKeyEvent(display.get(), code, down ? True : False, CurrentTime);
  }

  void Press(KeyCode code) REQUIRES(mutex) {
    if (pressGuard) {
      pressGuard(code, [this, code]() NO_THREAD_SAFETY_ANALYSIS {
        Fake(code, true);
        XSync(display.get(), False);
      });
    } else {
      Fake(code, true);
    }
  }

  void RunRestorer() {
    MutexLock lock(mutex);
    while (!stopping) {
      if (bindings.empty() || !held.empty()) {
        lock.Wait(wake);
        continue;
      }
      const auto due = lastBindingUse + restoreDelay;
      if (std::chrono::steady_clock::now() >= due) {
        RestoreAll();
        continue;
      }
      lock.WaitUntil(wake, due);
    }
  }
};

X11InputSynthesizer::X11InputSynthesizer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
  m_impl->restorer = std::thread([impl = m_impl.get()] { impl->RunRestorer(); });
}

std::unique_ptr<X11InputSynthesizer> X11InputSynthesizer::Connect(const char* displayName) {
  auto impl = std::make_unique<Impl>();
  impl->display = x11::OpenDisplay(displayName);
  if (!impl->display) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(impl->display.get(), &event, &error, &major, &minor)) return nullptr;
  {
    MutexLock lock(impl->mutex);
    impl->ReadKeymap();
    for (int code = impl->minCode; code <= impl->maxCode; ++code) {
      bool empty = true;
      for (int index = 0; index < impl->perCode; ++index) {
        if (impl->SymAt(static_cast<KeyCode>(code), index) != NoSymbol) empty = false;
      }
      if (empty) impl->spare.push_back(static_cast<KeyCode>(code));
    }
  }
  // The server keeps a keymap per input device and gives the core keyboard
  // that of the device that sent the last key: a binding made while another
  // keyboard was last would be overwritten by XTest's own copy at its first
  // key. One Shift tap makes XTest's keyboard the last before any binding.
  if (const KeyCode shift = XKeysymToKeycode(impl->display.get(), XK_Shift_L); shift != 0) {
    XTestFakeKeyEvent(impl->display.get(), shift, True, CurrentTime);
    XTestFakeKeyEvent(impl->display.get(), shift, False, CurrentTime);
    XSync(impl->display.get(), False);
  }
  return std::unique_ptr<X11InputSynthesizer>(new X11InputSynthesizer(std::move(impl)));
}

X11InputSynthesizer::~X11InputSynthesizer() {
  {
    MutexLock lock(m_impl->mutex);
    m_impl->stopping = true;
    // A key left down by an interrupted chord is let go, so its binding can go back too.
    for (const KeyCode code : m_impl->held) m_impl->Fake(code, false);
    m_impl->held.clear();
    m_impl->RestoreAll();
    m_impl->wake.notify_all();
  }
  m_impl->restorer.join();
}

void X11InputSynthesizer::KeyEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  if (!input_detail::InjectedKeyPassesHooks(vk, scan, flags, extraInfo)) return;
  const KeySym sym = x11::KeysymOfVirtualKey(vk);
  if (sym == NoSymbol) return;
  const bool up = (flags & KEYEVENTF_KEYUP) != 0;
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (x11::IsLost(impl.display.get())) return;
  impl.TakeMappingNotices();
  const KeyCode code = impl.CodeOf(sym).first;
  if (code == 0) return;
  const bool bound = std::any_of(impl.bindings.begin(), impl.bindings.end(),
                                 [code](const Binding& binding) { return binding.code == code; });
  if (up) {
    impl.Fake(code, false);
    impl.held.erase(code);
    impl.lastBindingUse = std::chrono::steady_clock::now();
    impl.wake.notify_all();
  } else {
    if (bound) impl.held.insert(code);
    impl.Press(code);
  }
  // Flushed, not waited for: the server keeps one connection's requests in order.
  XFlush(impl.display.get());
}

void X11InputSynthesizer::MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) {
  if (!input_detail::InjectedMousePassesHooks(message, screenPoint, wheelDelta, extraInfo)) return;
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  Display* display = impl.display.get();
  if (x11::IsLost(display)) return;
  XTestFakeMotionEvent(display, -1, static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y), CurrentTime);
  const auto button = [&impl, display](unsigned number, bool down) {
    impl.NoteSent(0x100 + number, down);
    XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
  };
  switch (message) {
    case WM_LBUTTONDOWN: button(1, true); break;
    case WM_LBUTTONUP: button(1, false); break;
    case WM_MBUTTONDOWN: button(2, true); break;
    case WM_MBUTTONUP: button(2, false); break;
    case WM_RBUTTONDOWN: button(3, true); break;
    case WM_RBUTTONUP: button(3, false); break;
    case WM_MOUSEWHEEL: {
      // A notch is 120; X has one click of button 4 (away) or 5 (towards) per notch.
      const unsigned number = wheelDelta > 0 ? 4 : 5;
      for (int notches = std::max(1, std::abs(wheelDelta) / 120); notches > 0 && wheelDelta != 0; --notches) {
        button(number, true);
        button(number, false);
      }
      break;
    }
    default: break;
  }
  XFlush(display);
}

bool X11InputSynthesizer::TypeCharacter(WindowHandle, char16_t unit) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  char32_t character = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    impl.pendingHigh = unit;
    return true;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (impl.pendingHigh == 0) return false;
    character = 0x10000 + ((static_cast<char32_t>(impl.pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
  }
  impl.pendingHigh = 0;
  const KeySym sym = x11::KeysymOfCharacter(character);
  if (sym == NoSymbol || x11::IsLost(impl.display.get())) return false;
  impl.TakeMappingNotices();
  const auto [code, shift] = impl.CodeOf(sym);
  if (code == 0) return false;
  KeyCode shiftCode = 0;
  if (shift) {
    shiftCode = XKeysymToKeycode(impl.display.get(), XK_Shift_L);
    if (shiftCode != 0) impl.Fake(shiftCode, true);
  }
  impl.Press(code);
  impl.Fake(code, false);
  if (shiftCode != 0) impl.Fake(shiftCode, false);
  XFlush(impl.display.get());
  return !x11::IsLost(impl.display.get());
}

void X11InputSynthesizer::RestoreKeymap() {
  MutexLock lock(m_impl->mutex);
  m_impl->RestoreAll();
}

void X11InputSynthesizer::SetRestoreDelay(std::chrono::milliseconds delay) {
  MutexLock lock(m_impl->mutex);
  m_impl->restoreDelay = delay;
  m_impl->wake.notify_all();
}

bool X11InputSynthesizer::TakeOwnEvent(unsigned code, bool down) {
  MutexLock lock(m_impl->sentMutex);
  auto& sent = m_impl->sent;
  for (auto entry = sent.begin(); entry != sent.end(); ++entry) {
    if (std::get<0>(*entry) == code && std::get<1>(*entry) == down) {
      sent.erase(entry);
      return true;
    }
  }
  return false;
}

void X11InputSynthesizer::SetPressGuard(PressGuard guard) {
  MutexLock lock(m_impl->mutex);
  m_impl->pressGuard = std::move(guard);
}

}  // namespace os
