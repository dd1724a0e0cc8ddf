#include "voice/voice_tips.h"

#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "uilib/container_ui.h"
#include "voice/ani_image_ui.h"

namespace {

// Window timers of the tips (the icon's frame timers are the control's own).
constexpr std::uintptr_t kSmartHideTimerId = 100;
constexpr std::uintptr_t kVoiceHideTimerId = 111;
constexpr std::uintptr_t kPasteTimerId = 2;
constexpr unsigned kPasteDelayMs = 500;
constexpr int kSpaceHideMs = 500;

// Sizes at 96 DPI.
constexpr int kTipWidth = 338;
constexpr int kTipHeight = 260;
constexpr int kTranslationTipHeight = 500;

constexpr int kRecognisedTextKind = 100;  // the kind of a recognised text (not a tip code)

// Bottom-right corner of the primary screen, topmost, without activation;
// the size is scaled by the window's DPI.
void PlaceAtCorner(HWND window, CPaintManagerUI& pm, int height) {
  const int width = pm.GetDPIObj()->Scale(kTipWidth);
  const int scaledHeight = pm.GetDPIObj()->Scale(height);
  os::SetWindowPos(window, os::HWND_TOPMOST, os::GetScreenWidth() - width, os::GetScreenHeight() - scaledHeight,
                   width, scaledHeight, os::SWP_NOACTIVATE);
}

void ShowWithoutActivation(HWND window) { os::ShowWindow(window, os::SW_SHOWNOACTIVATE); }

// A hide timer fired: the pen animation stops with the tip.
void HideOnTimer(CWindowWnd& tip, std::uintptr_t timerId) {
  GetCaretPen().StopPenAnimation();
  os::KillTimer(tip.GetHWND(), timerId);
  tip.ShowWindow(false, false);
}

os::GUIThreadInfo ForegroundThreadInfo() {
  os::GUIThreadInfo info;
  os::GetGUIThreadInfo(std::thread::id(), info);
  return info;
}

CAniImageUI* FindAniImage(CPaintManagerUI& pm, const wchar_t* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CAniImageUI*>(control->GetInterface(L"AniImage")) : nullptr;
}

CContainerUI* FindContainer(CPaintManagerUI& pm, const wchar_t* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
}

// The tip text of a code as a language text reference ("%[id]"), which the
// control resolves through the UI language; empty for a code without a text.
std::wstring TipTextReference(int tipCode) {
  const std::map<int, std::wstring> texts = CAppConfig::Instance()->GetTipTextTable();
  const auto found = texts.find(tipCode);
  return found != texts.end() ? L"%[" + found->second + L"]" : std::wstring();
}

std::wstring NarrowToWide(const std::string& text, bool systemCodePage) {
  return systemCodePage ? AnsiToWide(text) : Utf8StringToWide(text);
}

void SetText(CControlUI* control, const std::wstring& text) {
  if (control != nullptr) control->SetText(text.c_str());
}

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

}  // namespace

// ---- what both tips share ----------------------------------------------------------

CVoiceTipWnd::CVoiceTipWnd() { m_engine.SetCallback(this); }

CVoiceTipWnd::~CVoiceTipWnd() {
  m_engine.Stop();
  DestroyTipWindow();
}

void CVoiceTipWnd::DestroyTipWindow() {
  const os::WindowHandle window = m_window.load();
  if (os::IsWindow(window)) os::DestroyWindow(window);
}

bool CVoiceTipWnd::Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style,
                          std::uint32_t exStyle) {
  return CWindowWnd::Create(parent, name, style, exStyle) != nullptr;
}

void CVoiceTipWnd::Hide() {
  RunOnTipThread([this] { ShowWindow(false, false); });
}

bool CVoiceTipWnd::IsWindowAlive() const { return os::IsWindow(m_window.load()); }

void CVoiceTipWnd::RunOnTipThread(std::function<void()> call) {
  const os::WindowHandle window = m_window.load();
  if (window == nullptr) return;
  if (os::GetWindowThread(window) == std::this_thread::get_id()) {
    call();
    return;
  }
  // A call lost with its window is freed by the drop notice.
  auto* posted = new std::function<void()>(std::move(call));
  const auto wParam = reinterpret_cast<os::Wparam>(posted);
  if (!os::PostMessageW(window, UM_TIP_RUN_CALL, wParam, 0, [posted] { delete posted; })) delete posted;
}

