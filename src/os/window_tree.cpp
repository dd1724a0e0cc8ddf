// The window system's window tree: creation and destruction, state and
// geometry, z-order, and the in-process window server's focus, foreground
// and screen.
#include <algorithm>

#include "os/input.h"
#include "os/window_display.h"
#include "os/window_server.h"
#include "os/window_system_internal.h"

namespace os {
namespace window_system_detail {

WindowObject* FindLocked(WindowHandle handle) REQUIRES(WindowLock()) {
  if (handle == nullptr || S().known.count(handle) == 0) return nullptr;
  return handle->alive ? handle : nullptr;
}

// A window that still takes messages and timers.
WindowObject* AcceptingLocked(WindowHandle handle) REQUIRES(WindowLock()) {
  WindowObject* window = FindLocked(handle);
  return window != nullptr && !window->closed ? window : nullptr;
}

bool IsChildLocked(const WindowObject* window) REQUIRES(WindowLock()) {
  return (window->style & WS_CHILD) != 0 && window->parent != nullptr;
}

}  // namespace window_system_detail

using namespace window_system_detail;

namespace {

constexpr Rect kDefaultWindowRect{0, 0, 100, 100};
constexpr Wparam kSizeRestored = 0;
constexpr Wparam kSizeMinimized = 1;
constexpr Wparam kSizeMaximized = 2;

// ---- window lookup -------------------------------------------------------------




bool IsTopmostLocked(const WindowObject* window) REQUIRES(WindowLock()) {
  return !IsChildLocked(window) && (window->exStyle & WS_EX_TOPMOST) != 0;
}

WindowObject* RootLocked(WindowObject* window) REQUIRES(WindowLock()) {
  while (IsChildLocked(window)) window = window->parent;
  return window;
}

bool IsAncestorLocked(const WindowObject* ancestor, const WindowObject* window) REQUIRES(WindowLock()) {
  for (const WindowObject* at = window; at != nullptr; at = at->parent) {
    if (at == ancestor) return true;
  }
  return false;
}

Rect ScreenRectLocked(const WindowObject* window) REQUIRES(WindowLock()) {
  Rect rect = window->rect;
  if (IsChildLocked(window)) {
    const Rect parent = ScreenRectLocked(window->parent);
    rect.left += parent.left;
    rect.right += parent.left;
    rect.top += parent.top;
    rect.bottom += parent.top;
  }
  return rect;
}

// Shown, and so is every parent of a child.
bool VisibleLocked(const WindowObject* window) REQUIRES(WindowLock()) {
  if ((window->style & WS_VISIBLE) == 0) return false;
  return !IsChildLocked(window) || VisibleLocked(window->parent);
}

// ---- z-order ---------------------------------------------------------------------

void RemoveFromZOrderLocked(WindowObject* window) REQUIRES(WindowLock()) {
  auto& order = S().zOrder;
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
}

// To the front of its band: the topmost windows, or the others behind them.
void BringToFrontLocked(WindowObject* window) REQUIRES(WindowLock()) {
  RemoveFromZOrderLocked(window);
  auto& order = S().zOrder;
  auto at = order.begin();
  if (!IsTopmostLocked(window)) {
    at = std::find_if(order.begin(), order.end(), [](WindowObject* w) REQUIRES(WindowLock()) { return !IsTopmostLocked(w); });
  }
  order.insert(at, window);
}

// Directly behind another window, taking over its band.
void PlaceBehindLocked(WindowObject* window, WindowObject* before) REQUIRES(WindowLock()) {
  if (IsTopmostLocked(before)) {
    window->exStyle |= WS_EX_TOPMOST;
  } else {
    window->exStyle &= ~WS_EX_TOPMOST;
  }
  RemoveFromZOrderLocked(window);
  auto& order = S().zOrder;
  order.insert(std::find(order.begin(), order.end(), before) + 1, window);
}

void ReorderLocked(WindowObject* window, WindowHandle insertAfter) REQUIRES(WindowLock()) {
  if (insertAfter == HWND_TOPMOST) {
    window->exStyle |= WS_EX_TOPMOST;
    BringToFrontLocked(window);
  } else if (insertAfter == HWND_NOTOPMOST) {
    window->exStyle &= ~WS_EX_TOPMOST;
    BringToFrontLocked(window);
  } else if (insertAfter == HWND_TOP) {
    BringToFrontLocked(window);
  } else if (WindowObject* before = FindLocked(insertAfter); before != nullptr && before != window) {
    PlaceBehindLocked(window, before);
  }
}

// Focus and activation notices: a direct call on the owner thread, posted to
// another thread (the system, too, changes activation across threads
// asynchronously), so a thread that does not pump cannot stall the caller.
void Notify(WindowObject* window, unsigned message, Wparam wParam, Lparam lParam) {
  if (window == nullptr) return;
  if (GetWindowThread(window) == std::this_thread::get_id()) {
    SendMessageW(window, message, wParam, lParam);
  } else {
    PostMessageW(window, message, wParam, lParam);
  }
}

struct GeometryChange {
  WindowObject* window = nullptr;
  bool shownChanged = false;
  bool shown = false;
  bool moved = false;
  bool sized = false;
  Rect rect;
  Wparam sizeKind = kSizeRestored;
};

Wparam SizeKindLocked(const WindowObject* window) REQUIRES(WindowLock()) {
  if (window->minimized) return kSizeMinimized;
  return window->maximized ? kSizeMaximized : kSizeRestored;
}

// What the procedure hears of a change: sent, so from another thread it
// runs on the owner thread as the system does.
void Deliver(const GeometryChange& change) {
  if (change.shownChanged) SendMessageW(change.window, WM_SHOWWINDOW, change.shown ? 1 : 0, 0);
  if (change.moved) SendMessageW(change.window, WM_MOVE, 0, PackPoint(change.rect.left, change.rect.top));
  if (change.sized) {
    SendMessageW(change.window, WM_SIZE, change.sizeKind,
                 PackPoint(change.rect.Width(), change.rect.Height()));
  }
}

void SetRectLocked(WindowObject* window, const Rect& rect, GeometryChange& change) REQUIRES(WindowLock()) {
  const Rect old = window->rect;
  window->rect = rect;
  change.moved = change.moved || old.left != rect.left || old.top != rect.top;
  change.sized = change.sized || old.Width() != rect.Width() || old.Height() != rect.Height();
  change.rect = rect;
}

void SetShownLocked(WindowObject* window, bool shown, GeometryChange& change) REQUIRES(WindowLock()) {
  const bool was = (window->style & WS_VISIBLE) != 0;
  if (shown) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~WS_VISIBLE;
  }
  change.shownChanged = was != shown;
  change.shown = shown;
}

bool Matches(const WindowObject* window, const wchar_t* className, const wchar_t* title) REQUIRES(WindowLock()) {
  return (className == nullptr || window->className == className) &&
         (title == nullptr || window->title == title);
}

WindowObject* DeepestChildLocked(WindowObject* window, Point point) REQUIRES(WindowLock());

bool HitLocked(const WindowObject* window, Point point) REQUIRES(WindowLock()) {
  if (!VisibleLocked(window) || window->minimized) return false;
  // A layered window that is transparent to the mouse lets the point through.
  const std::uint32_t clickThrough = WS_EX_LAYERED | WS_EX_TRANSPARENT;
  if ((window->exStyle & clickThrough) == clickThrough) return false;
  if (IsChildLocked(window) && !window->enabled) return false;
  return ScreenRectLocked(window).Contains(point);
}

WindowObject* DeepestChildLocked(WindowObject* window, Point point) REQUIRES(WindowLock()) {
  for (WindowObject* candidate : S().zOrder) {
    if (IsChildLocked(candidate) && candidate->parent == window && HitLocked(candidate, point)) {
      return DeepestChildLocked(candidate, point);
    }
  }
  return window;
}

}  // namespace

