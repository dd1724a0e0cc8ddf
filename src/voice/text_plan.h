// Text output split into what and how. The planners turn the text already
// typed in the session and the new text into a list of actions (Backspaces,
// characters, a clipboard fill and a paste of a kind, pauses, the tip step)
// without touching anything; the executor carries a plan out through the
// input, clipboard and window services on the calling thread (the UI
// thread) and reports what actually reached the field, so the caller's
// record follows the field even when a clipboard fails or typing is stopped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/clock.h"
#include "os/window_handle.h"

// One step of a plan.
struct TextAction {
  enum class Kind {
    kBackspace,           // one press; pause between key down and key up
    kCharacter,           // one character posted to the focused window
    kFillClipboard,       // the clipboard gets text; a failure ends the plan
    kKeyboardPaste,       // Ctrl down, 5 ms, V down, V up, Ctrl up
    kTranslationKeyPaste, // Ctrl down, V down, Ctrl up, V up, no pauses
    kDevicePaste,         // the mouse types Ctrl+V
    kPause,
    kTipStep,             // the caller's tip at the new caret position
  };
  Kind kind = Kind::kPause;
  wchar_t character = 0;       // kCharacter
  std::wstring text;           // kFillClipboard
  os::Milliseconds pause{0};   // kBackspace, kPause

  bool operator==(const TextAction&) const = default;
};

struct TextPlan {
  os::WindowHandle focus = nullptr;  // where characters go
  std::vector<TextAction> actions;
  bool result = true;  // false: the text was refused (a lone sentence mark)
};

// What a planner needs to know of the settings and the desktop, read once
// by the caller.
struct TextOutputSettings {
  std::string typeMode;       // "type1" or "type2"; anything else types nothing
  std::string language;       // the recognition language
  int languageFamily = 2;     // 2 for the "ZH_" and "EN_" languages, else 1
  int deviceFamily = 0;
  bool ownReceiver = false;   // the maker's own receiver: pastes are made with keys
  os::WindowHandle focus = nullptr;  // the focused window; null when there is none
};

// The change from typed (what the field holds of this session) to text (the
// session's whole latest text) with the paths of the recognised texts.
TextPlan PlanRecognizedText(const std::wstring& typed, const std::wstring& text, int status,
                            const TextOutputSettings& settings);
// A streaming tail: backspaces characters deleted first, then text.
TextPlan PlanQueuedText(const std::wstring& text, int backspaces, const TextOutputSettings& settings);
// A whole translated text.
TextPlan PlanTranslation(const std::wstring& text, const TextOutputSettings& settings);

struct TextOutcome {
  bool ok = true;       // the plan's result, false after a clipboard failure or a stop
  std::wstring record;  // the record given, as the field now holds it
  bool stopped = false;
};

// Carries the plan out; record is what the field holds of the session
// before it (each Backspace takes one character off, each posted character
// and each paste adds what it typed). Stops between actions once
// StopTextOutput was called.
TextOutcome ExecuteTextPlan(const TextPlan& plan, std::wstring record, const std::function<void()>& tipStep);

// The program is ending: typing in progress stops before its next action,
// and later plans type nothing. Callable from any thread; never undone.
void StopTextOutput();
bool TextOutputStopped();
