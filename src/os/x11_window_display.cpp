#include "os/x11_window_display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/codepage.h"
#include "os/input.h"
#include "os/thread_annotations.h"
#include "os/window_server.h"
// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include "os/x11_connection.h"
#include "os/x11_keys.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

namespace os {
namespace {

constexpr std::uint32_t kWsThickFrame = 0x00040000;
constexpr long kWheelDelta = 120;
constexpr int kDoubleClickSlop = 4;  // pixels a second press may stray
// _NET_WM_MOVERESIZE's directions and its source of a normal application.
constexpr long kMoveResizeMove = 8;
constexpr long kMoveResizeCancel = 11;
constexpr long kSourceApplication = 1;

// The cursor font's glyph that draws one of the window system's shapes.
unsigned FontGlyphOf(CursorHandle shape) {
  switch (shape) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_HAND: return XC_hand2;
    default: return XC_left_ptr;
  }
}

// _NET_WM_MOVERESIZE's direction that sizes a window from one of its edges.
long ManagerDirectionOf(unsigned edge) {
  switch (edge) {
    case HTTOPLEFT: return 0;
    case HTTOP: return 1;
    case HTTOPRIGHT: return 2;
    case HTRIGHT: return 3;
    case HTBOTTOMRIGHT: return 4;
    case HTBOTTOM: return 5;
    case HTBOTTOMLEFT: return 6;
    case HTLEFT: return 7;
    default: return kMoveResizeMove;
  }
}

// Where a window sized from edge by the pointer's travel (dx, dy) lies: the
// opposite edges stay, and it never gets smaller than the minimum.
Rect SizedFrom(const Rect& start, unsigned edge, long dx, long dy, long minWidth, long minHeight) {
  Rect to = start;
  if (edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT) {
    to.left = std::min(start.left + dx, start.right - minWidth);
  }
  if (edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT) {
    to.right = std::max(start.right + dx, start.left + minWidth);
  }
  if (edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT) {
    to.top = std::min(start.top + dy, start.bottom - minHeight);
  }
  if (edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT) {
    to.bottom = std::max(start.bottom + dy, start.top + minHeight);
  }
  return to;
}

// As the system does, the window under the pointer first chooses the
// pointer's shape for a move or a press.
void PostSetCursor(WindowHandle window, unsigned mouseMessage) {
  PostMessageW(window, WM_SETCURSOR, reinterpret_cast<Wparam>(window),
               static_cast<Lparam>(HTCLIENT | (static_cast<Wparam>(mouseMessage) << 16)));
}

// The window system's virtual key of an unshifted keysym; 0 when none.
unsigned VirtualKeyOfKeysym(KeySym keysym) {
  static const std::map<KeySym, unsigned> table = [] {
    std::map<KeySym, unsigned> built;
    // The generic Shift, Control and Alt codes come before their sided ones.
    for (unsigned vk = 1; vk < 256; ++vk) {
      const unsigned long sym = x11::KeysymOfVirtualKey(vk);
      if (sym != 0) built.emplace(sym, vk);
    }
    built.emplace(XK_Shift_R, VK_SHIFT);
    built.emplace(XK_Control_R, VK_CONTROL);
    built.emplace(XK_Alt_R, VK_MENU);
    built.emplace(XK_ISO_Left_Tab, VK_TAB);  // Shift+Tab
    return built;
  }();
  const auto found = table.find(keysym);
  return found != table.end() ? found->second : 0;
}

Wparam MouseKeys(unsigned state) {
  Wparam keys = 0;
  if ((state & Button1Mask) != 0) keys |= MK_LBUTTON;
  if ((state & Button2Mask) != 0) keys |= MK_MBUTTON;
  if ((state & Button3Mask) != 0) keys |= MK_RBUTTON;
  if ((state & ShiftMask) != 0) keys |= MK_SHIFT;
  if ((state & ControlMask) != 0) keys |= MK_CONTROL;
  return keys;
}

// Each colour channel times alpha / 255, rounded: red and blue together, then
// green, with t + (t >> 8) >> 8 for the division (exact for 8-bit values), and
// clear and opaque pixels (most of an overlay's) as they are, so a
// full-screen frame keeps up with the pen.
std::uint32_t Premultiplied(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  std::uint32_t rb = (argb & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t g = (argb & 0x0000FF00u) * a + 0x00008000u;
  g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
  return (a << 24) | rb | g;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

// What the window system says of a window, read with none of our locks held.
struct WindowLook {
  Rect rect;
  bool shown = false;
  bool topmost = false;
  bool active = false;  // the program activated it or put its focus in it
  int opacity = 255;
  WindowRegion region;
  bool clickThrough = false;
  bool layered = false;  // shows its bitmap's alpha
  std::wstring title;
};

bool IsInTree(WindowHandle root, WindowHandle window) {
  for (WindowHandle at = window; at != nullptr; at = GetParent(at)) {
    if (at == root) return true;
  }
  return false;
}

// A child's place inside its top-level window, and whether it is on the
// screen (it and every ancestor shown, the top-level not minimised).
WindowLook ChildLook(WindowHandle child, WindowHandle top) {
  WindowLook look;
  const Rect place = GetWindowRect(child);
  const Rect within = GetWindowRect(top);
  look.rect = Rect{place.left - within.left, place.top - within.top, place.right - within.left,
                   place.bottom - within.top};
  look.shown = IsWindowVisible(child) && !IsIconic(top) && look.rect.Width() > 0 && look.rect.Height() > 0;
  return look;
}

}  // namespace

struct X11WindowDisplay::Impl {
  // The X window of one of the program's top-level windows and what it shows.
  struct Surface {
    Window xwindow = 0;
    GC gc = nullptr;
    bool overrideRedirect = false;
    bool created = false;
    WindowLook shows;  // what the X window was last made to show
    bool mapped = false;
    // The last frame, as the server takes it (premultiplied on an ARGB visual).
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    XImage* image = nullptr;  // over pixels, or over the shared segment
    XShmSegmentInfo segment{};
    bool shared = false;
    bool paintPending = false;
    // The request that last moved or sized it: configure events from before
    // it are echoes of older moves, not the window manager's.
    unsigned long lastMoveSerial = 0;
    // The left button held since a press on it, where it went down on the
    // screen and where the window was then: what a move by the caption starts
    // from.
    bool leftHeld = false;
    int pressRootX = 0;
    int pressRootY = 0;
    Rect pressRect;
    bool managerMoving = false;  // the window manager was asked to move it
    // Where the user moved it, told its thread once however often it moved
    // meanwhile (shared with the task that tells it, which may outlive us).
    struct Moved {
      Mutex mutex;
      Rect to GUARDED_BY(mutex);
      bool posted GUARDED_BY(mutex) = false;
    };
    std::shared_ptr<Moved> moved = std::make_shared<Moved>();
    // A presenting child's: the top-level whose X window holds its own (null
    // for a top-level window), its watcher and what the watcher last heard.
    WindowHandle top = nullptr;
    std::function<void(bool)> watcher;
    bool toldShown = false;
  };

  x11::DisplayPtr display;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool argb = false;  // an ARGB visual under a compositor
  bool shm = false;
  ::Atom wmProtocols = 0, wmDelete = 0, netWmName = 0, utf8 = 0, opacity = 0, netWmState = 0, stateAbove = 0,
       activeWindow = 0, motifHints = 0, stateSkipTaskbar = 0, netSupported = 0, moveResize = 0;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};
  std::thread events;

  mutable Mutex mutex;  // guards the windows' state below
  std::map<WindowHandle, Surface> surfaces GUARDED_BY(mutex);
  std::map<Window, WindowHandle> byXWindow GUARDED_BY(mutex);
  Window xFocus GUARDED_BY(mutex) = 0;  // our X window that holds the keyboard focus
  // The last left press on any of our windows: a double click is two presses
  // on one window with none elsewhere between them.
  struct LastPress {
    WindowHandle window = nullptr;
    Time time = 0;
    int x = 0;
    int y = 0;
    bool wasDouble = false;
  };
  LastPress lastPress GUARDED_BY(mutex);
  std::set<WindowHandle> childPaints GUARDED_BY(mutex);  // children with a paint on its way
  // A window we move or size ourselves, following the pointer while the
  // button is held (no window manager does it); the event thread grabs the
  // pointer for it.
  struct OwnMove {
    WindowHandle window = nullptr;
    Window xwindow = 0;
    int startX = 0;
    int startY = 0;
    Rect startRect;
    bool grabbed = false;
    unsigned edge = 0;  // the edge it is sized from; 0: moved whole
    int minWidth = 1;
    int minHeight = 1;
  };
  OwnMove move GUARDED_BY(mutex);
  // The pointer the program chose, on every top-level X window of ours (the
  // pointer is over one at a time, which chooses again as it moves); the X
  // cursors are made once per shape.
  Cursor pointer GUARDED_BY(mutex) = 0;
  std::map<CursorHandle, Cursor> fontCursors GUARDED_BY(mutex);
  Cursor blankCursor GUARDED_BY(mutex) = 0;

  Cursor PointerCursor(CursorHandle shape, bool visible) REQUIRES(mutex) {
    if (!visible || shape == 0) {
      if (blankCursor == 0) {
        // An empty 1 x 1 mask: nothing of it shows.
        const char bits[1] = {0};
        const Pixmap empty = XCreateBitmapFromData(D(), root, bits, 1, 1);
        XColor black{};
        blankCursor = XCreatePixmapCursor(D(), empty, empty, &black, &black, 0, 0);
        XFreePixmap(D(), empty);
      }
      return blankCursor;
    }
    Cursor& cursor = fontCursors[shape];
    if (cursor == 0) cursor = XCreateFontCursor(D(), FontGlyphOf(shape));
    return cursor;
  }

  Display* D() const { return display.get(); }

  // Waits until the server has carried out our requests, so what a call
  // changed shows to every client when it returns, and lets the event thread
  // see the events the round trip read into the connection's queue.
  void Flush() {
    XSync(D(), False);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
  }

  // The X window of window's surface at r inside parent, with the input
  // every one of ours takes and the events it adds.
  void MakeXWindow(WindowHandle window, Surface& s, Window parent, const Rect& r, long moreEvents) REQUIRES(mutex) {
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBorderPixel;
    attributes.override_redirect = s.overrideRedirect ? True : False;
    attributes.background_pixmap = 0;  // None: the frame paints it, nothing flickers
    attributes.border_pixel = 0;
    attributes.event_mask =
        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | moreEvents;
    if (argb) {
      attributes.colormap = colormap;
      mask |= CWColormap;
    }
    s.xwindow = XCreateWindow(D(), parent, static_cast<int>(r.left), static_cast<int>(r.top),
                              static_cast<unsigned>(std::max(1L, r.Width())),
                              static_cast<unsigned>(std::max(1L, r.Height())), 0, depth, InputOutput, visual, mask,
                              &attributes);
    s.gc = XCreateGC(D(), s.xwindow, 0, nullptr);
    s.created = true;
    s.shows.rect = r;
    byXWindow[s.xwindow] = window;
    x11::NoteOwnWindow(s.xwindow, window);
  }

  void Create(WindowHandle window, Surface& s, const WindowLook& look) REQUIRES(mutex) {
    const std::uint32_t style = GetWindowStyle(window);
    const std::uint32_t exStyle = GetWindowExStyle(window);
    s.overrideRedirect = ((exStyle & WS_EX_TOOLWINDOW) != 0 && (style & kWsThickFrame) == 0) ||
                         (exStyle & WS_EX_TOPMOST) != 0 || (exStyle & WS_EX_LAYERED) != 0;
    MakeXWindow(window, s, root, look.rect, FocusChangeMask | StructureNotifyMask);
    if (pointer != 0) XDefineCursor(D(), s.xwindow, pointer);

    std::string name = EncodeUtf8(GetClassNameW(window));
    std::string className = "Talvex";
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(D(), s.xwindow, &hint);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(D(), s.xwindow, &wmHints);
    ::Atom protocols[] = {wmDelete};
    XSetWMProtocols(D(), s.xwindow, protocols, 1);
    if (!s.overrideRedirect) {
      // The program draws its own caption and edges.
      const long hints[5] = {2 /* decorations */, 0, 0, 0, 0};
      XChangeProperty(D(), s.xwindow, motifHints, motifHints, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    }
  }

  void SetTitle(Surface& s, const std::wstring& title) {
    const std::string text = EncodeUtf8(title);
    XChangeProperty(D(), s.xwindow, netWmName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XStoreName(D(), s.xwindow, text.c_str());
  }

  void SetOpacity(Surface& s, int alpha) {
    if (alpha >= 255) {
      XDeleteProperty(D(), s.xwindow, opacity);
      return;
    }
    const long value = static_cast<long>(static_cast<std::uint64_t>(std::max(alpha, 0)) * 0xFFFFFFFFull / 255);
    XChangeProperty(D(), s.xwindow, opacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  void SetShape(Surface& s, const WindowLook& look) {
    const int width = static_cast<int>(std::max(1L, look.rect.Width()));
    const int height = static_cast<int>(std::max(1L, look.rect.Height()));
    if (ShapedByAlpha(look)) {
      XShapeCombineRectangles(D(), s.xwindow, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
      ShapeByAlpha(s, Rect{0, 0, s.width, s.height});
    } else if (look.region.kind == WindowRegion::Kind{}) {
      XShapeCombineMask(D(), s.xwindow, ShapeBounding, 0, 0, 0, ShapeSet);
    } else {
      std::vector<XRectangle> rectangles;
      for (const RegionSpan& span : RegionSpans(look.region, width, height)) {
        rectangles.push_back({static_cast<short>(span.left), static_cast<short>(span.y),
                              static_cast<unsigned short>(span.right - span.left), 1});
      }
      XShapeCombineRectangles(D(), s.xwindow, ShapeBounding, 0, 0, rectangles.data(),
                              static_cast<int>(rectangles.size()), ShapeSet, YXBanded);
    }
    if (look.clickThrough) {
      XShapeCombineRectangles(D(), s.xwindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(D(), s.xwindow, ShapeInput, 0, 0, 0, ShapeSet);
    }
  }

  // Without a compositor a layered window's clear pixels would show black, an
  // opaque sheet over what lies below (the drawing overlay over the whole
  // screen): it shows only the pixels it paints, its bounding shape following
  // each frame's damage.
  bool ShapedByAlpha(const WindowLook& look) const {
    return !argb && look.layered && look.region.kind == WindowRegion::Kind{};
  }

  void ShapeByAlpha(Surface& s, const Rect& area) {
    const Rect r = Intersect(area, Rect{0, 0, s.width, s.height});
    if (s.image == nullptr || r.Width() <= 0) return;
    XRectangle whole{static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.Width()),
                     static_cast<unsigned short>(r.Height())};
    XShapeCombineRectangles(D(), s.xwindow, ShapeBounding, 0, 0, &whole, 1, ShapeSubtract, Unsorted);
    std::vector<XRectangle> runs;
    for (long y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* row = Row(s, static_cast<int>(y));  // the frame as copied, alpha kept
      for (long x = r.left; x < r.right;) {
        if ((row[x] >> 24) == 0) {
          ++x;
          continue;
        }
        const long start = x;
        while (x < r.right && (row[x] >> 24) != 0) ++x;
        runs.push_back({static_cast<short>(start), static_cast<short>(y), static_cast<unsigned short>(x - start), 1});
      }
    }
    if (!runs.empty()) {
      XShapeCombineRectangles(D(), s.xwindow, ShapeBounding, 0, 0, runs.data(), static_cast<int>(runs.size()),
                              ShapeUnion, YXBanded);
    }
  }

  void SetAbove(Surface& s, bool above) {
    if (s.overrideRedirect) {
      if (above && s.mapped) XRaiseWindow(D(), s.xwindow);
      return;
    }
    if (!s.mapped) {
      std::vector<::Atom> states{stateSkipTaskbar};
      if (above) states.push_back(stateAbove);
      XChangeProperty(D(), s.xwindow, netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
      return;
    }
    SendToManager(s.xwindow, netWmState, above ? 1 : 0, static_cast<long>(stateAbove));
  }

  void SendToManager(Window window, ::Atom type, long l0, long l1) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = l0;
    message.xclient.data.l[1] = l1;
    XSendEvent(D(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  }

  void FreeFrame(Surface& s) {
    if (s.image != nullptr) {
      if (s.shared) {
        XShmDetach(D(), &s.segment);
        XSync(D(), False);
        shmdt(s.segment.shmaddr);
      }
      s.image->data = nullptr;  // the pixels are not Xlib's to free
      XDestroyImage(s.image);
      s.image = nullptr;
    }
    s.shared = false;
    s.pixels.clear();
    s.width = s.height = 0;
  }

  // Pixels for a frame of width x height: in a segment the server shares when
  // it can, else in memory of our own.
  void SizeFrame(Surface& s, int width, int height) {
    if (s.width == width && s.height == height && s.image != nullptr) return;
    FreeFrame(s);
    s.width = width;
    s.height = height;
    if (shm) {
      s.image = XShmCreateImage(D(), visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
      if (s.image != nullptr && s.image->bits_per_pixel == 32) {
        s.segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(s.image->bytes_per_line) * height,
                                 IPC_CREAT | 0600);
        void* address = s.segment.shmid >= 0 ? shmat(s.segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
          s.segment.shmaddr = static_cast<char*>(address);
          s.image->data = s.segment.shmaddr;
          s.segment.readOnly = False;
          const bool attached =
              x11::CheckedRequest(D(), [&] { XShmAttach(D(), &s.segment); }) == Success;
          shmctl(s.segment.shmid, IPC_RMID, nullptr);  // goes once both sides let go
          if (attached) {
            s.shared = true;
            return;
          }
          shmdt(address);
        } else if (s.segment.shmid >= 0) {
          shmctl(s.segment.shmid, IPC_RMID, nullptr);
        }
      }
      if (s.image != nullptr) {
        s.image->data = nullptr;
        XDestroyImage(s.image);
        s.image = nullptr;
      }
    }
    s.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    s.image = XCreateImage(D(), visual, static_cast<unsigned>(depth), ZPixmap, 0,
                           reinterpret_cast<char*>(s.pixels.data()), static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 32, width * 4);
    if (s.image != nullptr) {
      // Our pixels are 32-bit words in the host's order; Xlib swaps for the server.
      s.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    }
  }

  std::uint32_t* Row(Surface& s, int y) {
    return reinterpret_cast<std::uint32_t*>(s.image->data + static_cast<std::ptrdiff_t>(y) * s.image->bytes_per_line);
  }

  void Put(Surface& s, const Rect& area) {
    const Rect r = Intersect(area, Rect{0, 0, s.width, s.height});
    if (s.image == nullptr || !s.mapped || r.Width() <= 0) return;
    const auto x = static_cast<int>(r.left), y = static_cast<int>(r.top);
    const auto w = static_cast<unsigned>(r.Width()), h = static_cast<unsigned>(r.Height());
    if (s.shared) {
      // The segment is written again only after the caller's Flush, once the server has read it.
      XShmPutImage(D(), s.xwindow, s.gc, s.image, x, y, x, y, w, h, False);
    } else {
      XPutImage(D(), s.xwindow, s.gc, s.image, x, y, x, y, w, h);
    }
  }

  // Applies the look; true when the window wants painting (it was just
  // shown or sized).
  bool Apply(WindowHandle window, Surface& s, const WindowLook& asked) REQUIRES(mutex) {
    WindowLook look = asked;
    WindowLook& was = s.shows;
    // While the user's move is on its way to the window system, the place it
    // reports is older than the screen's.
    {
      MutexLock movedLock(s.moved->mutex);
      if (s.moved->posted && look.rect.Width() == s.moved->to.Width() && look.rect.Height() == s.moved->to.Height()) {
        look.rect = s.moved->to;
      }
    }
    const bool fresh = !s.created;
    if (fresh) Create(window, s, look);
    bool wantsPaint = false;
    if (fresh || look.title != was.title) SetTitle(s, look.title);
    if (fresh || look.opacity != was.opacity) SetOpacity(s, look.opacity);
    const bool sized = look.rect.Width() != was.rect.Width() || look.rect.Height() != was.rect.Height();
    if (fresh || sized || look.clickThrough != was.clickThrough || look.layered != was.layered ||
        look.region.kind != was.region.kind ||
        look.region.outer != was.region.outer || look.region.ellipse != was.region.ellipse) {
      SetShape(s, look);
    }
    if (look.rect != was.rect && look.rect.Width() > 0 && look.rect.Height() > 0) {
      s.lastMoveSerial = NextRequest(D());
      XMoveResizeWindow(D(), s.xwindow, static_cast<int>(look.rect.left), static_cast<int>(look.rect.top),
                        static_cast<unsigned>(look.rect.Width()), static_cast<unsigned>(look.rect.Height()));
      if (sized) wantsPaint = true;
    }
    if (!look.shown && s.mapped) {
      if (s.overrideRedirect) {
        XUnmapWindow(D(), s.xwindow);
      } else {
        XWithdrawWindow(D(), s.xwindow, DefaultScreen(D()));
      }
      s.mapped = false;
      if (xFocus == s.xwindow) xFocus = 0;
      if (move.window == window) EndOwnMove();
    }
    if (fresh || look.topmost != was.topmost) SetAbove(s, look.topmost);
    if (look.shown && !s.mapped) {
      if (!s.overrideRedirect) {
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = static_cast<int>(look.rect.left);
        size.y = static_cast<int>(look.rect.top);
        size.width = static_cast<int>(look.rect.Width());
        size.height = static_cast<int>(look.rect.Height());
        XSetWMNormalHints(D(), s.xwindow, &size);
      }
      XMapRaised(D(), s.xwindow);
      s.mapped = true;
      wantsPaint = true;
    }
    if (look.shown && look.active && xFocus != s.xwindow) {
      if (s.overrideRedirect) {
        // No window manager gives an override-redirect window the keyboard.
        XRaiseWindow(D(), s.xwindow);
        XSetInputFocus(D(), s.xwindow, RevertToPointerRoot, CurrentTime);
      } else {
        SendToManager(s.xwindow, activeWindow, 1, CurrentTime);
      }
    }
    s.shows = look;
    return wantsPaint;
  }

  // Brings a presenting child's X window in line with look (made inside its
  // top-level's once that has one); returns the watcher's notice when whether
  // it shows changed, for the caller to give with the lock let go.
  std::function<void()> ApplyChild(Surface& s, WindowHandle child, const WindowLook& look) REQUIRES(mutex) {
    if (!s.created) {
      const auto top = surfaces.find(s.top);
      if (top == surfaces.end() || !top->second.created) return {};
      MakeXWindow(child, s, top->second.xwindow, look.rect, 0);
    }
    if (look.rect != s.shows.rect && look.rect.Width() > 0 && look.rect.Height() > 0) {
      XMoveResizeWindow(D(), s.xwindow, static_cast<int>(look.rect.left), static_cast<int>(look.rect.top),
                        static_cast<unsigned>(look.rect.Width()), static_cast<unsigned>(look.rect.Height()));
    }
    if (look.shown != s.mapped) {
      if (look.shown) {
        XMapRaised(D(), s.xwindow);  // the expose that follows puts the kept frame
      } else {
        XUnmapWindow(D(), s.xwindow);
      }
      s.mapped = look.shown;
    }
    s.shows = look;
    if (!s.watcher || s.toldShown == look.shown) return {};
    s.toldShown = look.shown;
    return [watcher = s.watcher, shown = look.shown] { watcher(shown); };
  }

  // The presenting children in changed's tree (changed included) follow it.
  void RefreshChildren(WindowHandle changed) {
    std::vector<std::pair<WindowHandle, WindowHandle>> children;  // child, top-level
    {
      MutexLock lock(mutex);
      for (const auto& [window, s] : surfaces) {
        if (s.top != nullptr) children.emplace_back(window, s.top);
      }
    }
    std::vector<std::function<void()>> notices;
    bool changedAny = false;
    for (const auto& [child, top] : children) {
      if (!IsInTree(changed, child)) continue;
      const WindowLook look = ChildLook(child, top);
      MutexLock lock(mutex);
      const auto found = surfaces.find(child);
      if (x11::IsLost(D()) || !IsWindow(child) || found == surfaces.end()) continue;
      if (std::function<void()> notice = ApplyChild(found->second, child, look)) notices.push_back(std::move(notice));
      changedAny = true;
    }
    if (changedAny) Flush();
    for (const auto& notice : notices) notice();
  }

  // A watched child's surface, made on first sight.
  void AddChild(WindowHandle child) {
    const WindowHandle top = GetTopLevelWindow(child);
    MutexLock lock(mutex);
    if (IsWindow(child) && surfaces.count(child) == 0) surfaces[child].top = top;
  }

  // A child that paints (its paint manager lays it out when it paints) gets
  // WM_PAINT as the desktop sends it, once however often it asks before the
  // paint runs; what it paints is not shown: its frames come only from a
  // watched child. The flag drops as the paint is delivered, since a paint
  // of an empty window presents nothing.
  void RequestChildPaint(WindowHandle child) {
    {
      MutexLock lock(mutex);
      if (!childPaints.insert(child).second) return;
    }
    const auto deliver = [this, child] {
      {
        MutexLock lock(mutex);
        childPaints.erase(child);
      }
      SendMessageW(child, WM_PAINT, 0, 0);
    };
    if (!PostThreadTask(GetWindowThread(child), deliver)) {
      MutexLock lock(mutex);
      childPaints.erase(child);
    }
  }

  // Lets go of a surface's X resources; its X window is destroyed unless it
  // goes with its top-level's.
  void Release(Surface& s, bool destroyWindow) REQUIRES(mutex) {
    FreeFrame(s);
    if (!s.created) return;
    if (s.gc != nullptr) XFreeGC(D(), s.gc);
    s.gc = nullptr;
    if (move.xwindow == s.xwindow) EndOwnMove();
    byXWindow.erase(s.xwindow);
    x11::ForgetOwnWindow(s.xwindow);
    if (xFocus == s.xwindow) xFocus = 0;
    if (destroyWindow) XDestroyWindow(D(), s.xwindow);
    s.created = false;
  }

  // Whether the window manager moves windows on request: _NET_WM_MOVERESIZE
  // among the root's _NET_SUPPORTED (read each time: a manager may start or
  // end while the program runs).
  bool ManagerMoves() {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(D(), root, netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                                          &after, &data);
    bool found = false;
    if (status == Success && data != nullptr && type == XA_ATOM && format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      found = std::find(atoms, atoms + count, moveResize) != atoms + count;
    }
    if (data != nullptr) XFree(data);
    return found;
  }

  void SendMoveResize(const Surface& s, long direction) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = s.xwindow;
    message.xclient.message_type = moveResize;
    message.xclient.format = 32;
    message.xclient.data.l[0] = s.pressRootX;
    message.xclient.data.l[1] = s.pressRootY;
    message.xclient.data.l[2] = direction;
    message.xclient.data.l[3] = Button1;
    message.xclient.data.l[4] = kSourceApplication;
    XSendEvent(D(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  }

  // Our own move follows the pointer at (x, y) on the screen.
  void FollowPointer(int x, int y) REQUIRES(mutex) {
    const auto found = surfaces.find(move.window);
    if (found == surfaces.end()) return;
    Surface& s = found->second;
    const long dx = x - move.startX, dy = y - move.startY;
    const Rect& start = move.startRect;
    const Rect to = move.edge == 0 ? Rect{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy}
                                   : SizedFrom(start, move.edge, dx, dy, move.minWidth, move.minHeight);
    if (to == s.shows.rect) return;
    s.lastMoveSerial = NextRequest(D());
    XMoveResizeWindow(D(), s.xwindow, static_cast<int>(to.left), static_cast<int>(to.top),
                      static_cast<unsigned>(to.Width()), static_cast<unsigned>(to.Height()));
    NoteMoved(move.window, s, to);
  }

  void EndOwnMove() REQUIRES(mutex) {
    if (move.window == nullptr) return;
    if (move.grabbed) XUngrabPointer(D(), CurrentTime);
    move = OwnMove{};
  }

  // On the event thread: a move asked for takes the pointer, and catches up
  // with where it went since the press.
  void StartOwnMove() {
    MutexLock lock(mutex);
    if (move.window == nullptr || move.grabbed) return;
    move.grabbed = true;
    XGrabPointer(D(), move.xwindow, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, 0, 0,
                 CurrentTime);
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned state = 0;
    if (!XQueryPointer(D(), root, &rootReturn, &child, &x, &y, &wx, &wy, &state)) return;
    FollowPointer(x, y);
    if ((state & Button1Mask) == 0) EndOwnMove();  // released before the grab
    XFlush(D());
  }

  // The user moved the window (the manager or we for it) to moved: the
  // window system hears of it on the window's thread, once for the moves
  // that come faster than that thread takes them.
  void NoteMoved(WindowHandle window, Surface& s, const Rect& moved) REQUIRES(mutex) {
    s.shows.rect = moved;  // so the change that follows is not sent back
    MutexLock movedLock(s.moved->mutex);
    s.moved->to = moved;
    if (s.moved->posted) return;
    s.moved->posted = true;
    const bool posted = PostThreadTask(GetWindowThread(window), [window, place = s.moved] {
      Rect to;
      {
        MutexLock lock(place->mutex);
        place->posted = false;
        to = place->to;
      }
      SetWindowPos(window, nullptr, static_cast<int>(to.left), static_cast<int>(to.top), static_cast<int>(to.Width()),
                   static_cast<int>(to.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (!posted) s.moved->posted = false;
  }

  // A move (edge 0) or a sizing from edge that follows the pointer from the
  // press on window, by the window manager or by us.
  bool BeginFollowing(WindowHandle window, unsigned edge, int minWidth, int minHeight);
  void Run();
  void Handle(XEvent& event);
  void PostKey(WindowHandle window, XKeyEvent& key);
};

std::unique_ptr<X11WindowDisplay> X11WindowDisplay::Connect(const char* displayName) {
  auto impl = std::make_unique<Impl>();
  impl->display = x11::OpenDisplay(displayName);
  if (!impl->display) return nullptr;
  Display* display = impl->D();
  int shapeEvent = 0, shapeError = 0;
  if (!XShapeQueryExtension(display, &shapeEvent, &shapeError)) return nullptr;
  impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wakeFd < 0) return nullptr;
  const int screen = DefaultScreen(display);
  impl->root = RootWindow(display, screen);
  impl->visual = DefaultVisual(display, screen);
  impl->depth = DefaultDepth(display, screen);
  const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  impl->wmProtocols = atom("WM_PROTOCOLS");
  impl->wmDelete = atom("WM_DELETE_WINDOW");
  impl->netWmName = atom("_NET_WM_NAME");
  impl->utf8 = atom("UTF8_STRING");
  impl->opacity = atom("_NET_WM_WINDOW_OPACITY");
  impl->netWmState = atom("_NET_WM_STATE");
  impl->stateAbove = atom("_NET_WM_STATE_ABOVE");
  impl->stateSkipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
  impl->activeWindow = atom("_NET_ACTIVE_WINDOW");
  impl->motifHints = atom("_MOTIF_WM_HINTS");
  impl->netSupported = atom("_NET_SUPPORTED");
  impl->moveResize = atom("_NET_WM_MOVERESIZE");
  // Under a compositor a window's own alpha shows: an ARGB visual.
  const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
  if (XGetSelectionOwner(display, atom(compositor.c_str())) != 0) {
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    for (int i = 0; i < count; ++i) {
      if (found[i].red_mask == 0xFF0000 && found[i].green_mask == 0xFF00 && found[i].blue_mask == 0xFF) {
        impl->visual = found[i].visual;
        impl->depth = 32;
        impl->argb = true;
        impl->colormap = XCreateColormap(display, impl->root, impl->visual, AllocNone);
        break;
      }
    }
    if (found != nullptr) XFree(found);
  }
  // A remote server cannot share memory with this process.
  const char* name = DisplayString(display);
  impl->shm = XShmQueryExtension(display) && name != nullptr && name[0] == ':';
  Impl* running = impl.get();
  impl->events = std::thread([running] { running->Run(); });
  return std::unique_ptr<X11WindowDisplay>(new X11WindowDisplay(std::move(impl)));
}

X11WindowDisplay::X11WindowDisplay(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

X11WindowDisplay::~X11WindowDisplay() {
  Impl& impl = *m_impl;
  impl.stopping = true;
  impl.Flush();
  impl.events.join();
  MutexLock lock(impl.mutex);
  // A child's X window goes with its top-level's.
  for (auto& [window, s] : impl.surfaces) impl.Release(s, s.top == nullptr);
  impl.surfaces.clear();
  XSync(impl.D(), False);
  close(impl.wakeFd);
}

void X11WindowDisplay::WindowChanged(WindowHandle window) {
  Impl& impl = *m_impl;
  if (!IsWindow(window) || window == GetDesktopWindow()) return;
  if (IsChildWindow(window)) {
    impl.RefreshChildren(window);
    return;
  }
  WindowLook look;
  look.rect = GetWindowRect(window);
  look.shown = IsWindowVisible(window) && !IsIconic(window) && look.rect.Width() > 0 && look.rect.Height() > 0;
  look.topmost = IsTopmost(window);
  IWindowServer& own = GetInProcessWindowServer();
  look.active = own.GetForegroundWindow() == window || IsInTree(window, own.GetFocus());
  look.opacity = GetWindowOpacity(window);
  look.region = GetWindowRegion(window);
  const std::uint32_t exStyle = GetWindowExStyle(window);
  look.clickThrough = (exStyle & WS_EX_LAYERED) != 0 && (exStyle & WS_EX_TRANSPARENT) != 0;
  look.layered = (exStyle & WS_EX_LAYERED) != 0;
  look.title = GetWindowTextW(window);
  bool wantsPaint = false;
  {
    MutexLock lock(impl.mutex);
    // Asked again under the lock: a window destroyed meanwhile is not shown again.
    if (x11::IsLost(impl.D()) || !IsWindow(window)) return;
    wantsPaint = impl.Apply(window, impl.surfaces[window], look);
  }
  impl.Flush();
  impl.RefreshChildren(window);
  if (wantsPaint) RequestPaint(window);
}

void X11WindowDisplay::WindowDestroyed(WindowHandle window) {
  Impl& impl = *m_impl;
  {
    MutexLock lock(impl.mutex);
    impl.childPaints.erase(window);
    const auto found = impl.surfaces.find(window);
    if (found == impl.surfaces.end()) return;
    // Children left behind go with this window's X window.
    for (auto it = impl.surfaces.begin(); it != impl.surfaces.end();) {
      if (it->second.top != window) {
        ++it;
        continue;
      }
      impl.Release(it->second, false);
      it = impl.surfaces.erase(it);
    }
    impl.Release(found->second, true);
    impl.surfaces.erase(found);
  }
  impl.Flush();
}

void X11WindowDisplay::RequestPaint(WindowHandle window) {
  Impl& impl = *m_impl;
  if (IsChildWindow(window)) {
    impl.RequestChildPaint(window);
    return;
  }
  {
    MutexLock lock(impl.mutex);
    const auto found = impl.surfaces.find(window);
    if (found == impl.surfaces.end() || !found->second.mapped || found->second.paintPending) return;
    found->second.paintPending = true;
  }
  const auto lost = [&impl, window] {
    MutexLock lock(impl.mutex);
    if (const auto found = impl.surfaces.find(window); found != impl.surfaces.end()) found->second.paintPending = false;
  };
  if (!PostMessageW(window, WM_PAINT, 0, 0, lost)) lost();
}

void X11WindowDisplay::Present(WindowHandle window, const WindowFrame& frame, const Rect& damage) {
  Impl& impl = *m_impl;
  if (frame.argb == nullptr || frame.width <= 0 || frame.height <= 0) return;
  {
    MutexLock lock(impl.mutex);
    const auto found = impl.surfaces.find(window);
    if (found == impl.surfaces.end() || x11::IsLost(impl.D())) return;
    Impl::Surface& s = found->second;
    s.paintPending = false;
    Rect area = damage;
    if (s.width != frame.width || s.height != frame.height || s.image == nullptr) {
      impl.SizeFrame(s, frame.width, frame.height);
      area = Rect{0, 0, frame.width, frame.height};
    }
    if (s.image == nullptr) return;
    area = Intersect(area, Rect{0, 0, frame.width, frame.height});
    for (long y = area.top; y < area.bottom; ++y) {
      const std::uint32_t* from = frame.argb + static_cast<std::size_t>(y) * frame.width;
      std::uint32_t* to = impl.Row(s, static_cast<int>(y));
      if (impl.argb) {
        for (long x = area.left; x < area.right; ++x) to[x] = Premultiplied(from[x]);
      } else {
        std::memcpy(to + area.left, from + area.left, static_cast<std::size_t>(area.Width()) * 4);
      }
    }
    impl.Put(s, area);
    if (impl.ShapedByAlpha(s.shows)) impl.ShapeByAlpha(s, area);
  }
  impl.Flush();
}

void X11WindowDisplay::WatchShown(WindowHandle child, std::function<void(bool shown)> shown) {
  Impl& impl = *m_impl;
  if (!IsWindow(child) || !IsChildWindow(child)) return;
  impl.AddChild(child);
  {
    MutexLock lock(impl.mutex);
    const auto found = impl.surfaces.find(child);
    if (found == impl.surfaces.end()) return;
    found->second.watcher = std::move(shown);
    found->second.toldShown = false;
  }
  WindowChanged(GetTopLevelWindow(child));
}

void X11WindowDisplay::ShowPointer(CursorHandle shape, bool visible) {
  Impl& impl = *m_impl;
  {
    MutexLock lock(impl.mutex);
    if (x11::IsLost(impl.D())) return;
    const Cursor cursor = impl.PointerCursor(shape, visible);
    if (cursor == impl.pointer) return;
    impl.pointer = cursor;
    for (const auto& [window, s] : impl.surfaces) {
      if (s.created && s.top == nullptr) XDefineCursor(impl.D(), s.xwindow, cursor);
    }
  }
  XFlush(impl.D());
}

bool X11WindowDisplay::BeginMove(WindowHandle window) { return m_impl->BeginFollowing(window, 0, 1, 1); }

bool X11WindowDisplay::BeginSize(WindowHandle window, unsigned edge, int minWidth, int minHeight) {
  return m_impl->BeginFollowing(window, edge, minWidth, minHeight);
}

bool X11WindowDisplay::Impl::BeginFollowing(WindowHandle window, unsigned edge, int minWidth, int minHeight) {
  if (x11::IsLost(D())) return false;
  const bool managerMoves = ManagerMoves();
  {
    MutexLock lock(mutex);
    const auto found = surfaces.find(window);
    // A release already seen ended the press: there is nothing to follow.
    if (found == surfaces.end() || found->second.top != nullptr || !found->second.mapped ||
        !found->second.leftHeld || move.window != nullptr) {
      return false;
    }
    Surface& s = found->second;
    if (managerMoves && !s.overrideRedirect) {
      // The manager takes the pointer once we let go of the press's grab;
      // sent under the lock, so a release that comes first cancels after it.
      XUngrabPointer(D(), CurrentTime);
      if (edge != 0) {
        XSizeHints hints{};
        hints.flags = PMinSize;
        hints.min_width = minWidth;
        hints.min_height = minHeight;
        XSetWMNormalHints(D(), s.xwindow, &hints);
      }
      SendMoveResize(s, ManagerDirectionOf(edge));
      s.managerMoving = true;
    } else {
      move =
          OwnMove{window, s.xwindow, s.pressRootX, s.pressRootY, s.pressRect, false, edge, minWidth, minHeight};
    }
  }
  Flush();  // wakes the event thread, which grabs the pointer for our own move
  return true;
}

unsigned long X11WindowDisplay::XWindowOf(WindowHandle window) const {
  MutexLock lock(m_impl->mutex);
  const auto found = m_impl->surfaces.find(window);
  return found != m_impl->surfaces.end() ? found->second.xwindow : 0;
}

void X11WindowDisplay::Impl::Run() {
  Display* d = D();
  while (!stopping) {
    while (!stopping && !x11::IsLost(d) && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      Handle(event);
    }
    if (stopping || x11::IsLost(d)) return;
    pollfd waits[2] = {{ConnectionNumber(d), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if ((waits[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wakeFd, &count, sizeof count);
      StartOwnMove();
    }
    if ((waits[0].revents & (POLLHUP | POLLERR)) != 0) {
      XNoOp(d);
      XFlush(d);  // lets Xlib see the closed socket and call the lost-server handler
    }
  }
}

void X11WindowDisplay::Impl::PostKey(WindowHandle window, XKeyEvent& key) {
  char bytes[32] = {};
  KeySym typed = 0;
  const int count = XLookupString(&key, bytes, sizeof bytes, &typed, nullptr);
  const unsigned vk = VirtualKeyOfKeysym(XLookupKeysym(&key, 0));
  const bool press = key.type == KeyPress;
  const bool alt = (key.state & Mod1Mask) != 0;
  unsigned message = press ? WM_KEYDOWN : WM_KEYUP;
  if (alt || vk == VK_MENU) message = press ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  Lparam info = 1 | static_cast<Lparam>((key.keycode - 8) & 0xFF) << 16;
  if (!press) info |= Lparam{3} << 30;
  // Keys go to the focus window when it lies in this window's top-level's
  // tree: a child under the pointer does not take them from it.
  const WindowHandle focus = GetInProcessWindowServer().GetFocus();
  const WindowHandle target = focus != nullptr && IsInTree(GetTopLevelWindow(window), focus) ? focus : window;
  if (vk != 0) PostMessageW(target, message, vk, info);
  if (!press) return;
  char32_t character = 0;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (count == 1 && first < 0x20) {
    character = first;  // Return, Tab, Backspace, Escape and Ctrl with a letter, as the system types them
  } else if (count > 0 || (typed >> 24) == 0x01) {
    character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(typed));
  }
  if (character == 0 || character == 0x7F) return;
  for (const char16_t unit : ToUtf16(std::wstring(1, static_cast<wchar_t>(character)))) {
    PostMessageW(target, alt ? 0x0106u /* WM_SYSCHAR */ : WM_CHAR, unit, info);
  }
}

void X11WindowDisplay::Impl::Handle(XEvent& event) {
  WindowHandle window = nullptr;
  {
    MutexLock lock(mutex);
    const auto found = byXWindow.find(event.xany.window);
    if (found == byXWindow.end()) return;
    window = found->second;
  }
  switch (event.type) {
    case Expose: {
      bool painted = false;
      {
        MutexLock lock(mutex);
        const auto found = surfaces.find(window);
        if (found == surfaces.end()) return;
        Surface& s = found->second;
        if (s.image != nullptr) {
          const XExposeEvent& e = event.xexpose;
          Put(s, Rect{e.x, e.y, e.x + e.width, e.y + e.height});
          painted = true;
        }
        painted = painted || s.top != nullptr;  // a child's frames come when they come
      }
      XSync(D(), False);
      if (painted) return;
      // Not painted yet: the program paints it.
      bool post = false;
      {
        MutexLock lock(mutex);
        if (const auto found = surfaces.find(window); found != surfaces.end() && !found->second.paintPending) {
          found->second.paintPending = post = true;
        }
      }
      if (post) PostMessageW(window, WM_PAINT, 0, 0);
      return;
    }
    case MotionNotify: {
      XEvent later;
      while (XCheckTypedWindowEvent(D(), event.xany.window, MotionNotify, &later)) event = later;
      const XMotionEvent& e = event.xmotion;
      {
        MutexLock lock(mutex);
        if (move.window == window) {
          FollowPointer(e.x_root, e.y_root);
          XFlush(D());
          return;  // the window moves: no mouse move of its own
        }
      }
      PostSetCursor(window, WM_MOUSEMOVE);
      PostMessageW(window, WM_MOUSEMOVE, MouseKeys(e.state), PackPoint(e.x, e.y));
      return;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      const bool press = event.type == ButtonPress;
      if (e.button == Button4 || e.button == Button5) {
        if (!press) return;
        const long delta = e.button == Button4 ? kWheelDelta : -kWheelDelta;
        const Wparam wParam = MouseKeys(e.state) | (static_cast<Wparam>(delta & 0xFFFF) << 16);
        PostMessageW(window, WM_MOUSEWHEEL, wParam, PackPoint(e.x_root, e.y_root));
        return;
      }
      if (e.button == Button1) {
        MutexLock lock(mutex);
        const auto found = surfaces.find(window);
        if (found == surfaces.end()) return;
        Surface& s = found->second;
        s.leftHeld = press;
        if (press) {
          s.managerMoving = false;  // a manager that took the last move saw its release
          s.pressRootX = e.x_root;
          s.pressRootY = e.y_root;
          s.pressRect = s.shows.rect;
        } else {
          if (s.managerMoving) {
            // The manager has not taken the pointer: the move is off.
            SendMoveResize(s, kMoveResizeCancel);
            s.managerMoving = false;
            XFlush(D());
          }
          if (move.window == window) {
            FollowPointer(e.x_root, e.y_root);
            EndOwnMove();
            XFlush(D());
            return;  // the end of the caption's press, not a release on the window
          }
        }
      }
      unsigned message = 0;
      Wparam pressed = 0;
      switch (e.button) {
        case Button1:
          message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          pressed = MK_LBUTTON;
          break;
        case Button2:
          message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          pressed = MK_MBUTTON;
          break;
        case Button3:
          message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          pressed = MK_RBUTTON;
          break;
        default:
          return;
      }
      if (press && e.button == Button1) {
        const unsigned doubleClick = GetInProcessWindowServer().GetDoubleClickTime();
        MutexLock lock(mutex);
        if (surfaces.count(window) == 0) return;
        const LastPress& last = lastPress;
        const bool second = last.window == window && !last.wasDouble && e.time - last.time <= doubleClick &&
                            std::abs(e.x - last.x) <= kDoubleClickSlop && std::abs(e.y - last.y) <= kDoubleClickSlop;
        if (second) message = WM_LBUTTONDBLCLK;
        lastPress = LastPress{window, e.time, e.x, e.y, second};
      }
      // The state is from before the event: the button's own bit follows it.
      Wparam keys = MouseKeys(e.state);
      keys = press ? keys | pressed : keys & ~pressed;
      if (press) PostSetCursor(window, message);
      PostMessageW(window, message, keys, PackPoint(e.x, e.y));
      return;
    }
    case KeyPress:
    case KeyRelease:
      PostKey(window, event.xkey);
      return;
    case FocusIn:
    case FocusOut: {
      const XFocusChangeEvent& e = event.xfocus;
      if (e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyInferior || e.detail == NotifyPointer) {
        return;
      }
      IWindowServer& own = GetInProcessWindowServer();
      if (event.type == FocusIn) {
        {
          MutexLock lock(mutex);
          xFocus = event.xany.window;
        }
        own.SetForegroundWindow(window);
      } else {
        {
          MutexLock lock(mutex);
          if (xFocus == event.xany.window) xFocus = 0;
        }
        if (IsInTree(window, own.GetFocus())) own.SetFocus(nullptr);
      }
      return;
    }
    case ClientMessage:
      if (event.xclient.message_type == wmProtocols && static_cast<::Atom>(event.xclient.data.l[0]) == wmDelete) {
        // A disabled window is a modal dialog's owner: closing it would free
        // it under the dialog's handler, so the request waits for the user
        // to end the dialog, as the system's own windows behave.
        if (IsWindowEnabled(window)) PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return;
    case ConfigureNotify: {
      Rect moved;
      {
        MutexLock lock(mutex);
        const auto found = surfaces.find(window);
        if (found == surfaces.end() || found->second.overrideRedirect) return;  // our own moves
        if (event.xconfigure.serial < found->second.lastMoveSerial) return;
      }
      const XConfigureEvent& e = event.xconfigure;
      int x = e.x, y = e.y;
      if (!e.send_event) {
        // Inside a manager's frame: where the window's corner lies on the screen.
        Window child = 0;
        XTranslateCoordinates(D(), e.window, root, 0, 0, &x, &y, &child);
      }
      moved = Rect{x, y, x + e.width, y + e.height};
      MutexLock lock(mutex);
      const auto found = surfaces.find(window);
      if (found == surfaces.end() || found->second.shows.rect == moved) return;
      // The program may have moved the window while the lock was free: the
      // corner read above is then the new move's, the size this event's.
      if (e.serial < found->second.lastMoveSerial) return;
      NoteMoved(window, found->second, moved);
      return;
    }
    default:
      return;
  }
}

}  // namespace os
