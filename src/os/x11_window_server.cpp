#include "os/x11_window_server.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

#include "os/codepage.h"
#include "os/thread_annotations.h"
// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include "os/x11_connection.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace os {
namespace {

// Bits of a mask as (shift, width), for the pixel layout of an image.
std::pair<int, int> MaskBits(unsigned long mask) {
  if (mask == 0) return {0, 0};
  int shift = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  int width = 0;
  while ((mask & 1) != 0) {
    mask >>= 1;
    ++width;
  }
  return {shift, width};
}

std::uint32_t Channel(unsigned long pixel, std::pair<int, int> bits) {
  if (bits.second == 0) return 0;
  const unsigned long value = (pixel >> bits.first) & ((1ul << bits.second) - 1);
  return static_cast<std::uint32_t>(value * 255 / ((1ul << bits.second) - 1));
}

}  // namespace

struct X11WindowServer::Impl {
  x11::DisplayPtr display;
  Mutex mutex;  // guards the connection
  Window root = None;
  Atom activeWindow = None, netWmName = None, utf8 = None;
  bool shm = false;

  // A window-valued property of window; None when it has none.
  Window WindowProperty(Window window, Atom property) REQUIRES(mutex) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = None;
    if (XGetWindowProperty(display.get(), window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (type == XA_WINDOW && format == 32 && count == 1) value = *reinterpret_cast<Window*>(data);
      XFree(data);
    }
    return value;
  }

  // The input focus; None when it is None or PointerRoot.
  Window Focus() REQUIRES(mutex) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display.get(), &focus, &revert);
    return focus == PointerRoot ? None : focus;
  }

  // The child of the root that holds window: its top-level (or frame).
  Window TopLevelOf(Window window) REQUIRES(mutex) {
    while (window != None && window != root) {
      Window rootReturn = None, parent = None;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display.get(), window, &rootReturn, &parent, &children, &count)) return None;
      if (children != nullptr) XFree(children);
      if (parent == root) return window;
      window = parent;
    }
    return None;
  }

  Window Foreground() REQUIRES(mutex) {
    if (x11::IsLost(display.get())) return None;
    const Window active = WindowProperty(root, activeWindow);
    XWindowAttributes attributes;
    // A window manager that ended leaves its last answer behind.
    if (active != None && XGetWindowAttributes(display.get(), active, &attributes) != 0) return active;
    return TopLevelOf(Focus());
  }
};

X11WindowServer::X11WindowServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
X11WindowServer::~X11WindowServer() = default;

std::unique_ptr<X11WindowServer> X11WindowServer::Connect(const char* displayName) {
  auto impl = std::make_unique<Impl>();
  impl->display = x11::OpenDisplay(displayName);
  if (!impl->display) return nullptr;
  Display* display = impl->display.get();
  impl->root = DefaultRootWindow(display);
  impl->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  impl->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  impl->utf8 = XInternAtom(display, "UTF8_STRING", False);
  // A remote server cannot share memory with this process.
  const char* name = DisplayString(display);
  impl->shm = XShmQueryExtension(display) && name != nullptr && name[0] == ':';
  return std::unique_ptr<X11WindowServer>(new X11WindowServer(std::move(impl)));
}

WindowHandle X11WindowServer::SetFocus(WindowHandle window) {
  const Window target = x11::XWindowOf(window);
  if (target == None) return GetInProcessWindowServer().SetFocus(window);
  const WindowHandle previous = GetFocus();
  MutexLock lock(m_impl->mutex);
  x11::CheckedRequest(m_impl->display.get(),
                      [&] { XSetInputFocus(m_impl->display.get(), target, RevertToParent, CurrentTime); });
  return previous;
}

WindowHandle X11WindowServer::GetFocus() {
  {
    MutexLock lock(m_impl->mutex);
    if (!x11::IsLost(m_impl->display.get())) {
      if (const Window focus = m_impl->Focus(); focus != None) return x11::ForeignHandle(focus);
    }
  }
  return GetInProcessWindowServer().GetFocus();
}

bool X11WindowServer::SetForegroundWindow(WindowHandle window) {
  const Window target = x11::XWindowOf(window);
  if (target == None) return GetInProcessWindowServer().SetForegroundWindow(window);
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  // As a pager asks a window manager; without one the focus is set directly.
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = target;
  message.xclient.message_type = impl.activeWindow;
  message.xclient.format = 32;
  message.xclient.data.l[0] = 2;
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(impl.display.get(), impl.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  return x11::CheckedRequest(impl.display.get(), [&] {
           XSetInputFocus(impl.display.get(), target, RevertToParent, CurrentTime);
         }) == Success;
}

WindowHandle X11WindowServer::GetForegroundWindow() {
  {
    MutexLock lock(m_impl->mutex);
    if (const Window foreground = m_impl->Foreground(); foreground != None) return x11::ForeignHandle(foreground);
  }
  return GetInProcessWindowServer().GetForegroundWindow();
}

std::wstring X11WindowServer::GetForeignClassName(WindowHandle window) {
  const Window target = x11::XWindowOf(window);
  if (target == None) return {};
  MutexLock lock(m_impl->mutex);
  if (x11::IsLost(m_impl->display.get())) return {};
  XClassHint hint{nullptr, nullptr};
  std::wstring name;
  if (XGetClassHint(m_impl->display.get(), target, &hint) != 0) {
    if (hint.res_class != nullptr) name = DecodeUtf8(hint.res_class);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
  }
  return name;
}

std::wstring X11WindowServer::GetForeignWindowText(WindowHandle window) {
  const Window target = x11::XWindowOf(window);
  if (target == None) return {};
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (x11::IsLost(impl.display.get())) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(impl.display.get(), target, impl.netWmName, 0, 4096, False, impl.utf8, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    std::wstring title;
    if (type == impl.utf8 && format == 8) title = DecodeUtf8(std::string_view(reinterpret_cast<char*>(data), count));
    XFree(data);
    if (type == impl.utf8) return title;
  }
  char* name = nullptr;
  std::wstring title;
  if (XFetchName(impl.display.get(), target, &name) != 0 && name != nullptr) {
    for (const char* c = name; *c != '\0'; ++c) title += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    XFree(name);
  }
  return title;  // WM_NAME is Latin-1
}

WindowHandle X11WindowServer::WindowFromPoint(Point screenPoint) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (x11::IsLost(impl.display.get())) return nullptr;
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(impl.display.get(), impl.root, impl.root, static_cast<int>(screenPoint.x),
                        static_cast<int>(screenPoint.y), &x, &y, &child);
  return x11::ForeignHandle(child);
}

