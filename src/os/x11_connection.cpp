#include "os/x11_connection.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "os/thread_annotations.h"

namespace os::x11 {
namespace {

constexpr std::uintptr_t kForeignTag = std::uintptr_t{1} << 62;

struct ConnectionState {
  Mutex mutex;
  std::set<Display*> lost GUARDED_BY(mutex);
  std::vector<Display*> leftOpen GUARDED_BY(mutex);  // lost connections, kept to the process's end
  // The error a checked request raised, per connection in a checked request.
  std::map<Display*, int> errors GUARDED_BY(mutex);
  std::map<Window, WindowHandle> own GUARDED_BY(mutex);  // X windows of the program's own windows
};

ConnectionState& State() {
  static ConnectionState* const state = new ConnectionState;  // never destroyed: handlers may run at exit
  return *state;
}

int RecordError(Display* display, XErrorEvent* error) {
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  const auto found = state.errors.find(display);
  if (found != state.errors.end() && found->second == Success) found->second = error->error_code;
  return 0;  // every other error is ignored: a request on a window that went away is no fault of ours
}

int NoteLostServer(Display* display) {
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  state.lost.insert(display);
  return 0;
}

void NoteLostServerAndReturn(Display* display, void*) { NoteLostServer(display); }

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(RecordError);
    XSetIOErrorHandler(NoteLostServer);
  });
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (display == nullptr) return;
  {
    ConnectionState& state = State();
    MutexLock lock(state.mutex);
    state.errors.erase(display);
    // A connection whose server went away is left to the process's end:
    // closing it blocks in Xlib on the dead socket.
    if (state.lost.count(display) != 0) {
      state.leftOpen.push_back(display);
      return;
    }
  }
  XCloseDisplay(display);
}

DisplayPtr OpenDisplay(const char* name) {
  InitOnce();
  Display* display = XOpenDisplay(name);
  // A busy server's full listen queue refuses a local connection at once
  // (EAGAIN, though Xlib may report another cause): a few short retries get in.
  for (int retry = 0; display == nullptr && retry < 12; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (retry + 1)));
    display = XOpenDisplay(name);
  }
  if (display == nullptr) return nullptr;
  XSetIOErrorExitHandler(display, NoteLostServerAndReturn, nullptr);
  return DisplayPtr(display);
}

bool IsLost(Display* display) {
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  return state.lost.count(display) != 0;
}

int CheckedRequest(Display* display, const std::function<void()>& request) {
  if (IsLost(display)) return BadImplementation;
  {
    ConnectionState& state = State();
    MutexLock lock(state.mutex);
    state.errors[display] = Success;
  }
  XSync(display, False);  // errors of earlier requests are not this one's
  {
    ConnectionState& state = State();
    MutexLock lock(state.mutex);
    state.errors[display] = Success;
  }
  request();
  XSync(display, False);
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  const int error = state.errors[display];
  state.errors.erase(display);
  if (state.lost.count(display) != 0) return BadImplementation;
  return error;
}

bool WaitForEvent(Display* display, XEvent& event, std::chrono::milliseconds timeout,
                  const std::function<bool(const XEvent&)>& match) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  struct Matcher {
    const std::function<bool(const XEvent&)>* match;
  } matcher{&match};
  const auto predicate = [](Display*, XEvent* candidate, XPointer arg) -> Bool {
    return (*reinterpret_cast<Matcher*>(arg)->match)(*candidate) ? True : False;
  };
  while (!IsLost(display)) {
    if (XCheckIfEvent(display, &event, predicate, reinterpret_cast<XPointer>(&matcher))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(left.count())) > 0) {
      if ((descriptor.revents & (POLLHUP | POLLERR)) != 0) {
        XNoOp(display);
        XFlush(display);  // lets Xlib see the closed socket and call the lost-server handler
      }
      XEventsQueued(display, QueuedAfterReading);
    }
  }
  return false;
}

WindowHandle ForeignHandle(Window window) {
  if (window == None) return nullptr;
  {
    ConnectionState& state = State();
    MutexLock lock(state.mutex);
    if (const auto found = state.own.find(window); found != state.own.end()) return found->second;
  }
  return reinterpret_cast<WindowHandle>(kForeignTag | static_cast<std::uintptr_t>(window));
}

void NoteOwnWindow(Window window, WindowHandle shown) {
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  state.own[window] = shown;
}

void ForgetOwnWindow(Window window) {
  ConnectionState& state = State();
  MutexLock lock(state.mutex);
  state.own.erase(window);
}

Window XWindowOf(WindowHandle handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & kForeignTag) == 0) return None;
  return static_cast<Window>(value & ~kForeignTag);
}

}  // namespace os::x11
