// Text output: the main window types recognised and translated texts into
// whatever application has the keyboard focus, as characters, as a paste
// made with keys, or as a paste the mouse itself types.
//
// m_typedText is kept equal to what the field received in this session, so
// the next revision deletes exactly the characters that changed: whatever is
// not typed (a lone sentence mark, a failed clipboard, an unknown mode) is
// left out of it, and the Vietnamese spacing is in it.
#include <cstddef>
#include <string>

#include "app/input_hooks.h"
#include "app/main_wnd.h"
#include "app/tip_choice.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_system.h"

namespace {

using os::Milliseconds;

// The pauses pace the target application, which may be slow to take keys.
constexpr Milliseconds kChineseBackspacePause{5};
constexpr Milliseconds kOtherBackspacePause{3};
constexpr Milliseconds kQueuedBackspacePause{5};
constexpr Milliseconds kCtrlToVPause{5};
constexpr Milliseconds kAfterPastePause{20};
constexpr Milliseconds kPerCharacterPause{20};
constexpr Milliseconds kClipboardSettlePause{50};

constexpr int kTipElapseMs = 20;
constexpr int kTranslationTipHideMs = 200;

constexpr wchar_t kIdeographicFullStop = L'\u3002';
constexpr wchar_t kFullwidthQuestionMark = L'\uFF1F';
constexpr wchar_t kFullwidthComma = L'\uFF0C';
// The marks that send a text to the clipboard instead of the character path.
constexpr const wchar_t* kSentenceMarks = L"\u3002\uFF01\uFF1F\uFF0C";
// The marks the streaming path tolerates as a text's first character.
constexpr const wchar_t* kQueuedStopMarks = L"\u3002\uFF01\uFF1F";

CAppConfig& Config() { return *CAppConfig::Instance(); }

void PressBackspaces(std::size_t count, Milliseconds pause) {
  for (std::size_t i = 0; i < count; ++i) {
    os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY);
    os::Sleep(pause);
    os::KeybdEvent(os::VK_BACK, 0, os::KEYEVENTF_EXTENDEDKEY | os::KEYEVENTF_KEYUP);
  }
}

// The focus window of the foreground window's thread; null when there is none.
os::WindowHandle FocusedWindow() {
  const os::WindowHandle foreground = os::GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  os::GUIThreadInfo info;
  if (!os::GetGUIThreadInfo(os::GetWindowThread(foreground), info)) return nullptr;
  return info.hwndFocus;
}

// One character as the system's WM_CHAR carries it: UTF-16 units, so a
// character outside the basic plane goes as its surrogate pair.
bool PostCharacter(os::WindowHandle window, wchar_t character) {
  bool posted = true;
  for (const char16_t unit : os::ToUtf16(std::wstring_view(&character, 1))) {
    posted = os::PostMessageW(window, os::WM_CHAR, static_cast<os::Wparam>(unit), 0) && posted;
  }
  return posted;
}

void KeyboardPaste() {
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::Sleep(kCtrlToVPause);
  os::KeybdEvent('V', 0, 0);
  os::KeybdEvent('V', 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::Sleep(kAfterPastePause);
}

// The translation's paste: Ctrl is let go before V, with no pauses.
void TranslationKeyPaste() {
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent('V', 0, 0);
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent('V', 0, os::KEYEVENTF_KEYUP);
}

void DevicePaste() { Config().SendKeyChord(kPasteChord.modifier, kPasteChord.usage); }

// The maker's own receiver types no chords, so its pastes are made with keys.
bool IsOwnReceiver() {
  CAppConfig& config = Config();
  const std::wstring pid = config.GetPid();
  return config.GetVid() == L"10D6" && (pid == L"B00B" || pid == L"B010");
}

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

void RecognizedTextTipStep(CMainWnd& window) {
  if (SessionResultUsesSmartTip(CurrentTipContext())) {
    window.OnStatus(kTipProcessing, false, kTipElapseMs);
  } else {
    window.OnTipState(kTipProcessing, false, kTipElapseMs);
  }
}

void QueuedTextTipStep(CMainWnd& window) {
  const int mode = Config().m_voiceMode;
  if (mode == kVoiceModeTyping || mode == kVoiceModeAiChat) {
    window.OnTipState(kTipProcessing, false, kTipElapseMs);
  } else {
    window.OnStatus(kTipProcessing, false, kTipElapseMs);
  }
}

// The paste after a session's sentence-end text on the receivers whose mouse
// can type it; every other paste with a focused window is made with keys.
bool PasteByResultStatus(const std::wstring& text, int status) {
  if (!os::SetClipboardText(text)) return false;
  const int family = Config().m_deviceFamily;
  if (status == 1 && family >= 6 && family <= 11) {
    DevicePaste();
    os::Sleep(kAfterPastePause);
  } else {
    KeyboardPaste();
  }
  return true;
}

// The paste chosen by whose receiver is plugged in; the clipboard is filled
// by the caller.
void PasteByReceiver(Milliseconds afterDevicePaste) {
  os::Sleep(kClipboardSettlePause);
  if (IsOwnReceiver()) {
    KeyboardPaste();
    return;
  }
  DevicePaste();
  if (afterDevicePaste.count() > 0) os::Sleep(afterDevicePaste);
}

}  // namespace

