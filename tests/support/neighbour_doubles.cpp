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

void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) {
  Record(Neighbours().events, std::to_string(eventTypeId) + "|" + eventText + "|" + secondText);
}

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