namespace window_system_detail {

// Past WM_DESTROY: the window leaves the screen and its queue; what was
// posted to it is lost, its timers stop and its waiting senders get 0.
void CloseLocked(WindowObject* window, Graveyard& graveyard) REQUIRES(WindowLock()) {
  State& s = S();
  window->closed = true;
  RemoveFromZOrderLocked(window);
  if (s.focus == window) s.focus = nullptr;
  if (s.foreground == window) s.foreground = nullptr;
  ThreadQueue& queue = *window->queue;
  for (auto it = queue.posted.begin(); it != queue.posted.end();) {
    if (it->window == window) {
      graveyard.posts.push_back(std::move(*it));
      it = queue.posted.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = queue.timers.begin(); it != queue.timers.end();) {
    if (it->first.first == window) {
      graveyard.timerProcs.push_back(std::move(it->second.proc));
      it = queue.timers.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = queue.sent.begin(); it != queue.sent.end();) {
    if ((*it)->window == window) {
      FailSendLocked(**it, graveyard);
      it = queue.sent.erase(it);
    } else {
      ++it;
    }
  }
}

void KillLocked(WindowObject* window, Graveyard& graveyard) REQUIRES(WindowLock()) {
  if (!window->closed) CloseLocked(window, graveyard);
  window->alive = false;
  graveyard.procs.push_back(std::move(window->proc));
  window->title.clear();
  window->title.shrink_to_fit();
  window->userData = nullptr;
}

}  // namespace window_system_detail

// ---- windows -----------------------------------------------------------------

WindowHandle CreateWindowW(const WindowCreateParams& params) {
  if (!params.proc) return nullptr;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  auto owned = std::make_unique<WindowObject>();
  WindowObject* window = owned.get();
  window->className = params.className;
  window->thread = std::this_thread::get_id();
  window->queue = queue;
  Rect rect = kDefaultWindowRect;
  if (params.x != CW_USEDEFAULT) {
    rect = {params.x, params.y, params.x + rect.Width(), params.y + rect.Height()};
  }
  if (params.width != CW_USEDEFAULT) {
    rect.right = rect.left + std::max(params.width, 0);
    rect.bottom = rect.top + std::max(params.height == CW_USEDEFAULT ? 0 : params.height, 0);
  }
  const std::shared_ptr<const WindowProc> proc = std::make_shared<const WindowProc>(params.proc);
  {
    State& s = S();
    MutexLock lock(WindowLock());
    window->proc = proc;
    window->title = params.title;
    window->style = params.style & ~WS_VISIBLE;
    window->exStyle = params.exStyle;
    window->rect = rect;
    window->normalRect = rect;
    if (params.parent != nullptr) {
      window->parent = FindLocked(params.parent);
      if (window->parent == nullptr) return nullptr;
    }
    s.known.insert(window);
    s.created.push_back(std::move(owned));
    BringToFrontLocked(window);
  }
  Lparam createParams = reinterpret_cast<Lparam>(&params);
  if (CallProc(proc, window, WM_CREATE, 0, createParams) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  SendMessageW(window, WM_SIZE, kSizeRestored, PackPoint(rect.Width(), rect.Height()));
  SendMessageW(window, WM_MOVE, 0, PackPoint(rect.left, rect.top));
  if ((params.style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  GetWindowDisplay().WindowChanged(window);
  return IsWindow(window) ? window : nullptr;
}

bool DestroyWindow(WindowHandle handle) {
  State& s = S();
  Lock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return false;
  if (window->thread != std::this_thread::get_id()) {
    const std::thread::id owner = window->thread;
    lock.Unlock();
    bool destroyed = false;
    SendThreadTask(owner, [&destroyed, handle] { destroyed = DestroyWindow(handle); });
    return destroyed;
  }
  if (window->destroying) return false;
  window->destroying = true;
  std::vector<WindowObject*> dependents;  // children and owned windows go first
  for (auto& other : s.created) {
    if (other->alive && other->parent == window) dependents.push_back(other.get());
  }
  std::shared_ptr<const WindowProc> proc = window->proc;
  lock.Unlock();

  for (WindowObject* dependent : dependents) DestroyWindow(dependent);
  CallProc(proc, window, WM_DESTROY, 0, 0);
  {
    Graveyard graveyard;
    Lock closing(WindowLock());
    CloseLocked(window, graveyard);
    closing.Unlock();
  }
  CallProc(proc, window, WM_NCDESTROY, 0, 0);
  Graveyard graveyard;
  Lock killing(WindowLock());
  KillLocked(window, graveyard);
  killing.Unlock();
  GetWindowDisplay().WindowDestroyed(window);
  return true;
}

bool IsWindow(WindowHandle window) {
  if (window == GetDesktopWindow()) return true;
  MutexLock lock(WindowLock());
  return FindLocked(window) != nullptr;
}

WindowHandle FindWindowW(const wchar_t* className, const wchar_t* title) {
  State& s = S();
  MutexLock lock(WindowLock());
  for (auto it = s.created.rbegin(); it != s.created.rend(); ++it) {
    WindowObject* window = it->get();
    if (window->alive && !IsChildLocked(window) && Matches(window, className, title)) return window;
  }
  return nullptr;
}

WindowHandle FindWindowExW(WindowHandle parent, WindowHandle childAfter, const wchar_t* className,
                           const wchar_t* title) {
  State& s = S();
  MutexLock lock(WindowLock());
  WindowObject* within = nullptr;
  if (parent != nullptr) {
    within = FindLocked(parent);
    if (within == nullptr) return nullptr;
  }
  bool searching = childAfter == nullptr;
  for (auto& owned : s.created) {
    WindowObject* window = owned.get();
    if (!window->alive) continue;
    const bool inScope =
        within == nullptr ? !IsChildLocked(window) : IsChildLocked(window) && window->parent == within;
    if (!inScope) continue;
    if (!searching) {
      searching = window == childAfter;
      continue;
    }
    if (Matches(window, className, title)) return window;
  }
  return nullptr;
}

std::vector<WindowHandle> EnumerateWindows() {
  State& s = S();
  MutexLock lock(WindowLock());
  std::vector<WindowHandle> windows;
  for (auto& window : s.created) {
    if (window->alive) windows.push_back(window.get());
  }
  return windows;
}

WindowHandle GetParent(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? FindLocked(window->parent) : nullptr;
}

Lparam PackPoint(long low, long high) {
  return static_cast<Lparam>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                             ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}

bool IsChildWindow(WindowHandle handle) {
  MutexLock lock(WindowLock());
  const WindowObject* window = FindLocked(handle);
  return window != nullptr && IsChildLocked(window);
}

WindowHandle GetTopLevelWindow(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? RootLocked(window) : nullptr;
}

bool SetParent(WindowHandle handle, WindowHandle parent) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return false;
  WindowObject* newParent = nullptr;
  if (parent != nullptr) {
    newParent = FindLocked(parent);
    if (newParent == nullptr || IsAncestorLocked(window, newParent)) return false;
  }
  window->parent = newParent;
  return true;
}

// A handle the window system never made names a window of another program
// (the window server reported it): the server knows its class and title.
std::wstring GetClassNameW(WindowHandle handle) {
  {
    MutexLock lock(WindowLock());
    if (handle == nullptr) return {};
    if (S().known.count(handle) != 0) {
      WindowObject* window = FindLocked(handle);
      return window != nullptr ? window->className : std::wstring();
    }
  }
  return GetWindowServer().GetForeignClassName(handle);
}

std::wstring GetWindowTextW(WindowHandle handle) {
  {
    MutexLock lock(WindowLock());
    if (handle == nullptr) return {};
    if (S().known.count(handle) != 0) {
      WindowObject* window = FindLocked(handle);
      return window != nullptr ? window->title : std::wstring();
    }
  }
  return GetWindowServer().GetForeignWindowText(handle);
}

bool SetWindowTextW(WindowHandle handle, const std::wstring& text) {
  Lock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return false;
  window->title = text;
  lock.Unlock();
  GetWindowDisplay().WindowChanged(handle);
  return true;
}

// ---- window state ------------------------------------------------------------

bool ShowWindow(WindowHandle handle, int command) {
  // Asked before the lock: the server in force may be the in-process one.
  const Rect screen{0, 0, GetScreenWidth(), GetScreenHeight()};
  GeometryChange change;
  bool wasVisible = false;
  {
    MutexLock lock(WindowLock());
    WindowObject* window = FindLocked(handle);
    if (window == nullptr) return false;
    change.window = window;
    wasVisible = (window->style & WS_VISIBLE) != 0;
    const Wparam kindBefore = SizeKindLocked(window);
    switch (command) {
      case SW_HIDE:
        SetShownLocked(window, false, change);
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        SetShownLocked(window, true, change);
        if (command == SW_RESTORE && window->minimized) {
          window->minimized = false;  // back to what it was before
        } else {
          window->minimized = false;
          if (window->maximized) SetRectLocked(window, window->normalRect, change);
          window->maximized = false;
        }
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        SetShownLocked(window, true, change);
        window->minimized = true;
        break;
      case SW_MAXIMIZE:
        SetShownLocked(window, true, change);
        window->minimized = false;
        if (!window->maximized) window->normalRect = window->rect;
        window->maximized = true;
        SetRectLocked(window, screen, change);
        break;
      default:  // SW_SHOW, SW_SHOWNOACTIVATE and the other plain shows
        SetShownLocked(window, true, change);
        break;
    }
    change.sizeKind = SizeKindLocked(window);
    change.rect = window->rect;
    if (change.sizeKind != kindBefore) change.sized = true;
  }
  Deliver(change);
  GetWindowDisplay().WindowChanged(handle);
  return wasVisible;
}

bool IsWindowVisible(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr && VisibleLocked(window);
}

bool IsIconic(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr && window->minimized;
}

bool IsZoomed(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr && window->maximized && !window->minimized;
}

bool SetWindowPos(WindowHandle handle, WindowHandle insertAfter, int x, int y, int width, int height,
                  unsigned flags) {
  GeometryChange change;
  {
    MutexLock lock(WindowLock());
    WindowObject* window = FindLocked(handle);
    if (window == nullptr) return false;
    change.window = window;
    Rect rect = window->rect;
    if ((flags & SWP_NOMOVE) == 0) rect = {x, y, x + rect.Width(), y + rect.Height()};
    if ((flags & SWP_NOSIZE) == 0) {
      rect.right = rect.left + std::max(width, 0);
      rect.bottom = rect.top + std::max(height, 0);
    }
    SetRectLocked(window, rect, change);
    change.sizeKind = SizeKindLocked(window);
    if ((flags & SWP_NOZORDER) == 0) ReorderLocked(window, insertAfter);
    // The system sends no WM_SHOWWINDOW for these two.
    if ((flags & SWP_SHOWWINDOW) != 0) window->style |= WS_VISIBLE;
    if ((flags & SWP_HIDEWINDOW) != 0) window->style &= ~WS_VISIBLE;
  }
  Deliver(change);
  GetWindowDisplay().WindowChanged(handle);
  return true;
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect GetWindowRect(WindowHandle handle) {
  if (handle == GetDesktopWindow()) return Rect{0, 0, GetScreenWidth(), GetScreenHeight()};
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? ScreenRectLocked(window) : Rect{};
}

Rect GetClientRect(WindowHandle handle) {
  if (handle == GetDesktopWindow()) return Rect{0, 0, GetScreenWidth(), GetScreenHeight()};
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? Rect{0, 0, window->rect.Width(), window->rect.Height()} : Rect{};
}

bool IsTopmost(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr && IsTopmostLocked(window);
}

std::uint32_t GetWindowStyle(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->style : 0;
}

std::uint32_t GetWindowExStyle(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->exStyle : 0;
}

// Like the system's style setters: recorded at once, no messages.
void SetWindowStyle(WindowHandle handle, std::uint32_t style) {
  {
    MutexLock lock(WindowLock());
    if (WindowObject* window = FindLocked(handle)) window->style = style;
  }
  GetWindowDisplay().WindowChanged(handle);
}

// The topmost bit changes only through SetWindowPos, as on the system.
void SetWindowExStyle(WindowHandle handle, std::uint32_t exStyle) {
  {
    MutexLock lock(WindowLock());
    if (WindowObject* window = FindLocked(handle)) {
      window->exStyle = (exStyle & ~WS_EX_TOPMOST) | (window->exStyle & WS_EX_TOPMOST);
    }
  }
  GetWindowDisplay().WindowChanged(handle);
}

void SetWindowOpacity(WindowHandle handle, int alpha) {
  {
    MutexLock lock(WindowLock());
    if (WindowObject* window = FindLocked(handle)) window->opacity = std::clamp(alpha, 0, 255);
  }
  GetWindowDisplay().WindowChanged(handle);
}

int GetWindowOpacity(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->opacity : 255;
}

void SetWindowRegion(WindowHandle handle, const WindowRegion& region) {
  {
    MutexLock lock(WindowLock());
    if (WindowObject* window = FindLocked(handle)) window->region = region;
  }
  GetWindowDisplay().WindowChanged(handle);
}

WindowRegion GetWindowRegion(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->region : WindowRegion{};
}

void SetWindowUserData(WindowHandle handle, void* data) {
  MutexLock lock(WindowLock());
  if (WindowObject* window = FindLocked(handle)) window->userData = data;
}

void* GetWindowUserData(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->userData : nullptr;
}

// ---- the in-process window server: focus, foreground, screen, cursor ---------

WindowHandle InProcessWindowServer::SetFocus(WindowHandle handle) {
  State& s = S();
  WindowObject* previous = nullptr;
  WindowObject* next = nullptr;
  WindowObject* nextRoot = nullptr;
  {
    MutexLock lock(WindowLock());
    if (handle != nullptr) {
      next = AcceptingLocked(handle);
      if (next == nullptr) return nullptr;
    }
    previous = s.focus;
    if (previous == next) return previous;
    s.focus = next;
    if (next != nullptr) nextRoot = RootLocked(next);
  }
  if (nextRoot != nullptr) GetWindowDisplay().WindowChanged(nextRoot);  // a window taking keys
  Notify(previous, WM_KILLFOCUS, reinterpret_cast<Wparam>(next), 0);
  Notify(next, WM_SETFOCUS, reinterpret_cast<Wparam>(previous), 0);
  return previous;
}

WindowHandle InProcessWindowServer::GetFocus() {
  MutexLock lock(WindowLock());
  return S().focus;
}

bool InProcessWindowServer::SetForegroundWindow(WindowHandle handle) {
  State& s = S();
  WindowObject* previousForeground = nullptr;
  WindowObject* foreground = nullptr;
  WindowObject* previousFocus = nullptr;
  WindowObject* focus = nullptr;
  {
    MutexLock lock(WindowLock());
    WindowObject* window = AcceptingLocked(handle);
    if (window == nullptr) return false;
    foreground = RootLocked(window);
    previousForeground = s.foreground;
    previousFocus = s.focus;
    s.foreground = foreground;
    BringToFrontLocked(foreground);
    if (s.focus == nullptr || !IsAncestorLocked(foreground, s.focus)) s.focus = window;
    focus = s.focus;
  }
  GetWindowDisplay().WindowChanged(foreground);
  if (previousForeground != foreground) {
    Notify(previousForeground, WM_NCACTIVATE, 0, 0);
    Notify(foreground, WM_NCACTIVATE, 1, 0);
  }
  if (previousFocus != focus) {
    Notify(previousFocus, WM_KILLFOCUS, reinterpret_cast<Wparam>(focus), 0);
    Notify(focus, WM_SETFOCUS, reinterpret_cast<Wparam>(previousFocus), 0);
  }
  return true;
}

WindowHandle InProcessWindowServer::GetForegroundWindow() {
  MutexLock lock(WindowLock());
  return S().foreground;
}

WindowHandle InProcessWindowServer::WindowFromPoint(Point screenPoint) {
  State& s = S();
  MutexLock lock(WindowLock());
  for (WindowObject* window : s.zOrder) {
    if (!IsChildLocked(window) && HitLocked(window, screenPoint)) {
      return DeepestChildLocked(window, screenPoint);
    }
  }
  return nullptr;
}

WindowHandle GetDesktopWindow() {
  // Never a live window object: only compared, so the calls that look a
  // handle up leave it alone.
  static WindowObject* const desktop = new WindowObject();
  return desktop;
}

WindowHandle ChildWindowFromPointEx(WindowHandle parentHandle, Point clientPoint, unsigned flags) {
  const bool desktop = parentHandle == GetDesktopWindow();
  const Point screenPoint = desktop ? clientPoint : ClientToScreen(parentHandle, clientPoint);
  const long screenWidth = GetScreenWidth();
  const long screenHeight = GetScreenHeight();
  MutexLock lock(WindowLock());
  WindowObject* parent = desktop ? nullptr : FindLocked(parentHandle);
  if (!desktop && parent == nullptr) return nullptr;
  const Rect bounds = desktop ? Rect{0, 0, screenWidth, screenHeight} : ScreenRectLocked(parent);
  if (!bounds.Contains(screenPoint)) return nullptr;
  for (WindowObject* candidate : S().zOrder) {
    const bool child = desktop ? !IsChildLocked(candidate) : IsChildLocked(candidate) && candidate->parent == parent;
    if (!child || !ScreenRectLocked(candidate).Contains(screenPoint)) continue;
    if ((flags & CWP_SKIPINVISIBLE) != 0 && (!VisibleLocked(candidate) || candidate->minimized)) continue;
    if ((flags & CWP_SKIPDISABLED) != 0 && !candidate->enabled) continue;
    return candidate;
  }
  return parentHandle;
}

Point ClientToScreen(WindowHandle handle, Point clientPoint) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return clientPoint;
  const Rect rect = ScreenRectLocked(window);
  return {clientPoint.x + rect.left, clientPoint.y + rect.top};
}

Point ScreenToClient(WindowHandle handle, Point screenPoint) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return screenPoint;
  const Rect rect = ScreenRectLocked(window);
  return {screenPoint.x - rect.left, screenPoint.y - rect.top};
}

namespace {

// Only a shown top-level window moves or sizes from its frame; a child goes
// with it.
bool MovesOnItsOwn(WindowHandle handle) {
  return IsWindow(handle) && handle != GetDesktopWindow() && IsWindowVisible(handle) && !IsChildWindow(handle);
}

}  // namespace

bool BeginWindowMove(WindowHandle handle) { return MovesOnItsOwn(handle) && GetWindowDisplay().BeginMove(handle); }

bool BeginWindowSize(WindowHandle handle, unsigned edge, int minWidth, int minHeight) {
  if (edge < HTLEFT || edge > HTBOTTOMRIGHT || !MovesOnItsOwn(handle)) return false;
  return GetWindowDisplay().BeginSize(handle, edge, std::max(minWidth, 1), std::max(minHeight, 1));
}

bool EnableWindow(WindowHandle handle, bool enable) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr && window->enabled;
}

Point InProcessWindowServer::GetCursorPos() {
  MutexLock lock(WindowLock());
  return S().cursor;
}

void InProcessWindowServer::SetCursorPos(Point screenPoint) {
  MutexLock lock(WindowLock());
  S().cursor = screenPoint;
}

int InProcessWindowServer::GetScreenWidth() {
  MutexLock lock(WindowLock());
  return S().screenWidth;
}

int InProcessWindowServer::GetScreenHeight() {
  MutexLock lock(WindowLock());
  return S().screenHeight;
}

void InProcessWindowServer::SetScreenSize(int width, int height) {
  MutexLock lock(WindowLock());
  S().screenWidth = std::max(width, 1);
  S().screenHeight = std::max(height, 1);
}

unsigned InProcessWindowServer::GetDoubleClickTime() { return 500; }

// Every window is in process: none belongs to another program.
std::wstring InProcessWindowServer::GetForeignClassName(WindowHandle) { return {}; }
std::wstring InProcessWindowServer::GetForeignWindowText(WindowHandle) { return {}; }

// Nothing is drawn in process: the screen is opaque black.
ScreenPixels InProcessWindowServer::CaptureScreen(const Rect& area) {
  const Rect onScreen{std::max(area.left, 0L), std::max(area.top, 0L),
                      std::min<long>(area.right, GetScreenWidth()), std::min<long>(area.bottom, GetScreenHeight())};
  if (onScreen.Width() <= 0 || onScreen.Height() <= 0) return {};
  ScreenPixels pixels;
  pixels.width = static_cast<int>(onScreen.Width());
  pixels.height = static_cast<int>(onScreen.Height());
  pixels.argb.assign(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height), 0xFF000000u);
  return pixels;
}

Lresult DefWindowProcW(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam) {
  if (message == WM_CLOSE) {
    DestroyWindow(window);
  } else if (message == WM_SETCURSOR) {
    // A child's parent chooses first; else the pointer over a client area is
    // the arrow, so a shape a control chose ends where the control does.
    if ((lParam & 0xFFFF) != HTCLIENT) return 0;
    if (IsChildWindow(window) && SendMessageW(GetParent(window), WM_SETCURSOR, wParam, lParam) != 0) {
      return 1;
    }
    SetCursor(IDC_ARROW);
  } else if (message == WM_NCLBUTTONDBLCLK) {
    if (wParam == HTCAPTION && (GetWindowStyle(window) & WS_MAXIMIZEBOX) != 0) {
      SendMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lParam);
    }
  } else if (message == WM_SYSCOMMAND) {
    switch (wParam & 0xFFF0) {  // the low four bits are the system's own
      case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
      case SC_MAXIMIZE:
        ShowWindow(window, SW_MAXIMIZE);
        break;
      case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
      case SC_CLOSE:
        SendMessageW(window, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }
  return 0;
}

// ---- test support ------------------------------------------------------------

namespace testing {

// The calling thread's windows get their destroy messages; windows left on
// other threads (tests join theirs first) go silently. Old handles become
// unknown: their tombstones are freed here.
void ResetWindowSystem() {
  window_system_detail::ForgetWindowIds();
  State& s = S();
  std::vector<WindowHandle> mine;
  {
    MutexLock lock(WindowLock());
    for (auto& window : s.created) {
      if (window->alive && window->thread == std::this_thread::get_id() && !IsChildLocked(window.get())) {
        mine.push_back(window.get());
      }
    }
  }
  for (WindowHandle window : mine) DestroyWindow(window);
  Graveyard graveyard;
  MutexLock lock(WindowLock());
  for (auto& window : s.created) {
    if (window->alive) KillLocked(window.get(), graveyard);
  }
  for (auto& entry : s.queues) {
    ThreadQueue& queue = *entry.second;
    for (auto& sent : queue.sent) FailSendLocked(*sent, graveyard);
    queue.sent.clear();
    graveyard.posts.insert(graveyard.posts.end(), std::make_move_iterator(queue.posted.begin()),
                           std::make_move_iterator(queue.posted.end()));
    queue.posted.clear();
    for (auto& timer : queue.timers) graveyard.timerProcs.push_back(std::move(timer.second.proc));
    queue.timers.clear();
    queue.quitPending = false;
    queue.quitCode = 0;
  }
  graveyard.windows = std::move(s.created);
  s.created.clear();
  s.known.clear();
  s.zOrder.clear();
  s.focus = nullptr;
  s.foreground = nullptr;
  s.cursor = Point{};
  s.screenWidth = kDefaultScreenWidth;
  s.screenHeight = kDefaultScreenHeight;
}

}  // namespace testing

}  // namespace os

