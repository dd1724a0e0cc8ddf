#include "os/window_server.h"

#include "os/input.h"
#include "os/window_display.h"

namespace os {
namespace {

IWindowServer& TheInProcessWindowServer() { return GetInProcessWindowServer(); }

Seam<IWindowServer> g_windowServer{TheInProcessWindowServer};

}  // namespace

InProcessWindowServer& GetInProcessWindowServer() {
  static InProcessWindowServer* const server = new InProcessWindowServer;  // never destroyed
  return *server;
}

IWindowServer& GetWindowServer() { return g_windowServer.Get(); }

IWindowServer* InstallWindowServer(IWindowServer* server) { return g_windowServer.Install(server); }

// The free functions the feature code calls: each asks the server in force.

WindowHandle SetFocus(WindowHandle window) { return GetWindowServer().SetFocus(window); }
WindowHandle GetFocus() { return GetWindowServer().GetFocus(); }
bool SetForegroundWindow(WindowHandle window) { return GetWindowServer().SetForegroundWindow(window); }
WindowHandle GetForegroundWindow() { return GetWindowServer().GetForegroundWindow(); }
WindowHandle WindowFromPoint(Point screenPoint) { return GetWindowServer().WindowFromPoint(screenPoint); }
int GetScreenWidth() { return GetWindowServer().GetScreenWidth(); }
int GetScreenHeight() { return GetWindowServer().GetScreenHeight(); }
unsigned GetDoubleClickTime() { return GetWindowServer().GetDoubleClickTime(); }
Point GetCursorPos() { return GetWindowServer().GetCursorPos(); }
void SetCursorPos(Point screenPoint) { GetWindowServer().SetCursorPos(screenPoint); }
int ShowCursor(bool show) {
  const int count = GetWindowServer().ShowCursor(show);
  GetWindowDisplay().ShowPointer(GetWindowServer().GetCursor(), count >= 0);
  return count;
}
int GetCursorDisplayCount() { return GetWindowServer().GetCursorDisplayCount(); }
CursorHandle SetCursor(CursorHandle cursor) {
  const CursorHandle previous = GetWindowServer().SetCursor(cursor);
  GetWindowDisplay().ShowPointer(cursor, GetWindowServer().GetCursorDisplayCount() >= 0);
  return previous;
}
CursorHandle GetCursor() { return GetWindowServer().GetCursor(); }
bool GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) {
  return GetWindowServer().GetGUIThreadInfo(thread, info);
}

}  // namespace os
