// Hot keys on an X11 desktop: each registered chord is grabbed on the root
// window (also with Num Lock and Caps Lock on, which X counts as modifiers),
// and a thread of its own posts WM_HOTKEY when the chord is pressed. A grab
// another client holds is refused, so RegisterHotKey fails as it does when
// another program registered the chord.
#pragma once

#include <functional>
#include <memory>

#include "os/hot_key_grabs.h"

namespace os {

class X11HotKeys final : public IHotKeyGrabs {
 public:
  // Null when no server answers at displayName (null: $DISPLAY).
  static std::unique_ptr<X11HotKeys> Connect(const char* displayName);
  ~X11HotKeys() override;
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  bool Grab(unsigned modifiers, unsigned vk) override;
  void Release(unsigned modifiers, unsigned vk) override;

  // Runs press with this program's grabs of keycode lifted, so the program's
  // own injected keys never fire its own hot keys (see X11InputSynthesizer).
  void WithoutGrabsOf(unsigned keycode, const std::function<void()>& press);

 private:
  struct Impl;
  explicit X11HotKeys(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace os
