#include "support/x11_test_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the next event of display that match accepts, pumping the
// connection, up to deadline.
template <typename Match>
bool WaitFor(Display* display, XEvent& event, Clock::time_point deadline, Match match) {
  for (;;) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (match(event)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left));
  }
}

// Reads a selection's target into window's property, INCR included.
std::optional<std::string> ReadSelection(Display* display, Window window, Atom selection, Atom target,
                                         std::chrono::milliseconds timeout) {
  const Atom property = XInternAtom(display, "TALVEX_TEST_READ", False);
  const Atom incr = XInternAtom(display, "INCR", False);
  XConvertSelection(display, selection, target, property, window, CurrentTime);
  XFlush(display);
  const auto deadline = Clock::now() + timeout;
  XEvent event;
  if (!WaitFor(display, event, deadline, [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == window;
      })) {
    return std::nullopt;
  }
  if (event.xselection.property == None) return std::nullopt;
  const auto take = [&](Atom& type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    XGetWindowProperty(display, window, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &actualType, &format,
                       &count, &after, &data);
    if (data != nullptr) {
      bytes.assign(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format / 8));
      XFree(data);
    }
    type = actualType;
    return bytes;
  };
  Atom type = None;
  std::string bytes = take(type);
  if (type != incr) return bytes;
  std::string whole;
  for (;;) {
    if (!WaitFor(display, event, deadline, [&](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                 e.xproperty.state == PropertyNewValue;
        })) {
      return std::nullopt;
    }
    const std::string chunk = take(type);
    if (chunk.empty()) return whole;
    whole += chunk;
  }
}

void AppendUtf8(std::wstring& text, const std::string& utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length && at + i < utf8.size(); ++i) point = (point << 6) | (utf8[at + i] & 0x3F);
    text += static_cast<wchar_t>(point);
    at += length;
  }
}

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t wide : text) {
    const auto c = static_cast<char32_t>(wide);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// As the program's own connections do: a busy server's full listen queue
// refuses a local connection at once.
Display* OpenDisplay(const char* name) {
  Display* display = XOpenDisplay(name);
  for (int retry = 0; display == nullptr && retry < 12; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (retry + 1)));
    display = XOpenDisplay(name);
  }
  return display;
}

}  // namespace

X11UserInput::X11UserInput(const char* display) : display_(OpenDisplay(display)) {
  if (display_ == nullptr) throw std::runtime_error("no X server for the user's input");
}

X11UserInput::~X11UserInput() { XCloseDisplay(static_cast<Display*>(display_)); }

void X11UserInput::Key(unsigned long keysym, bool down) {
  Display* display = static_cast<Display*>(display_);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
  XSync(display, False);
}

void X11UserInput::Chord(std::initializer_list<unsigned long> keysyms) {
  for (const unsigned long key : keysyms) Key(key, true);
  for (auto key = std::rbegin(keysyms); key != std::rend(keysyms); ++key) Key(*key, false);
}

void X11UserInput::Click(unsigned button) {
  Display* display = static_cast<Display*>(display_);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
}

void X11UserInput::Button(unsigned button, bool down) {
  Display* display = static_cast<Display*>(display_);
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}

void X11UserInput::MoveTo(int x, int y) {
  Display* display = static_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

X11CompositorStandIn::X11CompositorStandIn(const char* display) : display_(OpenDisplay(display)) {
  if (display_ == nullptr) throw std::runtime_error("no X server for the compositor stand-in");
  Display* d = static_cast<Display*>(display_);
  const int screen = DefaultScreen(d);
  const Window owner = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 1, 1, 0, 0, 0);
  const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
  XSetSelectionOwner(d, XInternAtom(d, selection.c_str(), False), owner, CurrentTime);
  XSync(d, False);
}

X11CompositorStandIn::~X11CompositorStandIn() { XCloseDisplay(static_cast<Display*>(display_)); }

struct X11WindowManagerStandIn::Impl {
  Display* display = nullptr;
  Window root = 0;
  Atom supported = 0;
  Atom moveResize = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  mutable std::mutex mutex;  // guards requests
  mutable std::condition_variable arrived;
  std::vector<MoveResize> requests;