bool CVoiceTipWnd::RunPostedCall(UINT uMsg, WPARAM wParam) {
  if (uMsg != UM_TIP_RUN_CALL) return false;
  const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(wParam));
  if (call != nullptr && *call) (*call)();
  return true;
}

// Runs on the translation engine's worker thread: the text travels by a send,
// so the tip's state is only touched on its own thread.
bool CVoiceTipWnd::OnTranslateResult(std::string utf8Text) {
  os::SendMessageW(m_window.load(), UM_TRANSLATION_RESULT, reinterpret_cast<os::Wparam>(&utf8Text), 0);
  return true;
}

CControlUI* CVoiceTipWnd::CreateControl(const wchar_t* pstrClass) {
  if (pstrClass != nullptr && std::wcscmp(pstrClass, L"AniImage") == 0) return new CAniImageUI;
  return nullptr;
}

void CVoiceTipWnd::InitWindow() { m_window = m_hWnd; }

void CVoiceTipWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  m_engine.Stop();
}

// ---- the smart tip ---------------------------------------------------------------

// Everything below runs on the tip's own thread.
struct CSmartTipsWnd::State {
  explicit State(CSmartTipsWnd& tip) : owner(tip) {}

  void FindControls();
  void SetMode(int kind);
  void ShowStatus(int tipCode);
  void ShowText(const std::wstring& text);
  void ShowCore(const std::wstring& text, int newKind, bool isStatus, const os::GUIThreadInfo& info);
  void ShowVoiceResult(const os::GUIThreadInfo& info, const std::string& utf8Text, int status);
  void StartHideTimer(int elapseMs);
  void ShowTranslationArea(bool shown);
  void OnShown();
  void OnHideTimer();
  void OnKeyDown(os::Wparam key);
  void OnTipTimeout();
  void OnTranslationResult(const std::string& utf8Result);
  void PasteTranslation(const std::wstring& translation);

  // What a result holds after the completed sentences. After a sentence end
  // the session passes either the text of the sentence in progress (a
  // partial result) or its whole text so far, which starts with the
  // completed sentences (the session end); appending the whole text would
  // show and translate those sentences twice.
  std::string TextAfterCompleted(const std::string& utf8Text) const {
    return utf8Text.starts_with(sourceText) ? utf8Text.substr(sourceText.size()) : utf8Text;
  }

  CSmartTipsWnd& owner;
  std::wstring shownText;
  std::string sourceText;  // UTF-8: the sentences completed in this session
  int lastStatus = 0;
  int kind = 0;
  bool sentenceCompleted = false;
  std::optional<std::wstring> pendingPaste;
  bool hiddenByTimer = false;

  CAniImageUI* icon = nullptr;
  CContainerUI* input = nullptr;
  CControlUI* voiceText = nullptr;
  CControlUI* voiceTip = nullptr;
  CControlUI* transText = nullptr;
  CControlUI* voiceTrans = nullptr;
};

void CSmartTipsWnd::State::FindControls() {
  CPaintManagerUI& pm = owner.GetPaintManager();
  icon = FindAniImage(pm, L"voice_icon");
  input = FindContainer(pm, L"voice_input");
  voiceText = pm.FindControl(L"voice_text");
  voiceTip = pm.FindControl(L"voice_tip");
  transText = pm.FindControl(L"trans_text");
  voiceTrans = pm.FindControl(L"voice_trans");
}

void CSmartTipsWnd::State::SetMode(int newKind) {
  if (icon != nullptr) icon->SetAnimation(newKind);
  if (newKind == 1 || newKind == 2) {
    ShowTranslationArea(false);
    if (icon != nullptr) icon->SetBkImage(newKind == 1 ? L"file='smart/voice.png'" : L"file='smart/search.png'");
  } else if (newKind == 3) {
    if (icon != nullptr) icon->SetBkImage(L"file='smart/trans.png'");
  }
}

// The text area grows over the translation area while that is hidden.
void CSmartTipsWnd::State::ShowTranslationArea(bool shown) {
  SetVisible(voiceTrans, shown);
  if (input != nullptr) input->SetInset(CDuiRect(20, 0, 20, shown ? 0 : 54));
}

