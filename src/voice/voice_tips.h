// The two tip windows that every voice path shows: the smart tip (the
// recognised text at the caret) and the voice tip (the listening status).
#pragma once

#include <cstdint>

#include "os/window_handle.h"

class CSmartTipsWnd {
 public:
  CSmartTipsWnd();
  virtual ~CSmartTipsWnd();
  CSmartTipsWnd(const CSmartTipsWnd&) = delete;
  CSmartTipsWnd& operator=(const CSmartTipsWnd&) = delete;

  // Creates the tip's window; the tip stays hidden until a voice path shows it.
  bool Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style, std::uint32_t exStyle);
  void Hide();
  // True while the tip's window exists.
  bool IsWindowAlive() const;
  // Hides the tip after ms milliseconds unless it is pinned.
  void StartHideTimer(int ms);
};

class CVoiceTipsWnd {
 public:
  CVoiceTipsWnd();
  virtual ~CVoiceTipsWnd();
  CVoiceTipsWnd(const CVoiceTipsWnd&) = delete;
  CVoiceTipsWnd& operator=(const CVoiceTipsWnd&) = delete;

  bool Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style, std::uint32_t exStyle);
  void Hide();
  bool IsWindowAlive() const;
  // Hides the tip after ms milliseconds unless hiding is suppressed.
  void StartHideTimer(int ms);
};
