#include "os/x11_hot_keys.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/thread_annotations.h"
#include "os/x11_keys.h"
// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include "os/x11_connection.h"
#include <X11/XKBlib.h>

namespace os {
namespace {

// Num Lock (Mod2 on every common keymap) and Caps Lock.
constexpr unsigned kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kChordMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned XModifiersOf(unsigned modifiers) {
  unsigned mask = 0;
  if ((modifiers & MOD_SHIFT) != 0) mask |= ShiftMask;
  if ((modifiers & MOD_CONTROL) != 0) mask |= ControlMask;
  if ((modifiers & MOD_ALT) != 0) mask |= Mod1Mask;
  if ((modifiers & MOD_WIN) != 0) mask |= Mod4Mask;
  return mask;
}

struct Grabbed {
  unsigned modifiers;
  unsigned vk;
  KeyCode code;
};

}  // namespace

struct X11HotKeys::Impl {
  x11::DisplayPtr display;
  Window root = None;
  Mutex mutex;  // guards the grabs and requests on the connection from the program's threads
  std::vector<Grabbed> grabs GUARDED_BY(mutex);
  std::set<KeyCode> down;  // the hot-key thread's own: keys pressed and not released, for repeats
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread thread;

  void Wake() { (void)!::write(wake[1], "w", 1); }

  void GrabAll(KeyCode code, unsigned mask) REQUIRES(mutex) {
    for (const unsigned locks : kLockCombinations)
      XGrabKey(display.get(), code, mask | locks, root, False, GrabModeAsync, GrabModeAsync);
  }

  void UngrabAll(KeyCode code, unsigned mask) REQUIRES(mutex) {
    for (const unsigned locks : kLockCombinations) XUngrabKey(display.get(), code, mask | locks, root);
  }

  void OnKey(const XKeyEvent& key) {
    unsigned modifiers = 0, vk = 0;
    {
      MutexLock lock(mutex);
      for (const Grabbed& grab : grabs) {
        if (grab.code == key.keycode && XModifiersOf(grab.modifiers) == (key.state & kChordMask)) {
          modifiers = grab.modifiers;
          vk = grab.vk;
        }
      }
    }
    const bool repeat = !down.insert(static_cast<KeyCode>(key.keycode)).second;
    if (vk != 0) DeliverHotKey(modifiers, vk, repeat);
  }

  void Run() {
    Display* connection = display.get();
    while (!stopping && !x11::IsLost(connection)) {
      while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == KeyPress) OnKey(event.xkey);
        if (event.type == KeyRelease) down.erase(static_cast<KeyCode>(event.xkey.keycode));
      }
      pollfd descriptors[2] = {{ConnectionNumber(connection), POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (poll(descriptors, 2, 1000) > 0 && (descriptors[1].revents & POLLIN) != 0) {
        char drained[16];
        (void)!::read(wake[0], drained, sizeof drained);
      }
    }
  }
};

X11HotKeys::X11HotKeys(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
}

std::unique_ptr<X11HotKeys> X11HotKeys::Connect(const char* displayName) {
  auto impl = std::make_unique<Impl>();
  impl->display = x11::OpenDisplay(displayName);
  if (!impl->display || pipe(impl->wake) != 0) return nullptr;
  impl->root = DefaultRootWindow(impl->display.get());
  // Held keys repeat as presses alone, so a repeat is told from a new press.
  XkbSetDetectableAutoRepeat(impl->display.get(), True, nullptr);
  return std::unique_ptr<X11HotKeys>(new X11HotKeys(std::move(impl)));
}

X11HotKeys::~X11HotKeys() {
  m_impl->stopping = true;
  m_impl->Wake();
  m_impl->thread.join();
  close(m_impl->wake[0]);
  close(m_impl->wake[1]);
}

bool X11HotKeys::Grab(unsigned modifiers, unsigned vk) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  Display* display = impl.display.get();
  const unsigned long sym = x11::KeysymOfVirtualKey(vk);
  const KeyCode code = sym != 0 && !x11::IsLost(display) ? XKeysymToKeycode(display, sym) : 0;
  if (code == 0) return false;  // a key this keyboard does not have cannot be pressed
  const unsigned mask = XModifiersOf(modifiers);
  const int error = x11::CheckedRequest(display, [&]() NO_THREAD_SAFETY_ANALYSIS { impl.GrabAll(code, mask); });
  impl.Wake();  // the sync may have read events in for the hot-key thread
  if (error != Success) {
    // Another client holds one of the combinations: none of them is kept.
    impl.UngrabAll(code, mask);
    XSync(display, False);
    return false;
  }
  impl.grabs.push_back(Grabbed{modifiers, vk, code});
  return true;
}

void X11HotKeys::Release(unsigned modifiers, unsigned vk) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  for (auto grab = impl.grabs.begin(); grab != impl.grabs.end(); ++grab) {
    if (grab->modifiers != modifiers || grab->vk != vk) continue;
    if (!x11::IsLost(impl.display.get())) {
      impl.UngrabAll(grab->code, XModifiersOf(modifiers));
      XSync(impl.display.get(), False);
    }
    impl.grabs.erase(grab);
    impl.Wake();
    return;
  }
}

void X11HotKeys::WithoutGrabsOf(unsigned keycode, const std::function<void()>& press) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  std::vector<unsigned> masks;
  for (const Grabbed& grab : impl.grabs) {
    if (grab.code == keycode) masks.push_back(XModifiersOf(grab.modifiers));
  }
  if (masks.empty() || x11::IsLost(impl.display.get())) {
    press();
    return;
  }
  // Requests of two connections: each sync orders this one's before the other's.
  for (const unsigned mask : masks) impl.UngrabAll(static_cast<KeyCode>(keycode), mask);
  XSync(impl.display.get(), False);
  press();
  for (const unsigned mask : masks) impl.GrabAll(static_cast<KeyCode>(keycode), mask);
  XSync(impl.display.get(), False);
  impl.Wake();
}

}  // namespace os
