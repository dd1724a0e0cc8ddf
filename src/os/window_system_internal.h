// What the two halves of the window system share: the state behind its one
// lock, the thread queues and the window objects. Only the window system's
// own files include this.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "os/window_system.h"

namespace os {
namespace window_system_detail {

struct ThreadQueue;

// A message waiting in a thread's queue: for a window, or a thread task.
struct PostedMessage {
  WindowObject* window = nullptr;
  unsigned message = WM_NULL;
  Wparam wParam = 0;
  Lparam lParam = 0;
  std::function<void()> task;
  std::function<void()> onDropped;  // runs when the message is lost undelivered
};

// A send waiting for its receiver; the sender blocks until done.
struct SentMessage {
  WindowObject* window = nullptr;  // null for a thread task
  unsigned message = WM_NULL;
  Wparam wParam = 0;
  Lparam lParam = 0;
  std::function<void()> task;
  std::shared_ptr<ThreadQueue> sender;
  bool done = false;
  bool handled = false;  // false when the receiver went away first
  Lresult result = 0;
};

struct Timer {
  std::int64_t periodMs = 0;
  std::int64_t dueMs = 0;
  std::shared_ptr<const TimerProc> proc;  // null: WM_TIMER to the window procedure
};

using TimerKey = std::pair<WindowObject*, std::uintptr_t>;

// One per thread that uses the window system. Every field is guarded by
// State::mutex; wake is signalled whenever something arrives for the thread.
struct ThreadQueue {
  std::thread::id thread;
  std::condition_variable wake;
  std::deque<PostedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::map<TimerKey, Timer> timers;
  bool quitPending = false;
  int quitCode = 0;
  bool ended = false;  // the thread has exited: nothing reaches it any more
};

}  // namespace window_system_detail

using window_system_detail::PostedMessage;
using window_system_detail::SentMessage;
using window_system_detail::ThreadQueue;
using window_system_detail::Timer;
using window_system_detail::TimerKey;

// A window. The handle is its address; the object outlives the window as a
// tombstone (freed only by testing::ResetWindowSystem), so a handle is never
// reused and a stale handle is always safe to pass in.
struct WindowObject {
  // Fixed at creation.
  std::wstring className;
  std::thread::id thread;
  std::shared_ptr<ThreadQueue> queue;
  // The rest is guarded by State::mutex.
  bool alive = true;        // IsWindow
  bool destroying = false;  // DestroyWindow has begun
  bool closed = false;      // WM_DESTROY done: no posts, sends or timers reach it any more
  std::shared_ptr<const WindowProc> proc;
  std::wstring title;
  std::uint32_t style = 0;    // WS_VISIBLE is the shown state
  std::uint32_t exStyle = 0;  // WS_EX_TOPMOST is the topmost state
  WindowObject* parent = nullptr;
  Rect rect;        // in the parent's client area for a child, else on the screen
  Rect normalRect;  // restored after a maximise
  bool minimized = false;
  bool maximized = false;
  bool enabled = true;
  int opacity = 255;
  WindowRegion region;
  void* userData = nullptr;
};

namespace window_system_detail {

inline constexpr int kDefaultScreenWidth = 1920;
inline constexpr int kDefaultScreenHeight = 1080;

struct State {
  std::mutex mutex;  // guards every window, every thread queue, and all fields below
  std::vector<std::unique_ptr<WindowObject>> created;  // every window, dead ones too, oldest first
  std::unordered_set<WindowObject*> known;             // the same, for handle checks
  std::vector<WindowObject*> zOrder;                   // live windows, front first; topmost lead
  std::map<std::thread::id, std::shared_ptr<ThreadQueue>> queues;
  // The in-process window server's part (os/window_server.h).
  WindowObject* focus = nullptr;
  WindowObject* foreground = nullptr;
  Point cursor;
  int screenWidth = kDefaultScreenWidth;
  int screenHeight = kDefaultScreenHeight;
};

// Never destroyed: threads that exit late still find it.
State& S();

// What a state change releases: destroyed only after the lock is dropped,
// since user functions may run code of their own when they go.
struct Graveyard {
  std::vector<std::shared_ptr<const WindowProc>> procs;
  std::vector<std::shared_ptr<const TimerProc>> timerProcs;
  std::vector<std::function<void()>> tasks;
  std::deque<PostedMessage> posts;
  std::vector<std::unique_ptr<WindowObject>> windows;

  // Runs after the lock is released: lost posts tell their senders.
  ~Graveyard() {
    for (PostedMessage& post : posts) {
      if (post.onDropped) post.onDropped();
    }
  }
};

using Lock = std::unique_lock<std::mutex>;

// ---- queues (window_queues.cpp)

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> FindQueueLocked(std::thread::id thread);
// A send that will never be handled: its sender gets 0.
void FailSendLocked(SentMessage& sent, Graveyard& graveyard);
Lresult CallProc(const std::shared_ptr<const WindowProc>& proc, WindowObject* window, unsigned message,
                 Wparam wParam, Lparam lParam);

// ---- windows (window_tree.cpp)

WindowObject* FindLocked(WindowHandle handle);
// A window that still takes messages and timers.
WindowObject* AcceptingLocked(WindowHandle handle);
bool IsChildLocked(const WindowObject* window);
// Past WM_DESTROY: the window leaves the screen and its queue.
void CloseLocked(WindowObject* window, Graveyard& graveyard);
void KillLocked(WindowObject* window, Graveyard& graveyard);

}  // namespace window_system_detail
}  // namespace os