void CSmartTipsWnd::State::ShowStatus(int tipCode) {
  // There is nothing to repaint before the show here: the stand-in draws nothing.
  ShowCore(TipTextReference(tipCode), tipCode, true, ForegroundThreadInfo());
}

void CSmartTipsWnd::State::ShowText(const std::wstring& text) {
  ShowCore(text, kRecognisedTextKind, false, ForegroundThreadInfo());
}

void CSmartTipsWnd::State::ShowCore(const std::wstring& text, int newKind, bool isStatus,
                                    const os::GUIThreadInfo& info) {
  hiddenByTimer = false;
  if (newKind == kTipStart) {
    SetText(voiceText, L"");
    SetText(transText, L"Translating...");
    // A session starts afresh: nothing of the last one (which may have
    // ended without its final result) is shown or translated again.
    shownText.clear();
    sourceText.clear();
    sentenceCompleted = false;
  }
  kind = newKind;
  const HWND hwnd = owner.GetHWND();
  const int mode = CAppConfig::Instance()->m_voiceMode.load();
  if (mode == kVoiceModeTyping && info.hwndCaret != nullptr) GetCaretPen().ShowPenAtCaret();
  if (mode == kVoiceModeTranslation) ShowTranslationArea(false);
  PlaceAtCorner(hwnd, owner.GetPaintManager(), kTipHeight);
  if (text.empty()) return;
  ShowWithoutActivation(hwnd);
  SetVisible(voiceTip, isStatus);
  SetVisible(voiceText, !isStatus);
  SetText(isStatus ? voiceTip : voiceText, text);
}

void CSmartTipsWnd::State::ShowVoiceResult(const os::GUIThreadInfo& info, const std::string& utf8Text,
                                           int status) {
  if (status == 1) os::Sleep(std::chrono::milliseconds(50));
  const std::wstring text = Utf8StringToWide(utf8Text);
  SetVisible(voiceTip, false);
  SetVisible(voiceText, true);
  os::Sleep(std::chrono::milliseconds(20));
  const bool changed = text != shownText;
  if (changed) {
    if (status == 2) {  // a sentence ended
      sentenceCompleted = true;
      shownText += text;
      sourceText += utf8Text;
      ShowCore(shownText, kRecognisedTextKind, false, info);
    } else if (sentenceCompleted) {
      SetText(voiceText, shownText + Utf8StringToWide(TextAfterCompleted(utf8Text)));
    } else {
      SetText(voiceText, text);
    }
  }
  if (status == 1 && (changed || sentenceCompleted)) {  // the session ended: translate
    PlaceAtCorner(owner.GetHWND(), owner.GetPaintManager(), kTranslationTipHeight);
    ShowTranslationArea(true);
    pendingPaste.reset();
    owner.Engine().TranslateOwnServerGetAsync(sentenceCompleted ? sourceText + TextAfterCompleted(utf8Text)
                                                                : utf8Text);
    sourceText.clear();
    sentenceCompleted = false;
  }
  lastStatus = status;
}

void CSmartTipsWnd::State::StartHideTimer(int elapseMs) {
  if (hiddenByTimer) return;
  os::SetTimer(owner.GetHWND(), kSmartHideTimerId, static_cast<unsigned>(elapseMs < 0 ? 0 : elapseMs));
}

void CSmartTipsWnd::State::OnShown() {
  if (kind == 1 || kind == 2) {
    kind = 0;
    if (icon != nullptr) icon->PlayIntro();
  } else if (kind == 3) {
    if (icon != nullptr) icon->PlayIntro();
  }
}

void CSmartTipsWnd::State::OnHideTimer() {
  shownText.clear();
  HideOnTimer(owner, kSmartHideTimerId);
  hiddenByTimer = true;
}

void CSmartTipsWnd::State::OnKeyDown(os::Wparam key) {
  if (key == os::VK_ESCAPE) {
    owner.ShowWindow(false, false);
  } else if (key == os::VK_SPACE || key == os::VK_PAUSE) {
    StartHideTimer(kSpaceHideMs);
  }
}

void CSmartTipsWnd::State::OnTipTimeout() {
  os::SendMessageW(owner.GetHWND(), os::WM_KILLFOCUS, 0, 0);
  if (!pendingPaste) return;
  const std::wstring translation = std::move(*pendingPaste);
  pendingPaste.reset();
  PasteTranslation(translation);
}