  void Run() {
    while (!stopping) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        Handle(event);
      }
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 10);
    }
  }

  void Handle(const XEvent& event) {
    switch (event.type) {
      case MapRequest:
        XMapWindow(display, event.xmaprequest.window);
        XFlush(display);
        return;
      case ConfigureRequest: {
        const XConfigureRequestEvent& e = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = e.x;
        changes.y = e.y;
        changes.width = e.width;
        changes.height = e.height;
        changes.border_width = e.border_width;
        changes.sibling = e.above;
        changes.stack_mode = e.detail;
        XConfigureWindow(display, e.window, static_cast<unsigned>(e.value_mask), &changes);
        XFlush(display);
        return;
      }
      case ClientMessage: {
        if (event.xclient.message_type != moveResize) return;
        MoveResize request;
        request.window = event.xclient.window;
        for (int i = 0; i < 5; ++i) request.data[i] = event.xclient.data.l[i];
        {
          std::lock_guard<std::mutex> lock(mutex);
          requests.push_back(request);
        }
        arrived.notify_all();
        return;
      }
      default:
        return;
    }
  }
};

X11WindowManagerStandIn::X11WindowManagerStandIn(const char* display) : m_impl(std::make_unique<Impl>()) {
  Impl& impl = *m_impl;
  impl.display = OpenDisplay(display);
  if (impl.display == nullptr) throw std::runtime_error("no X server for the window manager stand-in");
  impl.root = DefaultRootWindow(impl.display);
  impl.supported = XInternAtom(impl.display, "_NET_SUPPORTED", False);
  impl.moveResize = XInternAtom(impl.display, "_NET_WM_MOVERESIZE", False);
  XSelectInput(impl.display, impl.root, SubstructureRedirectMask | SubstructureNotifyMask);
  XChangeProperty(impl.display, impl.root, impl.supported, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&impl.moveResize), 1);
  XSync(impl.display, False);
  impl.thread = std::thread([&impl] { impl.Run(); });
}

X11WindowManagerStandIn::~X11WindowManagerStandIn() {
  Impl& impl = *m_impl;
  impl.stopping = true;
  impl.thread.join();
  XDeleteProperty(impl.display, impl.root, impl.supported);
  XCloseDisplay(impl.display);
}

std::vector<X11WindowManagerStandIn::MoveResize> X11WindowManagerStandIn::WaitForMoveResize(
    std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_impl->mutex);
  m_impl->arrived.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
  return m_impl->requests;
}

PrivateXServer::PrivateXServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // The server writes its display number once it takes connections.
  char number[16] = {};
  if (pid_ > 0 && read(fds[0], number, sizeof number - 1) > 0)
    display_ = ":" + std::string(number, std::strcspn(number, "\n"));
  close(fds[0]);
}

PrivateXServer::~PrivateXServer() { Stop(); }

void PrivateXServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

const char* X11TestDisplay() {
  const char* display = std::getenv("TALVEX_TEST_DISPLAY");
  return display != nullptr && *display != '\0' ? display : nullptr;
}

int ScreenPixelsDiffering(const char* displayName, int x, int y, int width, int height, unsigned long rgb) {
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) return width * height;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  int wrong = width * height;
  if (image != nullptr) {
    wrong = 0;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) wrong += (XGetPixel(image, column, row) & 0xFFFFFF) != rgb;
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return wrong;
}

struct X11TestClient::Impl {
  std::string displayName;
  Display* display = nullptr;
  Window window = None;
  Atom clipboard = None, utf8 = None, targets = None;
  std::recursive_mutex xlib;  // one thread at a time on the connection
  mutable std::mutex mutex;   // guards what follows
  mutable std::condition_variable changed;
  std::wstring text;
  int keyPresses = 0;
  std::string offered;  // the CLIPBOARD text while the client owns it
  bool owns = false;
  bool answering = true;
  bool ctrl = false;
  int xkbEvent = -1;  // the first event code of XKB
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread thread;

  void Insert(const std::wstring& more) {
    std::lock_guard lock(mutex);
    text += more;
    changed.notify_all();
  }

  void Paste() {
    {
      std::lock_guard lock(mutex);
      if (owns) {
        AppendUtf8(text, offered);
        changed.notify_all();
        return;
      }
    }
    if (const auto pasted = ReadSelection(display, window, clipboard, utf8, std::chrono::seconds(2))) {
      std::wstring wide;
      AppendUtf8(wide, *pasted);
      Insert(wide);
    }
  }

