// Text output: the main window types recognised and translated texts into
// whatever application has the keyboard focus, as characters, as a paste
// made with keys, or as a paste the mouse itself types. What to type is
// planned by voice/text_plan.h from the settings read here; the executor
// types it on this (the UI) thread.
//
// m_typedText is kept equal to what the field received in this session, so
// the next revision deletes exactly the characters that changed: whatever is
// not typed (a lone sentence mark, a failed clipboard, an unknown mode, a
// stop at shut-down) is left out of it, and the Vietnamese spacing is in it.
#include <string>

#include "app/input_hooks.h"
#include "app/main_wnd.h"
#include "app/tip_choice.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/input.h"
#include "os/window_system.h"
#include "voice/text_plan.h"

namespace {

constexpr int kTipElapseMs = 20;
constexpr int kTranslationTipHideMs = 200;

CAppConfig& Config() { return *CAppConfig::Instance(); }

// The focus window of the foreground window's thread; null when there is none.
os::WindowHandle FocusedWindow() {
  const os::WindowHandle foreground = os::GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  os::GUIThreadInfo info;
  if (!os::GetGUIThreadInfo(os::GetWindowThread(foreground), info)) return nullptr;
  return info.hwndFocus;
}

// The maker's own receiver types no chords, so its pastes are made with keys.
bool IsOwnReceiver() {
  CAppConfig& config = Config();
  const std::wstring pid = config.GetPid();
  return config.GetVid() == L"10D6" && (pid == L"B00B" || pid == L"B010");
}

TextOutputSettings CurrentSettings() {
  CAppConfig& config = Config();
  TextOutputSettings settings;
  settings.typeMode = config.GetTypeMode();
  settings.language = config.GetLanguage();
  settings.languageFamily = config.GetLanguageFamily();
  settings.deviceFamily = config.m_deviceFamily;
  settings.ownReceiver = IsOwnReceiver();
  settings.focus = FocusedWindow();
  return settings;
}

}  // namespace

bool CMainWnd::TypeRecognizedText(const std::wstring& text, int status) {
  const TextPlan plan = PlanRecognizedText(m_typedText, text, status, CurrentSettings());
  const bool smartTip = SessionResultUsesSmartTip(CurrentTipContext());
  TextOutcome outcome = ExecuteTextPlan(plan, m_typedText, [this, smartTip] {
    if (smartTip) {
      OnStatus(kTipProcessing, false, kTipElapseMs);
    } else {
      OnTipState(kTipProcessing, false, kTipElapseMs);
    }
  });
  m_typedText = std::move(outcome.record);
  return outcome.ok;
}

void CMainWnd::TypeQueuedText(const std::wstring& text, bool /*isLast*/, int backspaces) {
  const TextPlan plan = PlanQueuedText(text, backspaces, CurrentSettings());
  const int mode = Config().m_voiceMode;
  ExecuteTextPlan(plan, std::wstring(), [this, mode] {
    if (mode == kVoiceModeTyping || mode == kVoiceModeAiChat) {
      OnTipState(kTipProcessing, false, kTipElapseMs);
    } else {
      OnStatus(kTipProcessing, false, kTipElapseMs);
    }
  });
}

bool CMainWnd::TypeTranslationResult(const std::string& utf8Text) {
  const TextPlan plan = PlanTranslation(Utf8StringToWide(utf8Text), CurrentSettings());
  return ExecuteTextPlan(plan, std::wstring(), [this] { OnStatus(kTipProcessing, true, kTranslationTipHideMs); }).ok;
}
