// A shown child window inside another, for tests that need a window between
// a top-level and what it hosts.
#pragma once

#include <string>

#include "os/window_system.h"

namespace testsupport {

// WS_CHILD | WS_VISIBLE at place (in its parent's client area), its messages
// to proc; null when it cannot be made.
inline os::WindowHandle CreateChildWindow(os::WindowHandle parent, const os::Rect& place,
                                          os::WindowProc proc = os::DefWindowProcW,
                                          const std::wstring& className = L"child") {
  os::WindowCreateParams params;
  params.className = className;
  params.style = os::WS_CHILD | os::WS_VISIBLE;
  params.parent = parent;
  params.x = static_cast<int>(place.left);
  params.y = static_cast<int>(place.top);
  params.width = static_cast<int>(place.Width());
  params.height = static_cast<int>(place.Height());
  params.proc = std::move(proc);
  return os::CreateWindowW(params);
}

}  // namespace testsupport
