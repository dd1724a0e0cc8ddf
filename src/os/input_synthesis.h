// Input synthesis: the key and mouse events and the characters the program
// sends to the foreground application (KeybdEvent, MouseEvent, SendInput and
// TypeCharacter of os/input.h forward here).
//
// The in-process twin is the default: it feeds the window system's input
// stream (hooks, hot keys, then the foreground application's focus window).
// A real desktop backend (XTest on X11, a virtual keyboard on Wayland)
// installs itself in its place; the feature code does not change.
#pragma once

#include <cstdint>

#include "os/seam.h"
#include "os/window_system.h"

namespace os {

class IInputSynthesizer {
 public:
  virtual ~IInputSynthesizer() = default;
  // An injected key press or release (KEYEVENTF_* flags); scan 0 takes the
  // key's own.
  virtual void KeyEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) = 0;
  // An injected mouse event at a screen point (see os/input.h).
  virtual void MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) = 0;
  // One UTF-16 unit of text typed into window, as WM_CHAR carries it; false
  // when it could not be sent.
  virtual bool TypeCharacter(WindowHandle window, char16_t unit) = 0;
};

class InProcessInputSynthesizer final : public IInputSynthesizer {
 public:
  void KeyEvent(unsigned vk, unsigned scan, std::uint32_t flags, std::uintptr_t extraInfo) override;
  void MouseEvent(unsigned message, Point screenPoint, int wheelDelta, std::uintptr_t extraInfo) override;
  bool TypeCharacter(WindowHandle window, char16_t unit) override;
};

IInputSynthesizer& GetInputSynthesizer();
// Returns the synthesizer it replaces (nullptr: the in-process twin);
// nullptr puts the twin back.
IInputSynthesizer* InstallInputSynthesizer(IInputSynthesizer* synthesizer);

}  // namespace os
