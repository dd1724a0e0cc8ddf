// Input synthesis on an X11 desktop: the injected keys, mouse events and
// typed characters reach the focused application through XTest.
//
// The program's own low-level hooks see each injected key and mouse event
// first, as the in-process stream shows them (marked injected; a hook that
// swallows one keeps it from the desktop); the characters of TypeCharacter
// pass no hook. A character the keymap lacks is typed by binding a keycode
// that has no keysym to it; the bindings go back once typing has been quiet
// for a moment, when RestoreKeymap is called and on destruction, so the
// keymap is left as it was found.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "os/input_synthesis.h"

namespace os {

class X11InputSynthesizer final : public IInputSynthesizer {
 public:
  // Runs press (a key press on the desktop) with the program's own passive
  // grabs of keycode lifted, so its own injection never fires its hot keys.
  using PressGuard = std::function<void(unsigned keycode, const std::function<void()>& press)>;

  // Null when no server answers at displayName (null: $DISPLAY) or it has no XTest.
  static std::unique_ptr<X11InputSynthesizer> Connect(const char* displayName);
  ~X11InputSynthesizer() override;
  X11InputSynthesizer(const X11InputSynthesizer&) = delete;
  X11InputSynthesizer& operator=(const X11InputSynthesizer&) = delete;

  void KeyEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) override;
  void MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) override;
  // Types into whatever has the desktop's keyboard focus (window only names
  // it); false for what is no character, or when no keycode was free.
  bool TypeCharacter(WindowHandle window, char16_t unit) override;

  // Puts back every keycode bound for a character now.
  void RestoreKeymap();
  // How long typing stays quiet before the bindings go back (250 ms unless set).
  void SetRestoreDelay(std::chrono::milliseconds delay);
  void SetPressGuard(PressGuard guard);

  // For the raw-input reader: true (once) when the key (keycode) or button
  // (0x100 + button number) event is one this synthesizer sent, so it is not
  // taken for the user's.
  bool TakeOwnEvent(unsigned code, bool down);

 private:
  struct Impl;
  explicit X11InputSynthesizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace os