// Into the foreground application: the clipboard, then the mouse types the
// paste chord. A clipboard that cannot be had pastes nothing, but the
// session still ends, so the next translation key can start one.
void CSmartTipsWnd::State::PasteTranslation(const std::wstring& translation) {
  CAppConfig* config = CAppConfig::Instance();
  if (os::SetClipboardText(translation)) {
    os::Sleep(std::chrono::milliseconds(50));
    config->SendKeyChord(kPasteChord.modifier, kPasteChord.usage);
    os::Sleep(std::chrono::milliseconds(50));
  }
  config->m_sessionEnded = true;
  os::KillTimer(owner.GetHWND(), kPasteTimerId);
}

void CSmartTipsWnd::State::OnTranslationResult(const std::string& utf8Result) {
  const std::wstring translation = Utf8StringToWide(utf8Result);
  SetText(transText, translation);
  pendingPaste = translation;
  if (lastStatus == 1) os::SetTimer(owner.GetHWND(), kPasteTimerId, kPasteDelayMs);
}

CSmartTipsWnd::CSmartTipsWnd() : m_state(std::make_unique<State>(*this)) {}

CSmartTipsWnd::~CSmartTipsWnd() { DestroyTipWindow(); }

void CSmartTipsWnd::SetMode(int kind) {
  RunOnTipThread([this, kind] { m_state->SetMode(kind); });
}

void CSmartTipsWnd::ShowStatus(int tipCode) {
  RunOnTipThread([this, tipCode] { m_state->ShowStatus(tipCode); });
}

void CSmartTipsWnd::ShowTextAtCaret(const std::wstring& text) {
  RunOnTipThread([this, text] { m_state->ShowText(text); });
}

void CSmartTipsWnd::ShowAtCaret(const std::string& text, bool systemCodePage) {
  ShowTextAtCaret(NarrowToWide(text, systemCodePage));
}

void CSmartTipsWnd::ShowVoiceResult(const os::GUIThreadInfo* info, const std::string& utf8Text, int status) {
  // A copy: a posted call outlives the caller's record.
  const os::GUIThreadInfo caret = info != nullptr ? *info : os::GUIThreadInfo();
  RunOnTipThread([this, caret, utf8Text, status] { m_state->ShowVoiceResult(caret, utf8Text, status); });
}

void CSmartTipsWnd::StartHideTimer(int elapseMs) {
  RunOnTipThread([this, elapseMs] { m_state->StartHideTimer(elapseMs); });
}

void CSmartTipsWnd::KillTip() {
  RunOnTipThread([this] { os::KillTimer(m_hWnd, kSmartHideTimerId); });
}

void CSmartTipsWnd::StartIconAnimation() {
  RunOnTipThread([this] {
    if (m_state->icon != nullptr) m_state->icon->PlayLoop();
  });
}

void CSmartTipsWnd::StopIconAnimation() {
  RunOnTipThread([this] {
    if (m_state->icon != nullptr) m_state->icon->StopAnimation();
  });
}

void CSmartTipsWnd::InitWindow() {
  CVoiceTipWnd::InitWindow();
  m_state->FindControls();
}

