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

#include "os/thread_annotations.h"
#include "os/window_system.h"

namespace os {
// The window system's one lock: every window, every thread queue and the
// window system's state. Never destroyed: threads that exit late still take it.
Mutex& WindowLock();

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
  bool done GUARDED_BY(WindowLock()) = false;
  bool handled GUARDED_BY(WindowLock()) = false;  // false when the receiver went away first
  Lresult result GUARDED_BY(WindowLock()) = 0;
};

struct Timer {
  std::int64_t periodMs = 0;
  std::int64_t dueMs = 0;
  std::shared_ptr<const TimerProc> proc;  // null: WM_TIMER to the window procedure
};

using TimerKey = std::pair<WindowObject*, std::uintptr_t>;

// One per thread that uses the window system; wake is signalled whenever
// something arrives for the thread.
struct ThreadQueue {
  std::thread::id thread;
  std::condition_variable wake;
  std::deque<PostedMessage> posted GUARDED_BY(WindowLock());
  std::deque<std::shared_ptr<SentMessage>> sent GUARDED_BY(WindowLock());
  std::map<TimerKey, Timer> timers GUARDED_BY(WindowLock());
  bool quitPending GUARDED_BY(WindowLock()) = false;
  int quitCode GUARDED_BY(WindowLock()) = 0;
  bool ended GUARDED_BY(WindowLock()) = false;  // the thread has exited: nothing reaches it any more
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
  // The rest changes under WindowLock().
  bool alive GUARDED_BY(WindowLock()) = true;        // IsWindow
  bool destroying GUARDED_BY(WindowLock()) = false;  // DestroyWindow has begun
  bool closed GUARDED_BY(WindowLock()) = false;      // WM_DESTROY done: no posts, sends or timers reach it any more
  std::shared_ptr<const WindowProc> proc GUARDED_BY(WindowLock());
  std::wstring title GUARDED_BY(WindowLock());
  std::uint32_t style GUARDED_BY(WindowLock()) = 0;    // WS_VISIBLE is the shown state
  std::uint32_t exStyle GUARDED_BY(WindowLock()) = 0;  // WS_EX_TOPMOST is the topmost state
  WindowObject* parent GUARDED_BY(WindowLock()) = nullptr;
  Rect rect GUARDED_BY(WindowLock());        // in the parent's client area for a child, else on the screen
  Rect normalRect GUARDED_BY(WindowLock());  // restored after a maximise
  bool minimized GUARDED_BY(WindowLock()) = false;
  bool maximized GUARDED_BY(WindowLock()) = false;
  bool enabled GUARDED_BY(WindowLock()) = true;
  int opacity GUARDED_BY(WindowLock()) = 255;
  WindowRegion region GUARDED_BY(WindowLock());
  void* userData GUARDED_BY(WindowLock()) = nullptr;
};

namespace window_system_detail {

inline constexpr int kDefaultScreenWidth = 1920;
inline constexpr int kDefaultScreenHeight = 1080;

struct State {
  // Every window, dead ones too, oldest first.
  std::vector<std::unique_ptr<WindowObject>> created GUARDED_BY(WindowLock());
  std::unordered_set<WindowObject*> known GUARDED_BY(WindowLock());             // the same, for handle checks
  // Live windows, front first; topmost lead.
  std::vector<WindowObject*> zOrder GUARDED_BY(WindowLock());
  std::map<std::thread::id, std::shared_ptr<ThreadQueue>> queues GUARDED_BY(WindowLock());
  // The in-process window server's part (os/window_server.h).
  WindowObject* focus GUARDED_BY(WindowLock()) = nullptr;
  WindowObject* foreground GUARDED_BY(WindowLock()) = nullptr;
  Point cursor GUARDED_BY(WindowLock());
  int screenWidth GUARDED_BY(WindowLock()) = kDefaultScreenWidth;
  int screenHeight GUARDED_BY(WindowLock()) = kDefaultScreenHeight;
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

using Lock = MutexLock;

// ---- queues (window_queues.cpp)

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> FindQueueLocked(std::thread::id thread) REQUIRES(WindowLock());
// A send that will never be handled: its sender gets 0.
void FailSendLocked(SentMessage& sent, Graveyard& graveyard) REQUIRES(WindowLock());
Lresult CallProc(const std::shared_ptr<const WindowProc>& proc, WindowObject* window, unsigned message,
                 Wparam wParam, Lparam lParam);

// ---- windows (window_tree.cpp)

WindowObject* FindLocked(WindowHandle handle) REQUIRES(WindowLock());
// A window that still takes messages and timers.
WindowObject* AcceptingLocked(WindowHandle handle) REQUIRES(WindowLock());
bool IsChildLocked(const WindowObject* window) REQUIRES(WindowLock());
// Past WM_DESTROY: the window leaves the screen and its queue.
void CloseLocked(WindowObject* window, Graveyard& graveyard) REQUIRES(WindowLock());
void KillLocked(WindowObject* window, Graveyard& graveyard) REQUIRES(WindowLock());
// ---- window ids (window_ids.cpp): forgotten with the windows.
void ForgetWindowIds();

}  // namespace window_system_detail
}  // namespace os
