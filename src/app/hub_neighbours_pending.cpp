// Not yet built: the speech service's result target and the screen-capture
// window. Until they come, results of the service have no target and no
// capture window exists, so a capture request is ignored.
#include "app/hub_neighbours.h"

void WsAsrSetCallback(ISpeechRecognizerEngineCallBack*) {}

os::WindowHandle CScrCaptureWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t, int,
                                        int, int, int) {
  return nullptr;
}

CScrCaptureWnd* GetScrCaptureWnd() { return nullptr; }
