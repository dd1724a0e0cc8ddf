// What the X11 backends share: opening a connection that survives the
// server going away, the errors a request raised, and the handles of other
// programs' windows. Only the X11 backends' own files include this.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "os/window_handle.h"

namespace os::x11 {

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A connection of its own (null name: $DISPLAY); null when no server answers.
// Xlib's thread support is switched on before the first connection, and a
// lost server makes the calls on its connections fail instead of ending the
// process.
DisplayPtr OpenDisplay(const char* name);

// True once the server of display went away; its calls then do nothing.
bool IsLost(Display* display);

// Runs request, waits for the server to answer it and returns the error code
// it raised (Success: none). Requests of other threads' connections are not
// counted.
int CheckedRequest(Display* display, const std::function<void()>& request);

// Waits for an event of display that match accepts, up to timeout; true when
// one came (in event). Other events stay queued.
bool WaitForEvent(Display* display, XEvent& event, std::chrono::milliseconds timeout,
                  const std::function<bool(const XEvent&)>& match);

// Other programs' windows are handed to the window system as handles it
// never made: the window id above every address a pointer can hold. The X
// windows that show the program's own windows (noted by the window display)
// give the window they show.
WindowHandle ForeignHandle(Window window);
void NoteOwnWindow(Window window, WindowHandle shown);
void ForgetOwnWindow(Window window);
// The X window of a handle made by ForeignHandle; None for any other handle.
Window XWindowOf(WindowHandle handle);

}  // namespace os::x11