  void OnKey(XKeyEvent& key) {
    KeySym sym = NoSymbol;
    char ignored[16];
    XLookupString(&key, ignored, sizeof ignored, &sym, nullptr);

    {
      std::lock_guard lock(mutex);
      ++keyPresses;
      changed.notify_all();
    }
    if (sym == XK_Control_L || sym == XK_Control_R) return;
    if ((key.state & ControlMask) != 0) {
      if (sym == XK_v || sym == XK_V) Paste();
      if (sym == XK_c || sym == XK_C) TakeClipboard(ToUtf8(Text()), true);
      return;
    }
    if (sym == XK_BackSpace) {
      std::lock_guard lock(mutex);
      if (!text.empty()) text.pop_back();
      changed.notify_all();
    } else if (sym == XK_Return) {
      Insert(L"\n");
    } else if (sym >= 0x20 && sym <= 0xFF) {
      Insert(std::wstring(1, static_cast<wchar_t>(sym)));
    } else if ((sym & 0xFF000000) == 0x01000000) {
      Insert(std::wstring(1, static_cast<wchar_t>(sym & 0x00FFFFFF)));
    }
  }

  void Answer(const XSelectionRequestEvent& request) {
    std::string bytes;
    bool answer = false;
    {
      std::lock_guard lock(mutex);
      if (!answering) return;
      bytes = offered;
      answer = owns;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (answer && request.target == targets) {
      const Atom list[] = {targets, utf8};
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 2);
      reply.property = property;
    } else if (answer && request.target == utf8) {
      XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      reply.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }

  void TakeClipboard(const std::string& bytes, bool answer) {
    std::lock_guard x(xlib);
    {
      std::lock_guard lock(mutex);
      offered = bytes;
      answering = answer;
      owns = true;
    }
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    XSync(display, False);
  }

  std::wstring Text() const {
    std::lock_guard lock(mutex);
    return text;
  }

  void Run() {
    while (!stopping) {
      {
        std::lock_guard x(xlib);
        while (XPending(display) > 0) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type == xkbEvent) {
            auto& xkb = reinterpret_cast<XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
            continue;
          }
          switch (event.type) {
            case KeyPress: OnKey(event.xkey); break;
            case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
            case SelectionRequest: Answer(event.xselectionrequest); break;
            case SelectionClear: {
              std::lock_guard lock(mutex);
              owns = false;
              changed.notify_all();
              break;
            }
            default: break;
          }
        }
      }
      pollfd descriptors[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
      poll(descriptors, 2, 100);
    }
  }
};

X11TestClient::X11TestClient(const char* display, const std::string& title) : m_impl(std::make_unique<Impl>()) {
  Impl& impl = *m_impl;
  XInitThreads();
  impl.displayName = display != nullptr ? display : "";
  impl.display = OpenDisplay(display);
  if (impl.display == nullptr) throw std::runtime_error("no X server at " + impl.displayName);
  const int screen = DefaultScreen(impl.display);
  impl.window = XCreateSimpleWindow(impl.display, RootWindow(impl.display, screen), 0, 0, 400, 200, 0,
                                    BlackPixel(impl.display, screen), WhitePixel(impl.display, screen));
  impl.clipboard = XInternAtom(impl.display, "CLIPBOARD", False);
  impl.utf8 = XInternAtom(impl.display, "UTF8_STRING", False);
  impl.targets = XInternAtom(impl.display, "TARGETS", False);
  // As the toolkits do: a client that uses XKB gets keymap changes as XKB
  // notices, not as core MappingNotify.
  int opcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(impl.display, &opcode, &impl.xkbEvent, &xkbError, &major, &minor)) {
    XkbSelectEventDetails(impl.display, XkbUseCoreKbd, XkbMapNotify, XkbAllMapComponentsMask,
                          XkbAllMapComponentsMask);
  }
  // Xlib reads its keymap at the first lookup: read it now, before any notice
  // of a change can arrive, as a toolkit does when it starts.
  XKeyEvent probe{};
  probe.type = KeyPress;
  probe.display = impl.display;
  probe.keycode = XKeysymToKeycode(impl.display, XK_a);
  KeySym ignoredSym = NoSymbol;
  char ignoredText[8];
  XLookupString(&probe, ignoredText, sizeof ignoredText, &ignoredSym, nullptr);
  XSelectInput(impl.display, impl.window, KeyPressMask | KeyReleaseMask | ExposureMask | PropertyChangeMask);
  XStoreName(impl.display, impl.window, title.c_str());
  XChangeProperty(impl.display, impl.window, XInternAtom(impl.display, "_NET_WM_NAME", False), impl.utf8, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XClassHint hint{const_cast<char*>("editor"), const_cast<char*>("X11Editor")};
  XSetClassHint(impl.display, impl.window, &hint);
  XMapRaised(impl.display, impl.window);
  XSync(impl.display, False);
  if (pipe(impl.wake) != 0) throw std::runtime_error("pipe");
  impl.thread = std::thread([&impl] { impl.Run(); });
}

