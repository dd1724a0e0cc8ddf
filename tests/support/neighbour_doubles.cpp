#include "support/neighbour_doubles.h"

#include <mutex>

#include "cloud/event_log.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"

namespace testsupport {

NeighbourLog& Neighbours() {
  static NeighbourLog log;
  return log;
}

}  // namespace testsupport

using testsupport::Neighbours;

namespace {
// Recorded calls may come from several threads at once (each device-ready
// tick starts a usage-report thread).
std::mutex g_recordMutex;  // guards the lists of Neighbours() while recording

void Record(std::vector<std::string>& list, std::string entry) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  list.push_back(std::move(entry));
}
}  // namespace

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

struct CSmartTipsWnd::State {};
CSmartTipsWnd::CSmartTipsWnd() { Record(Neighbours().tipCalls, "smart new"); }
CSmartTipsWnd::~CSmartTipsWnd() { Record(Neighbours().tipCalls, "smart delete"); }
bool CSmartTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t style, std::uint32_t exStyle) {
  Record(Neighbours().tipCalls, "smart create " + std::to_string(style) + " " + std::to_string(exStyle));
  return true;
}
void CSmartTipsWnd::Hide() { Record(Neighbours().tipCalls, "smart hide"); }
bool CSmartTipsWnd::IsWindowAlive() const { return Neighbours().tipWindowsAlive; }
void CSmartTipsWnd::StartHideTimer(int ms) {
  Record(Neighbours().tipCalls, "smart hide_timer " + std::to_string(ms));
}

struct CVoiceTipsWnd::State {};
CVoiceTipsWnd::CVoiceTipsWnd() { Record(Neighbours().tipCalls, "voice new"); }
CVoiceTipsWnd::~CVoiceTipsWnd() { Record(Neighbours().tipCalls, "voice delete"); }
bool CVoiceTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t style, std::uint32_t exStyle) {
  Record(Neighbours().tipCalls, "voice create " + std::to_string(style) + " " + std::to_string(exStyle));
  return true;
}
void CVoiceTipsWnd::Hide() { Record(Neighbours().tipCalls, "voice hide"); }
bool CVoiceTipsWnd::IsWindowAlive() const { return Neighbours().tipWindowsAlive; }
void CVoiceTipsWnd::StartHideTimer(int ms) {
  Record(Neighbours().tipCalls, "voice hide_timer " + std::to_string(ms));
}

// The tip operations no test of these doubles looks at.
void CSmartTipsWnd::SetMode(int) {}
void CSmartTipsWnd::ShowStatus(int) {}
void CSmartTipsWnd::ShowTextAtCaret(const std::wstring&) {}
void CSmartTipsWnd::ShowAtCaret(const std::string&, bool) {}
void CSmartTipsWnd::ShowVoiceResult(const os::GUIThreadInfo*, const std::string&, int) {}
void CSmartTipsWnd::KillTip() {}
void CSmartTipsWnd::StartIconAnimation() {}
void CSmartTipsWnd::StopIconAnimation() {}
bool CSmartTipsWnd::OnTranslateResult(std::string) { return true; }
CControlUI* CSmartTipsWnd::CreateControl(const wchar_t*) { return nullptr; }
void CSmartTipsWnd::InitWindow() {}
void CSmartTipsWnd::OnFinalMessage(HWND) {}
LRESULT CSmartTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
void CVoiceTipsWnd::SetIconAnimation(int) {}
void CVoiceTipsWnd::ShowStatusAtCaret(int code) { Record(Neighbours().tipCalls, "voice status " + std::to_string(code)); }
void CVoiceTipsWnd::PlayIconLoop() {}
void CVoiceTipsWnd::ResetIcon() {}
void CVoiceTipsWnd::StopHideTimer() {}
void CVoiceTipsWnd::ShowTextAtCaret(const std::wstring&) {}
void CVoiceTipsWnd::ShowAtCaret(const std::string&, bool) {}
bool CVoiceTipsWnd::OnTranslateResult(std::string) { return true; }
CControlUI* CVoiceTipsWnd::CreateControl(const wchar_t*) { return nullptr; }
void CVoiceTipsWnd::InitWindow() {}
void CVoiceTipsWnd::OnFinalMessage(HWND) {}
LRESULT CVoiceTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