int X11WindowServer::GetScreenWidth() {
  MutexLock lock(m_impl->mutex);
  return DisplayWidth(m_impl->display.get(), DefaultScreen(m_impl->display.get()));
}

int X11WindowServer::GetScreenHeight() {
  MutexLock lock(m_impl->mutex);
  return DisplayHeight(m_impl->display.get(), DefaultScreen(m_impl->display.get()));
}

unsigned X11WindowServer::GetDoubleClickTime() { return GetInProcessWindowServer().GetDoubleClickTime(); }

Point X11WindowServer::GetCursorPos() {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (x11::IsLost(impl.display.get())) return {};
  Window rootReturn = None, child = None;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  XQueryPointer(impl.display.get(), impl.root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
  return Point{rootX, rootY};
}

void X11WindowServer::SetCursorPos(Point screenPoint) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (x11::IsLost(impl.display.get())) return;
  XWarpPointer(impl.display.get(), None, impl.root, 0, 0, 0, 0, static_cast<int>(screenPoint.x),
               static_cast<int>(screenPoint.y));
  XSync(impl.display.get(), False);
}

int X11WindowServer::ShowCursor(bool show) { return GetInProcessWindowServer().ShowCursor(show); }
int X11WindowServer::GetCursorDisplayCount() { return GetInProcessWindowServer().GetCursorDisplayCount(); }
CursorHandle X11WindowServer::SetCursor(CursorHandle cursor) { return GetInProcessWindowServer().SetCursor(cursor); }
CursorHandle X11WindowServer::GetCursor() { return GetInProcessWindowServer().GetCursor(); }

bool X11WindowServer::GetGUIThreadInfo(std::thread::id thread, GUIThreadInfo& info) {
  if (thread == std::thread::id()) {
    Impl& impl = *m_impl;
    MutexLock lock(impl.mutex);
    if (const Window foreground = impl.Foreground(); foreground != None) {
      info = {};
      info.hwndActive = x11::ForeignHandle(foreground);
      info.hwndFocus = x11::ForeignHandle(impl.Focus());
      return true;
    }
  }
  return GetInProcessWindowServer().GetGUIThreadInfo(thread, info);
}

ScreenPixels X11WindowServer::CaptureScreen(const Rect& area) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  Display* display = impl.display.get();
  ScreenPixels pixels;
  if (x11::IsLost(display)) return pixels;
  const int screen = DefaultScreen(display);
  const long left = std::max(0L, static_cast<long>(area.left));
  const long top = std::max(0L, static_cast<long>(area.top));
  const long right = std::min(static_cast<long>(DisplayWidth(display, screen)), static_cast<long>(area.right));
  const long bottom = std::min(static_cast<long>(DisplayHeight(display, screen)), static_cast<long>(area.bottom));
  if (right <= left || bottom <= top) return pixels;
  const auto width = static_cast<unsigned>(right - left);
  const auto height = static_cast<unsigned>(bottom - top);
  Visual* visual = DefaultVisual(display, screen);
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool shared = false;
  if (impl.shm) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                            &segment, width, height);
    if (image != nullptr) {
      segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
      segment.shmaddr = image->data =
          segment.shmid >= 0 ? static_cast<char*>(shmat(segment.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
      segment.readOnly = False;
      if (segment.shmaddr != reinterpret_cast<char*>(-1) &&
          x11::CheckedRequest(display, [&] { XShmAttach(display, &segment); }) == Success) {
        shared = XShmGetImage(display, impl.root, image, static_cast<int>(left), static_cast<int>(top), AllPlanes);
        if (!shared) XShmDetach(display, &segment);
      }
      if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);  // goes when both sides let go
      if (!shared) {
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
      }
    }
  }
  if (image == nullptr) {
    image = XGetImage(display, impl.root, static_cast<int>(left), static_cast<int>(top), width, height, AllPlanes,
                      ZPixmap);
  }
  if (image == nullptr) return pixels;
  const auto red = MaskBits(image->red_mask), green = MaskBits(image->green_mask), blue = MaskBits(image->blue_mask);
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  pixels.argb.resize(static_cast<std::size_t>(width) * height);
  const bool direct32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && red.first == 16 &&
                        green.first == 8 && blue.first == 0 && red.second == 8;
  for (unsigned y = 0; y < height; ++y) {
    std::uint32_t* row = pixels.argb.data() + static_cast<std::size_t>(y) * width;
    if (direct32) {
      const auto* source = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::size_t>(y) * image->bytes_per_line);
      for (unsigned x = 0; x < width; ++x) row[x] = 0xFF000000u | (source[x] & 0x00FFFFFFu);
      continue;
    }
    for (unsigned x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      row[x] = 0xFF000000u | (Channel(pixel, red) << 16) | (Channel(pixel, green) << 8) | Channel(pixel, blue);
    }
  }
  if (shared) {
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace os