X11TestClient::~X11TestClient() {
  Impl& impl = *m_impl;
  impl.stopping = true;
  (void)!write(impl.wake[1], "x", 1);
  impl.thread.join();
  // As a window manager would: a window that goes is no longer the active one.
  const Atom active = XInternAtom(impl.display, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(impl.display, DefaultRootWindow(impl.display), active, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success && data != nullptr) {
    if (count == 1 && *reinterpret_cast<Window*>(data) == impl.window)
      XDeleteProperty(impl.display, DefaultRootWindow(impl.display), active);
    XFree(data);
  }
  XCloseDisplay(impl.display);
  close(impl.wake[0]);
  close(impl.wake[1]);
}

unsigned long X11TestClient::XWindow() const { return m_impl->window; }

void X11TestClient::Focus() {
  Impl& impl = *m_impl;
  std::lock_guard x(impl.xlib);
  const Window root = DefaultRootWindow(impl.display);
  XEvent event;
  // Mapping takes effect once the server has handled it; focus needs a viewable window.
  XMapRaised(impl.display, impl.window);
  XSync(impl.display, False);
  XWindowAttributes attributes;
  for (int tries = 0; tries < 100; ++tries) {
    XGetWindowAttributes(impl.display, impl.window, &attributes);
    if (attributes.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  (void)event;
  XSetInputFocus(impl.display, impl.window, RevertToParent, CurrentTime);
  const Window active = impl.window;
  XChangeProperty(impl.display, root, XInternAtom(impl.display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
  XSync(impl.display, False);
}

std::wstring X11TestClient::Text() const { return m_impl->Text(); }

void X11TestClient::SetText(const std::wstring& text) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->text = text;
  m_impl->changed.notify_all();
}

bool X11TestClient::WaitForText(const std::wstring& expected, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_impl->mutex);
  return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->text == expected; });
}

int X11TestClient::KeyPresses() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->keyPresses;
}

void X11TestClient::OwnClipboard(const std::string& utf8, bool answering) { m_impl->TakeClipboard(utf8, answering); }

bool X11TestClient::OwnsClipboard() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->owns;
}

std::optional<std::string> X11TestClient::ReadClipboard(const std::string& target, std::chrono::milliseconds timeout) {
  Display* reader = OpenDisplay(m_impl->displayName.c_str());
  if (reader == nullptr) return std::nullopt;
  const Window window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(reader, window, PropertyChangeMask);  // for the steps of an INCR answer
  auto bytes = ReadSelection(reader, window, XInternAtom(reader, "CLIPBOARD", False),
                             XInternAtom(reader, target.c_str(), False), timeout);
  XCloseDisplay(reader);
  return bytes;
}

void X11TestClient::GrabKey(unsigned long keysym, unsigned modifiers) {
  Impl& impl = *m_impl;
  std::lock_guard x(impl.xlib);
  XGrabKey(impl.display, XKeysymToKeycode(impl.display, keysym), modifiers, DefaultRootWindow(impl.display), False,
           GrabModeAsync, GrabModeAsync);
  XSync(impl.display, False);
}

void X11TestClient::UngrabKey(unsigned long keysym, unsigned modifiers) {
  Impl& impl = *m_impl;
  std::lock_guard x(impl.xlib);
  XUngrabKey(impl.display, XKeysymToKeycode(impl.display, keysym), modifiers, DefaultRootWindow(impl.display));
  XSync(impl.display, False);
}

void X11TestClient::Paint(unsigned long rgb) {
  Impl& impl = *m_impl;
  std::lock_guard x(impl.xlib);
  XSetWindowBackground(impl.display, impl.window, rgb);
  XClearWindow(impl.display, impl.window);
  XSync(impl.display, False);
}

}  // namespace testsupport