bool CMainWnd::TypeRecognizedText(const std::wstring& text, int status) {
  CAppConfig& config = Config();
  const std::string language = config.GetLanguage();
  // Spaced before the difference, so the record and the field agree.
  const std::wstring target = language == "VI_VN" ? WithVietnameseSpacing(text) : text;
  const std::size_t shared = SharedPrefixLength(m_typedText, target);
  const std::size_t backspaces = m_typedText.size() - shared;
  const std::wstring toType = target.substr(shared);
  m_typedText.resize(shared);  // what the field holds once the Backspaces are in
  PressBackspaces(backspaces, language.rfind("ZH_", 0) == 0 ? kChineseBackspacePause : kOtherBackspacePause);

  const std::string mode = config.GetTypeMode();
  if (mode == "type1") {
    const os::WindowHandle focus = FocusedWindow();
    if (focus == nullptr) {
      if (!os::SetClipboardText(toType)) return false;
      PasteByReceiver(Milliseconds(0));
    } else if (config.GetLanguageFamily() == 2 &&
               toType.find_first_of(kSentenceMarks) == std::wstring::npos) {
      for (const wchar_t c : toType) {
        if (PostCharacter(focus, c)) m_typedText += c;
        RecognizedTextTipStep(*this);
        os::Sleep(kPerCharacterPause);
      }
      return true;
    } else if (config.GetLanguageFamily() == 2 && IsLoneStopMark(toType)) {
      return false;
    } else if (!PasteByResultStatus(toType, status)) {
      return false;
    }
  } else if (mode == "type2") {
    if (!os::SetClipboardText(toType)) return false;
    PasteByReceiver(kAfterPastePause);
    os::Sleep(kClipboardSettlePause);
  } else {
    return true;  // an unknown mode types nothing
  }
  m_typedText += toType;
  RecognizedTextTipStep(*this);
  return true;
}

void CMainWnd::TypeQueuedText(const std::wstring& text, bool /*isLast*/, int backspaces) {
  if (backspaces > 0) PressBackspaces(static_cast<std::size_t>(backspaces), kQueuedBackspacePause);
  const std::string mode = Config().GetTypeMode();
  if (mode != "type1" && mode != "type2") return;
  const os::WindowHandle focus = mode == "type1" ? FocusedWindow() : nullptr;
  if (focus != nullptr) {
    const bool plain = text.find_first_of(kQueuedStopMarks, 1) == std::wstring::npos &&
                       text.find(kFullwidthComma) == std::wstring::npos;
    if (plain) {
      for (const wchar_t c : text) {
        PostCharacter(focus, c);
        QueuedTextTipStep(*this);
      }
      return;
    }
  } else if (IsLoneStopMark(text)) {
    return;
  }
  if (!os::SetClipboardText(text)) return;
  DevicePaste();
  if (mode == "type1") os::Sleep(kAfterPastePause);
  QueuedTextTipStep(*this);
}

bool CMainWnd::TypeTranslationResult(const std::string& utf8Text) {
  const std::wstring text = Utf8StringToWide(utf8Text);
  CAppConfig& config = Config();
  const std::string mode = config.GetTypeMode();
  const bool mouseTypes = IsTeLinkFamily(config.m_deviceFamily);
  if (mode == "type1") {
    const os::WindowHandle focus = FocusedWindow();
    if (focus != nullptr) {
      for (const wchar_t c : text) {
        PostCharacter(focus, c);
        OnStatus(kTipProcessing, true, kTranslationTipHideMs);
        os::Sleep(kPerCharacterPause);
      }
      return true;
    }
    if (!os::SetClipboardText(text)) return false;
    if (mouseTypes) {
      DevicePaste();
    } else {
      TranslationKeyPaste();
    }
    return true;
  }
  if (mode == "type2") {
    if (!os::SetClipboardText(text)) return false;
    if (mouseTypes) {
      DevicePaste();
    } else {
      os::Sleep(kAfterPastePause);
      TranslationKeyPaste();
    }
    OnStatus(kTipProcessing, true, kTranslationTipHideMs);
  }
  return true;
}
