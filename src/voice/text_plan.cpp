// The planners of text output and their executor.
#include "voice/text_plan.h"

#include <atomic>
#include <cstddef>
#include <string_view>
#include <utility>

#include "config/app_config.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_system.h"

namespace {

using os::Milliseconds;
using Kind = TextAction::Kind;

// The pauses pace the target application, which may be slow to take keys.
constexpr Milliseconds kChineseBackspacePause{5};
constexpr Milliseconds kOtherBackspacePause{3};
constexpr Milliseconds kQueuedBackspacePause{5};
constexpr Milliseconds kCtrlToVPause{5};
constexpr Milliseconds kAfterPastePause{20};
constexpr Milliseconds kPerCharacterPause{20};
constexpr Milliseconds kClipboardSettlePause{50};

constexpr wchar_t kIdeographicFullStop = L'\u3002';
constexpr wchar_t kFullwidthQuestionMark = L'\uFF1F';
constexpr wchar_t kFullwidthComma = L'\uFF0C';
// The marks that send a text to the clipboard instead of the character path.
constexpr const wchar_t* kSentenceMarks = L"\u3002\uFF01\uFF1F\uFF0C";
// The marks the streaming path tolerates as a text's first character.
constexpr const wchar_t* kQueuedStopMarks = L"\u3002\uFF01\uFF1F";

std::atomic<bool> g_textOutputStopped{false};

// Builds a plan in the order the actions happen.
class PlanBuilder {
 public:
  explicit PlanBuilder(os::WindowHandle focus) { plan_.focus = focus; }

  PlanBuilder& Backspaces(std::size_t count, Milliseconds pause) {
    for (std::size_t i = 0; i < count; ++i) Add({Kind::kBackspace, 0, {}, pause});
    return *this;
  }
  // Each character, with the tip step after it and an optional pause.
  PlanBuilder& Characters(const std::wstring& text, Milliseconds pauseAfterEach) {
    for (const wchar_t c : text) {
      Add({Kind::kCharacter, c, {}, {}});
      TipStep();
      if (pauseAfterEach.count() > 0) Pause(pauseAfterEach);
    }
    return *this;
  }
  PlanBuilder& FillClipboard(const std::wstring& text) { return Add({Kind::kFillClipboard, 0, text, {}}); }
  PlanBuilder& KeyboardPaste() {
    Add({Kind::kKeyboardPaste, 0, {}, {}});
    return Pause(kAfterPastePause);
  }
  PlanBuilder& TranslationKeyPaste() { return Add({Kind::kTranslationKeyPaste, 0, {}, {}}); }
  PlanBuilder& DevicePaste() { return Add({Kind::kDevicePaste, 0, {}, {}}); }
  PlanBuilder& Pause(Milliseconds pause) { return Add({Kind::kPause, 0, {}, pause}); }
  PlanBuilder& TipStep() { return Add({Kind::kTipStep, 0, {}, {}}); }
  PlanBuilder& Refuse() {
    plan_.result = false;
    return *this;
  }
  TextPlan Take() { return std::move(plan_); }

 private:
  PlanBuilder& Add(TextAction action) {
    plan_.actions.push_back(std::move(action));
    return *this;
  }
  TextPlan plan_;
};

bool IsLoneStopMark(const std::wstring& text) {
  return text.size() == 1 && (text[0] == kIdeographicFullStop || text[0] == kFullwidthQuestionMark);
}

// Vietnamese recognition leaves no blank after its sentence marks.
std::wstring WithVietnameseSpacing(const std::wstring& text) {
  std::wstring spaced;
  spaced.reserve(text.size());
  for (const wchar_t c : text) {
    spaced += c;
    if (c == L'.' || c == L'?' || c == L'!') spaced += L' ';
  }
  return spaced;
}

std::size_t SharedPrefixLength(const std::wstring& a, const std::wstring& b) {
  std::size_t shared = 0;
  while (shared < a.size() && shared < b.size() && a[shared] == b[shared]) ++shared;
  return shared;
}

// The paste chosen by whose receiver is plugged in, after the clipboard has
// settled.
void PasteByReceiver(PlanBuilder& plan, const TextOutputSettings& settings, Milliseconds afterDevicePaste) {
  plan.Pause(kClipboardSettlePause);
  if (settings.ownReceiver) {
    plan.KeyboardPaste();
    return;
  }
  plan.DevicePaste();
  if (afterDevicePaste.count() > 0) plan.Pause(afterDevicePaste);
}

// The paste after a session's end on the receivers whose mouse can type it;
// every other paste with a focused window is made with keys.
void PasteByResultStatus(PlanBuilder& plan, const TextOutputSettings& settings, int status) {
  if (status == 1 && settings.deviceFamily >= 6 && settings.deviceFamily <= 11) {
    plan.DevicePaste().Pause(kAfterPastePause);
  } else {
    plan.KeyboardPaste();
  }
}

// One character as the system's WM_CHAR carries it: UTF-16 units, so a
// character outside the basic plane goes as its surrogate pair.
bool PostCharacter(os::WindowHandle window, wchar_t character) {
  bool posted = true;
  for (const char16_t unit : os::ToUtf16(std::wstring_view(&character, 1))) {
    posted = os::TypeCharacter(window, unit) && posted;
  }
  return posted;
}

void PressBackspace(Milliseconds pause) {
  os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY);
  os::Sleep(pause);
  os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY | os::KEYEVENTF_KEYUP);
}

