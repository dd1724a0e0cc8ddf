// Not yet built: the screen-capture window. Until it comes, no capture
// window exists, so a capture request is ignored.
#include "app/hub_neighbours.h"

os::WindowHandle CScrCaptureWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t, int,
                                        int, int, int) {
  return nullptr;
}

CScrCaptureWnd* GetScrCaptureWnd() { return nullptr; }
