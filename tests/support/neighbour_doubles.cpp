#include "support/neighbour_doubles.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "cloud/event_log.h"
#include "config/text_helpers.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"

namespace testsupport {

NeighbourLog& Neighbours() {
  static NeighbourLog log;
  return log;
}

namespace {
// Recorded calls may come from several threads at once (each device-ready
// tick starts a usage-report thread; a voice session shows its tips from its
// own thread).
std::mutex g_recordMutex;  // guards the lists of Neighbours() while recording or copying

void Record(std::vector<std::string>& list, std::string entry) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  list.push_back(std::move(entry));
}
}  // namespace

std::vector<std::string> RecordedTipCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  return Neighbours().tipCalls;
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  return Neighbours().calls;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  Neighbours().calls.clear();
  Neighbours().tipCalls.clear();
}

bool WaitForTipCall(const std::string& entry, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_recordMutex);
      const std::vector<std::string>& calls = Neighbours().tipCalls;
      if (std::find(calls.begin(), calls.end(), entry) != calls.end()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport

using testsupport::Neighbours;
using testsupport::Record;

bool WsAsrIsConnected() { return Neighbours().connected; }
void WsAsrDisconnect() {
  Record(Neighbours().calls, "disconnect");
  Neighbours().connected = false;
}
void WsAsrSetFrameStatus(int status) { Record(Neighbours().calls, "frame_status " + std::to_string(status)); }
void WsAsrConnectAsync() { Record(Neighbours().calls, "connect_async"); }
void WsAsrSetCallback(ISpeechRecognizerEngineCallBack* callback) {
  Record(Neighbours().calls, callback != nullptr ? "set_callback" : "set_callback null");
}
void WsAsrSendFrame(const char*, int length, bool rate8k) {
  Record(Neighbours().calls, "send_frame " + std::to_string(length) + (rate8k ? " 8k" : ""));
}
void WsAsrSendText(const std::string&) { Record(Neighbours().calls, "send_text"); }

void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) {
  Record(Neighbours().events, std::to_string(eventTypeId) + "|" + eventText + "|" + secondText);
}

namespace {
// "smart" or "voice", the name a tip's calls are recorded under.
std::string TipName(const CVoiceTipWnd* tip) {
  return dynamic_cast<const CSmartTipsWnd*>(tip) != nullptr ? "smart" : "voice";
}
}  // namespace

CVoiceTipWnd::CVoiceTipWnd() = default;
CVoiceTipWnd::~CVoiceTipWnd() = default;
void CVoiceTipWnd::DestroyTipWindow() {}
bool CVoiceTipWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t style, std::uint32_t exStyle) {
  Record(Neighbours().tipCalls, TipName(this) + " create " + std::to_string(style) + " " + std::to_string(exStyle));
  return true;
}
void CVoiceTipWnd::Hide() { Record(Neighbours().tipCalls, TipName(this) + " hide"); }
bool CVoiceTipWnd::IsWindowAlive() const { return Neighbours().tipWindowsAlive; }
void CVoiceTipWnd::RunOnTipThread(std::function<void()>) {}
bool CVoiceTipWnd::RunPostedCall(UINT, WPARAM) { return false; }
bool CVoiceTipWnd::OnTranslateResult(std::string utf8Text) {
  Record(Neighbours().tipCalls, TipName(this) + " translate_result " + utf8Text);
  return true;
}
CControlUI* CVoiceTipWnd::CreateControl(const wchar_t*) { return nullptr; }
void CVoiceTipWnd::InitWindow() {}
void CVoiceTipWnd::OnFinalMessage(HWND) {}

struct CSmartTipsWnd::State {};
CSmartTipsWnd::CSmartTipsWnd() { Record(Neighbours().tipCalls, "smart new"); }
CSmartTipsWnd::~CSmartTipsWnd() { Record(Neighbours().tipCalls, "smart delete"); }
void CSmartTipsWnd::StartHideTimer(int ms) {
  Record(Neighbours().tipCalls, "smart hide_timer " + std::to_string(ms));
}

struct CVoiceTipsWnd::State {};
CVoiceTipsWnd::CVoiceTipsWnd() { Record(Neighbours().tipCalls, "voice new"); }
CVoiceTipsWnd::~CVoiceTipsWnd() { Record(Neighbours().tipCalls, "voice delete"); }
void CVoiceTipsWnd::StartHideTimer(int ms) {
  Record(Neighbours().tipCalls, "voice hide_timer " + std::to_string(ms));
}

namespace {
// Texts are recorded as UTF-8.
std::string Utf8(const std::wstring& text) { return WideStringToUtf8(text); }
}  // namespace

void CSmartTipsWnd::SetMode(int kind) { Record(Neighbours().tipCalls, "smart set_mode " + std::to_string(kind)); }
void CSmartTipsWnd::ShowStatus(int code) {
  Record(Neighbours().tipCalls, "smart show_status " + std::to_string(code));
}
void CSmartTipsWnd::ShowTextAtCaret(const std::wstring& text) {
  Record(Neighbours().tipCalls, "smart show_text " + Utf8(text));
}
void CSmartTipsWnd::ShowAtCaret(const std::string& text, bool systemCodePage) {
  Record(Neighbours().tipCalls, "smart show_at_caret " + (systemCodePage ? Utf8(AnsiToWide(text)) : text));
}
void CSmartTipsWnd::ShowVoiceResult(const os::GUIThreadInfo*, const std::string& utf8Text, int status) {
  Record(Neighbours().tipCalls, "smart show_result " + utf8Text + " " + std::to_string(status));
}
void CSmartTipsWnd::KillTip() { Record(Neighbours().tipCalls, "smart kill_tip"); }
void CSmartTipsWnd::StartIconAnimation() { Record(Neighbours().tipCalls, "smart start_animation"); }
void CSmartTipsWnd::StopIconAnimation() { Record(Neighbours().tipCalls, "smart stop_animation"); }
void CSmartTipsWnd::InitWindow() {}
LRESULT CSmartTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
void CVoiceTipsWnd::SetIconAnimation(int kind) {
  Record(Neighbours().tipCalls, "voice set_icon_animation " + std::to_string(kind));
}
void CVoiceTipsWnd::ShowStatusAtCaret(int code) {
  Record(Neighbours().tipCalls, "voice show_status " + std::to_string(code));
}
void CVoiceTipsWnd::PlayIconLoop() { Record(Neighbours().tipCalls, "voice play_loop"); }
void CVoiceTipsWnd::ResetIcon() { Record(Neighbours().tipCalls, "voice reset_icon"); }
void CVoiceTipsWnd::StopHideTimer() { Record(Neighbours().tipCalls, "voice stop_hide_timer"); }
void CVoiceTipsWnd::ShowTextAtCaret(const std::wstring& text) {
  Record(Neighbours().tipCalls, "voice show_text " + Utf8(text));
}
void CVoiceTipsWnd::ShowAtCaret(const std::string& text, bool systemCodePage) {
  Record(Neighbours().tipCalls, "voice show_at_caret " + (systemCodePage ? Utf8(AnsiToWide(text)) : text));
}
void CVoiceTipsWnd::InitWindow() {}
LRESULT CVoiceTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
