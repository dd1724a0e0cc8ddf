// What the message hub calls in subsystems that are not built yet: the
// function tip. It is declared as its subsystem will offer it.
#pragma once

#include <cstdint>
#include <string>

#include "os/window_handle.h"

// The small picture tip near the screen corner that names a switched mode or
// tool; it closes itself after 1000 ms.
class IFunctionTip {
 public:
  virtual ~IFunctionTip() = default;
  // kind 0 to 9; the callers here pass an empty text.
  virtual void Popup(int kind, const std::string& utf8Text) = 0;
};

class CFunctionTip : public IFunctionTip {
 public:
  void Popup(int kind, const std::string& utf8Text) override;
};

// The one function-tip window, created on first use and shown; null when it
// cannot be created.
IFunctionTip* ShowFunctionTip(os::WindowHandle parent);

// Where ShowFunctionTip finds the tip: the tip window by default; tests
// install a recording twin.
class IFunctionTips {
 public:
  virtual ~IFunctionTips() = default;
  virtual IFunctionTip* ShowFunctionTip(os::WindowHandle parent) = 0;
};

IFunctionTips& GetFunctionTips();
IFunctionTips* InstallFunctionTips(IFunctionTips* tips);