void PressKeyboardPaste() {
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::Sleep(kCtrlToVPause);
  os::KeybdEvent('V', 0, 0);
  os::KeybdEvent('V', 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
}

// The translation's paste: Ctrl is let go before V.
void PressTranslationKeyPaste() {
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent('V', 0, 0);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent('V', 0, os::KEYEVENTF_KEYUP);
}

}  // namespace

TextPlan PlanRecognizedText(const std::wstring& typed, const std::wstring& text, int status,
                            const TextOutputSettings& settings) {
  PlanBuilder plan(settings.focus);
  // Spaced before the difference, so the record and the field agree.
  const std::wstring target = settings.language == "VI_VN" ? WithVietnameseSpacing(text) : text;
  const std::size_t shared = SharedPrefixLength(typed, target);
  const std::wstring toType = target.substr(shared);
  plan.Backspaces(typed.size() - shared,
                  settings.language.rfind("ZH_", 0) == 0 ? kChineseBackspacePause : kOtherBackspacePause);

  if (settings.typeMode == "type1") {
    if (settings.focus == nullptr) {
      plan.FillClipboard(toType);
      PasteByReceiver(plan, settings, Milliseconds(0));
    } else if (settings.languageFamily == 2 && toType.find_first_of(kSentenceMarks) == std::wstring::npos) {
      return plan.Characters(toType, kPerCharacterPause).Take();
    } else if (settings.languageFamily == 2 && IsLoneStopMark(toType)) {
      return plan.Refuse().Take();
    } else {
      plan.FillClipboard(toType);
      PasteByResultStatus(plan, settings, status);
    }
  } else if (settings.typeMode == "type2") {
    plan.FillClipboard(toType);
    PasteByReceiver(plan, settings, kAfterPastePause);
    plan.Pause(kClipboardSettlePause);
  } else {
    return plan.Take();  // an unknown mode types nothing
  }
  return plan.TipStep().Take();
}

TextPlan PlanQueuedText(const std::wstring& text, int backspaces, const TextOutputSettings& settings) {
  const bool type1 = settings.typeMode == "type1";
  const os::WindowHandle focus = type1 ? settings.focus : nullptr;
  PlanBuilder plan(focus);
  if (backspaces > 0) plan.Backspaces(static_cast<std::size_t>(backspaces), kQueuedBackspacePause);
  if (!type1 && settings.typeMode != "type2") return plan.Take();
  if (focus != nullptr) {
    const bool plain = text.find_first_of(kQueuedStopMarks, 1) == std::wstring::npos &&
                       text.find(kFullwidthComma) == std::wstring::npos;
    if (plain) return plan.Characters(text, Milliseconds(0)).Take();
  } else if (IsLoneStopMark(text)) {
    return plan.Take();
  }
  plan.FillClipboard(text).DevicePaste();
  if (type1) plan.Pause(kAfterPastePause);
  return plan.TipStep().Take();
}

TextPlan PlanTranslation(const std::wstring& text, const TextOutputSettings& settings) {
  PlanBuilder plan(settings.focus);
  const bool mouseTypes = IsTeLinkFamily(settings.deviceFamily);
  if (settings.typeMode == "type1") {
    if (settings.focus != nullptr) return plan.Characters(text, kPerCharacterPause).Take();
    plan.FillClipboard(text);
    if (mouseTypes) {
      plan.DevicePaste();
    } else {
      plan.TranslationKeyPaste();
    }
    return plan.Take();
  }
  if (settings.typeMode == "type2") {
    plan.FillClipboard(text);
    if (mouseTypes) {
      plan.DevicePaste();
    } else {
      plan.Pause(kAfterPastePause).TranslationKeyPaste();
    }
    plan.TipStep();
  }
  return plan.Take();
}

TextOutcome ExecuteTextPlan(const TextPlan& plan, std::wstring record, const std::function<void()>& tipStep) {
  TextOutcome outcome;
  outcome.ok = plan.result;
  outcome.record = std::move(record);
  std::wstring clipboard;  // what the next paste puts into the field
  for (const TextAction& action : plan.actions) {
    if (TextOutputStopped()) {
      outcome.ok = false;
      outcome.stopped = true;
      break;
    }
    switch (action.kind) {
      case Kind::kBackspace:
        PressBackspace(action.pause);
        if (!outcome.record.empty()) outcome.record.pop_back();
        break;
      case Kind::kCharacter:
        if (PostCharacter(plan.focus, action.character)) outcome.record += action.character;
        break;
      case Kind::kFillClipboard:
        if (!os::SetClipboardText(action.text)) {
          outcome.ok = false;
          return outcome;
        }
        clipboard = action.text;
        break;
      case Kind::kKeyboardPaste:
        PressKeyboardPaste();
        outcome.record += clipboard;
        break;
      case Kind::kTranslationKeyPaste:
        PressTranslationKeyPaste();
        outcome.record += clipboard;
        break;
      case Kind::kDevicePaste:
        CAppConfig::Instance()->SendKeyChord(kPasteChord.modifier, kPasteChord.usage);
        outcome.record += clipboard;
        break;
      case Kind::kPause:
        os::Sleep(action.pause);
        break;
      case Kind::kTipStep:
        if (tipStep) tipStep();
        break;
    }
  }
  return outcome;
}

void StopTextOutput() { g_textOutputStopped = true; }

bool TextOutputStopped() { return g_textOutputStopped; }
