#include "support/neighbour_doubles.h"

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

bool WsAsrIsConnected() { return Neighbours().connected; }
void WsAsrDisconnect() {
  Neighbours().calls.push_back("disconnect");
  Neighbours().connected = false;
}
void WsAsrSetFrameStatus(int status) { Neighbours().calls.push_back("frame_status " + std::to_string(status)); }
void WsAsrConnectAsync() { Neighbours().calls.push_back("connect_async"); }

void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) {
  Neighbours().events.push_back(std::to_string(eventTypeId) + "|" + eventText + "|" + secondText);
}

CSmartTipsWnd::CSmartTipsWnd() { Neighbours().tipCalls.push_back("smart new"); }
CSmartTipsWnd::~CSmartTipsWnd() { Neighbours().tipCalls.push_back("smart delete"); }
bool CSmartTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t style, std::uint32_t exStyle) {
  Neighbours().tipCalls.push_back("smart create " + std::to_string(style) + " " + std::to_string(exStyle));
  return true;
}
void CSmartTipsWnd::Hide() { Neighbours().tipCalls.push_back("smart hide"); }
bool CSmartTipsWnd::IsWindowAlive() const { return Neighbours().tipWindowsAlive; }
void CSmartTipsWnd::StartHideTimer(int ms) {
  Neighbours().tipCalls.push_back("smart hide_timer " + std::to_string(ms));
}

CVoiceTipsWnd::CVoiceTipsWnd() { Neighbours().tipCalls.push_back("voice new"); }
CVoiceTipsWnd::~CVoiceTipsWnd() { Neighbours().tipCalls.push_back("voice delete"); }
bool CVoiceTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t style, std::uint32_t exStyle) {
  Neighbours().tipCalls.push_back("voice create " + std::to_string(style) + " " + std::to_string(exStyle));
  return true;
}
void CVoiceTipsWnd::Hide() { Neighbours().tipCalls.push_back("voice hide"); }
bool CVoiceTipsWnd::IsWindowAlive() const { return Neighbours().tipWindowsAlive; }
void CVoiceTipsWnd::StartHideTimer(int ms) {
  Neighbours().tipCalls.push_back("voice hide_timer " + std::to_string(ms));
}