LRESULT CSmartTipsWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = RunPostedCall(uMsg, wParam);
  if (bHandled) return 0;
  switch (uMsg) {
    case os::WM_SHOWWINDOW:
      if (wParam != 0) m_state->OnShown();
      return 0;
    case os::WM_TIMER:
      if (wParam == kSmartHideTimerId) {
        bHandled = true;
        m_state->OnHideTimer();
      } else if (wParam == kPasteTimerId) {
        bHandled = true;
        os::PostMessageW(m_hWnd, UM_TIP_WND_TIMEOUT, 0, 0);
      }
      return 0;
    case os::WM_KEYDOWN:
      m_state->OnKeyDown(wParam);
      return 0;
    case UM_TIP_WND_TIMEOUT:
      bHandled = true;
      m_state->OnTipTimeout();
      return 0;
    case UM_TRANSLATION_RESULT:
      bHandled = true;
      if (wParam != 0) m_state->OnTranslationResult(*reinterpret_cast<const std::string*>(wParam));
      return 0;
    default:
      return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

// ---- the voice tip -----------------------------------------------------------------

// As for the smart tip: all on the tip's own thread.
struct CVoiceTipsWnd::State {
  explicit State(CVoiceTipsWnd& tip) : owner(tip) {}

  void Show(int newKind);
  void StartHideTimer(int elapseMs);
  void OnShown();
  void OnHideTimer();

  CVoiceTipsWnd& owner;
  int kind = 0;
  bool hiddenByTimer = false;
  std::wstring text;  // shown nowhere: the text shows in the target application
  CAniImageUI* icon = nullptr;
};

void CVoiceTipsWnd::State::Show(int newKind) {
  const os::GUIThreadInfo info = ForegroundThreadInfo();
  hiddenByTimer = false;
  kind = newKind;
  if (info.hwndCaret != nullptr) GetCaretPen().ShowPenAtCaret();
  PlaceAtCorner(owner.GetHWND(), owner.GetPaintManager(), kTipHeight);
  ShowWithoutActivation(owner.GetHWND());
}

void CVoiceTipsWnd::State::StartHideTimer(int elapseMs) {
  if (hiddenByTimer) return;
  os::SetTimer(owner.GetHWND(), kVoiceHideTimerId, static_cast<unsigned>(elapseMs < 0 ? 0 : elapseMs));
}

void CVoiceTipsWnd::State::OnShown() {
  if (kind == 1) {
    kind = 0;
    if (icon != nullptr) icon->PlayIntro();
    GetCaretPen().ShowPenAtCaret();
  } else if (kind == 3) {
    if (icon != nullptr) icon->PlayIntro();
  }
}

void CVoiceTipsWnd::State::OnHideTimer() {
  text.clear();
  HideOnTimer(owner, kVoiceHideTimerId);
  hiddenByTimer = true;
}

CVoiceTipsWnd::CVoiceTipsWnd() : m_state(std::make_unique<State>(*this)) {}

CVoiceTipsWnd::~CVoiceTipsWnd() { DestroyTipWindow(); }

void CVoiceTipsWnd::SetIconAnimation(int kind) {
  RunOnTipThread([this, kind] {
    if (m_state->icon != nullptr) m_state->icon->SetAnimation(kind);
  });
}

void CVoiceTipsWnd::ShowStatusAtCaret(int tipCode) {
  RunOnTipThread([this, tipCode] { m_state->Show(tipCode); });
}

void CVoiceTipsWnd::PlayIconLoop() {
  RunOnTipThread([this] {
    if (m_state->icon != nullptr) m_state->icon->PlayLoop();
  });
}

void CVoiceTipsWnd::ResetIcon() {
  RunOnTipThread([this] {
    if (m_state->icon == nullptr) return;
    m_state->icon->SetBkImage(L"file='smart/voice.png'");
    m_state->icon->StopAnimation();
  });
}

void CVoiceTipsWnd::StartHideTimer(int elapseMs) {
  RunOnTipThread([this, elapseMs] { m_state->StartHideTimer(elapseMs); });
}

void CVoiceTipsWnd::StopHideTimer() {
  RunOnTipThread([this] { os::KillTimer(m_hWnd, kVoiceHideTimerId); });
}

void CVoiceTipsWnd::ShowTextAtCaret(const std::wstring& text) {
  RunOnTipThread([this, text] {
    if (text.empty()) return;
    m_state->text = text;
    m_state->Show(kRecognisedTextKind);
  });
}

void CVoiceTipsWnd::ShowAtCaret(const std::string& text, bool systemCodePage) {
  ShowTextAtCaret(NarrowToWide(text, systemCodePage));
}

void CVoiceTipsWnd::InitWindow() {
  CVoiceTipWnd::InitWindow();
  m_state->icon = FindAniImage(GetPaintManager(), L"voice_icon");
}

LRESULT CVoiceTipsWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = RunPostedCall(uMsg, wParam);
  if (bHandled) return 0;
  switch (uMsg) {
    case os::WM_SHOWWINDOW:
      if (wParam != 0) m_state->OnShown();
      return 0;
    case os::WM_TIMER:
      if (wParam == kVoiceHideTimerId) {
        bHandled = true;
        m_state->OnHideTimer();
      }
      return 0;
    case UM_TIP_WND_TIMEOUT:
      // Its translation text is always empty: nothing to paste.
      bHandled = true;
      os::SendMessageW(m_hWnd, os::WM_KILLFOCUS, 0, 0);
      return 0;
    default:
      return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}
