// Which desktop the program's window system reaches: the in-process one
// (the window system's own windows are the whole desktop, as in every test)
// or the user's X11 session, whose backends install themselves in the seams
// of os/input_synthesis.h, os/clipboard.h, os/window_server.h, the hot keys
// and os/window_display.h (the program's own windows on the screen).
#pragma once

namespace os {

enum class DesktopKind { InProcess, X11 };

// TALVEX_DESKTOP ("inprocess" or "x11") forces a kind; otherwise X11 when
// DISPLAY names a server. Whether that server answers is found on connecting.
DesktopKind ChooseDesktop(const char* forced, const char* display);

// Start-up, before the threads that type, paste or grab keys begin: installs
// the backends of the desktop the environment chooses. When the X11 session
// cannot be reached it says so once on stderr and the in-process desktop
// stays. Returns the desktop in force. The backends live until the process ends.
DesktopKind StartDesktop();

}  // namespace os
