// The two tips as the rest of the program reaches them: what each tip does
// (ISmartTip, IVoiceTip; CSmartTipsWnd and CVoiceTipsWnd in voice_tips.h are
// the windows), the process-wide owners behind GetSmartTipWnd /
// GetVoiceTipWnd, and the window manager's pen at the caret that the tips
// ask for.
#pragma once

#include <string>

#include "os/input.h"
#include "os/window_handle.h"

class ISmartTip {
 public:
  virtual ~ISmartTip() = default;
  // The session's look, at voice key down: 1 typing, 2 voice command, 3 translation.
  virtual void SetMode(int kind) = 0;
  // The tip text of that code, as a status.
  virtual void ShowStatus(int tipCode) = 0;
  // A recognised text; the narrow form is system-code-page text when
  // systemCodePage is set, else UTF-8.
  virtual void ShowTextAtCaret(const std::wstring& text) = 0;
  virtual void ShowAtCaret(const std::string& text, bool systemCodePage) = 0;
  // One result of a translation session.
  virtual void ShowVoiceResult(const os::GUIThreadInfo* info, const std::string& utf8Text, int status) = 0;
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  virtual void StartHideTimer(int elapseMs) = 0;
  // Cancels a pending hide.
  virtual void KillTip() = 0;
  virtual void StartIconAnimation() = 0;
  virtual void StopIconAnimation() = 0;
};

class IVoiceTip {
 public:
  virtual ~IVoiceTip() = default;
  virtual void SetIconAnimation(int kind) = 0;
  // Shows the tip at the screen corner for that code (no text).
  virtual void ShowStatusAtCaret(int tipCode) = 0;
  virtual void PlayIconLoop() = 0;
  virtual void ResetIcon() = 0;
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  virtual void StartHideTimer(int elapseMs) = 0;
  virtual void StopHideTimer() = 0;
  virtual void ShowTextAtCaret(const std::wstring& text) = 0;
  virtual void ShowAtCaret(const std::string& text, bool systemCodePage) = 0;
};

// The owners of the process-wide tips: by default the tip windows, created
// hidden on first use (parent is used only then) and rebuilt when their
// window has gone.
class ITipWindows {
 public:
  virtual ~ITipWindows() = default;
  virtual ISmartTip* SmartTip(os::WindowHandle parent) = 0;
  virtual IVoiceTip* VoiceTip(os::WindowHandle parent) = 0;
};

ITipWindows& GetTipWindows();
ITipWindows* InstallTipWindows(ITipWindows* tips);

// The tips in force.
ISmartTip* GetSmartTipWnd(os::WindowHandle parent);
IVoiceTip* GetVoiceTipWnd(os::WindowHandle parent);

// The pen animation at the caret, which the window manager above the voice
// subsystem draws; start-up installs it. Until then nothing is drawn.
class ICaretPen {
 public:
  virtual ~ICaretPen() = default;
  virtual void ShowPenAtCaret() = 0;
  virtual void StopPenAnimation() = 0;
};

ICaretPen& GetCaretPen();
ICaretPen* InstallCaretPen(ICaretPen* pen);
