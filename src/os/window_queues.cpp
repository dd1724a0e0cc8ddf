// The window system's queues, message loops, thread tasks and timers.
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "os/clock.h"
#include "os/window_display.h"
#include "os/window_system_internal.h"

namespace os {
namespace window_system_detail {
namespace {

constexpr std::int64_t kMinimumTimerPeriodMs = 10;

void WakeAllThreads();
void EndThreadQueue(const std::shared_ptr<ThreadQueue>& queue);

}  // namespace

}  // namespace window_system_detail

Mutex& WindowLock() {
  static Mutex* const lock = new Mutex();
  return *lock;
}

namespace window_system_detail {

State& S() {
  static State* state = [] {
    auto* created = new State;
    AddClockListener(WakeAllThreads);
    return created;
  }();
  return *state;
}

namespace {

void WakeAllThreads() {
  State& s = S();
  MutexLock lock(WindowLock());
  for (auto& entry : s.queues) entry.second->wake.notify_all();
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) EndThreadQueue(queue);
  }
};
thread_local QueueHolder t_queue;

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->thread = std::this_thread::get_id();
    State& s = S();
    MutexLock lock(WindowLock());
    s.queues[queue->thread] = queue;
    t_queue.queue = queue;
  }
  return t_queue.queue;
}

std::shared_ptr<ThreadQueue> FindQueueLocked(std::thread::id thread) REQUIRES(WindowLock()) {
  State& s = S();
  auto it = s.queues.find(thread);
  if (it == s.queues.end() || it->second->ended) return nullptr;
  return it->second;
}

void FailSendLocked(SentMessage& sent, Graveyard& graveyard) REQUIRES(WindowLock()) {
  if (sent.task) graveyard.tasks.push_back(std::move(sent.task));
  sent.done = true;
  sent.handled = false;
  sent.result = 0;
  sent.sender->wake.notify_all();
}

Lresult CallProc(const std::shared_ptr<const WindowProc>& proc, WindowObject* window, unsigned message,
                 Wparam wParam, Lparam lParam) {
  return proc ? (*proc)(window, message, wParam, lParam) : 0;
}

namespace {

void EndThreadQueueKilling(const std::shared_ptr<ThreadQueue>& queue, std::vector<WindowHandle>& killed);

// A thread that exits takes its windows with it. They die without
// WM_DESTROY (the thread is gone, and with it what its procedures used), and
// every send still waiting for the thread fails.
void EndThreadQueue(const std::shared_ptr<ThreadQueue>& queue) {
  std::vector<WindowHandle> killed;
  EndThreadQueueKilling(queue, killed);
  for (WindowHandle window : killed) GetWindowDisplay().WindowDestroyed(window);
}

void EndThreadQueueKilling(const std::shared_ptr<ThreadQueue>& queue, std::vector<WindowHandle>& killed) {
  Graveyard graveyard;
  State& s = S();
  Lock lock(WindowLock());
  queue->ended = true;
  for (auto& window : s.created) {
    if (window->alive && window->queue == queue) {
      KillLocked(window.get(), graveyard);
      killed.push_back(window.get());
    }
  }
  for (auto& sent : queue->sent) FailSendLocked(*sent, graveyard);
  queue->sent.clear();
  graveyard.posts.insert(graveyard.posts.end(), std::make_move_iterator(queue->posted.begin()),
                         std::make_move_iterator(queue->posted.end()));
  queue->posted.clear();
  for (auto& timer : queue->timers) graveyard.timerProcs.push_back(std::move(timer.second.proc));
  queue->timers.clear();
  auto it = s.queues.find(queue->thread);
  if (it != s.queues.end() && it->second == queue) s.queues.erase(it);
}

// ---- handling one message ----------------------------------------------------------

std::shared_ptr<const WindowProc> AcceptingProcLocked(WindowObject* window) REQUIRES(WindowLock()) {
  WindowObject* target = AcceptingLocked(window);
  return target != nullptr ? target->proc : nullptr;
}


// Each Handle...Locked runs the user code with the lock dropped.
bool HandleSentLocked(Lock& lock, ThreadQueue& queue) REQUIRES(WindowLock()) {
  if (queue.sent.empty()) return false;
  std::shared_ptr<SentMessage> sent = std::move(queue.sent.front());
  queue.sent.pop_front();
  std::function<void()> task = std::move(sent->task);
  std::shared_ptr<const WindowProc> proc =
      sent->window != nullptr ? AcceptingProcLocked(sent->window) : nullptr;
  const bool deliverable = task || proc;
  lock.Unlock(WindowLock());
  Lresult result = 0;
  if (task) {
    task();
    task = nullptr;
  } else {
    result = CallProc(proc, sent->window, sent->message, sent->wParam, sent->lParam);
  }
  proc.reset();
  lock.Lock(WindowLock());
  sent->result = result;
  sent->handled = deliverable;
  sent->done = true;
  sent->sender->wake.notify_all();
  return true;
}

bool HandlePostedLocked(Lock& lock, ThreadQueue& queue) REQUIRES(WindowLock()) {
  if (queue.posted.empty()) return false;
  PostedMessage posted = std::move(queue.posted.front());
  queue.posted.pop_front();
  std::shared_ptr<const WindowProc> proc = posted.task ? nullptr : AcceptingProcLocked(posted.window);
  lock.Unlock(WindowLock());
  if (posted.task) {
    posted.task();
    posted.task = nullptr;
  } else if (proc) {
    CallProc(proc, posted.window, posted.message, posted.wParam, posted.lParam);
  } else if (posted.onDropped) {
    posted.onDropped();  // its window went away before the message arrived
  }
  posted.onDropped = nullptr;
  proc.reset();
  lock.Lock(WindowLock());
  return true;
}

// Fires the earliest due timer not in skip. A timer that fell behind fires
// once and keeps its cadence from the next period that is still ahead.
bool HandleTimerLocked(Lock& lock, ThreadQueue& queue, std::set<TimerKey>* skip) REQUIRES(WindowLock()) {
  const std::int64_t now = GetClock().NowMs();
  auto due = queue.timers.end();
  for (auto it = queue.timers.begin(); it != queue.timers.end(); ++it) {
    if (it->second.dueMs > now || (skip != nullptr && skip->count(it->first) != 0)) continue;
    if (due == queue.timers.end() || it->second.dueMs < due->second.dueMs) due = it;
  }
  if (due == queue.timers.end()) return false;
  const TimerKey key = due->first;
  Timer& timer = due->second;
  timer.dueMs += timer.periodMs;
  if (timer.dueMs <= now) timer.dueMs = now + timer.periodMs;
  if (skip != nullptr) skip->insert(key);
  std::shared_ptr<const TimerProc> timerProc = timer.proc;
  std::shared_ptr<const WindowProc> proc = timerProc ? nullptr : AcceptingProcLocked(key.first);
  lock.Unlock(WindowLock());
  if (timerProc) {
    (*timerProc)(key.first, WM_TIMER, key.second, static_cast<std::uint32_t>(now));
  } else {
    CallProc(proc, key.first, WM_TIMER, key.second, 0);
  }
  timerProc.reset();
  proc.reset();
  lock.Lock(WindowLock());
  return true;
}

enum class Pumped { Message, Quit, Nothing };

// Sends first, then posts, then the quit, then timers, as the system orders them.
Pumped PumpOneLocked(Lock& lock, ThreadQueue& queue) REQUIRES(WindowLock()) {
  if (HandleSentLocked(lock, queue) || HandlePostedLocked(lock, queue)) return Pumped::Message;
  if (queue.quitPending) return Pumped::Quit;
  if (HandleTimerLocked(lock, queue, nullptr)) return Pumped::Message;
  return Pumped::Nothing;
}

// Sleeps until something arrives or the next timer is due, and not a moment
// more often: posts, sends, thread tasks and timer changes notify the queue,
// and the clock listener wakes every loop when the time in force jumps (a
// manual clock moved, another clock installed), so no periodic wake-up is
// needed to notice them.
void WaitLocked(Lock& lock, ThreadQueue& queue) REQUIRES(WindowLock()) {
  std::optional<std::int64_t> nextDue;
  for (const auto& entry : queue.timers) {
    if (!nextDue || entry.second.dueMs < *nextDue) nextDue = entry.second.dueMs;
  }
  if (!nextDue) {
    lock.Wait(queue.wake);
    return;
  }
  const std::int64_t waitMs = std::max<std::int64_t>(*nextDue - GetClock().NowMs(), 1);
  lock.WaitFor(queue.wake, std::chrono::milliseconds(waitMs));
}

// Blocks the sender until its send is done, handling the sends that reach it.
void WaitForReplyLocked(Lock& lock, ThreadQueue& self, const SentMessage& sent) REQUIRES(WindowLock()) {
  while (!sent.done) {
    if (!HandleSentLocked(lock, self)) lock.Wait(self.wake);
  }
}

// Queues a send to another thread and waits for it.
std::shared_ptr<SentMessage> SendAcrossLocked(Lock& lock, ThreadQueue& self, ThreadQueue& target,
                                              std::shared_ptr<SentMessage> sent) REQUIRES(WindowLock()) {
  target.sent.push_back(sent);
  target.wake.notify_all();
  WaitForReplyLocked(lock, self, *sent);
  return sent;
}

}  // namespace
}  // namespace window_system_detail

using namespace window_system_detail;

// ---- messages ----------------------------------------------------------------

bool PostMessageW(WindowHandle handle, unsigned message, Wparam wParam, Lparam lParam) {
  return PostMessageW(handle, message, wParam, lParam, {});
}

bool PostMessageW(WindowHandle handle, unsigned message, Wparam wParam, Lparam lParam,
                  std::function<void()> onDropped) {
  MutexLock lock(WindowLock());
  WindowObject* window = AcceptingLocked(handle);
  if (window == nullptr || window->queue->ended) return false;
  ThreadQueue& queue = *window->queue;
  if (message == WM_QUIT) {
    queue.quitPending = true;
    queue.quitCode = static_cast<int>(wParam);
  } else {
    queue.posted.push_back(PostedMessage{window, message, wParam, lParam, {}, std::move(onDropped)});
  }
  queue.wake.notify_all();
  return true;
}

Lresult SendMessageW(WindowHandle handle, unsigned message, Wparam wParam, Lparam lParam) {
  std::shared_ptr<ThreadQueue> self = CurrentQueue();
  Lock lock(WindowLock());
  WindowObject* window = AcceptingLocked(handle);
  if (window == nullptr || window->queue->ended) return 0;
  if (window->queue == self) {
    std::shared_ptr<const WindowProc> proc = window->proc;
    lock.Unlock();
    return CallProc(proc, window, message, wParam, lParam);
  }
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  return SendAcrossLocked(lock, *self, *window->queue, sent)->result;
}

void PostQuitMessage(int exitCode) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  MutexLock lock(WindowLock());
  queue->quitPending = true;
  queue->quitCode = exitCode;
  queue->wake.notify_all();
}

int RunMessageLoop() {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  Lock lock(WindowLock());
  for (;;) {
    switch (PumpOneLocked(lock, *queue)) {
      case Pumped::Message:
        break;
      case Pumped::Quit:
        queue->quitPending = false;
        return queue->quitCode;
      case Pumped::Nothing:
        WaitLocked(lock, *queue);
        break;
    }
  }
}

bool RunModalLoop(const std::function<bool()>& done) {
  if (done()) return true;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  Lock lock(WindowLock());
  for (;;) {
    switch (PumpOneLocked(lock, *queue)) {
      case Pumped::Message: {
        lock.Unlock();
        const bool finished = done();
        lock.Lock();
        if (finished) return true;
        break;
      }
      case Pumped::Quit:
        return false;  // the quit stays pending for the outer loop
      case Pumped::Nothing:
        WaitLocked(lock, *queue);
        break;
    }
  }
}

// Each timer fires at most once per call, however far the clock jumped.
int RunUntilIdle() {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::set<TimerKey> fired;
  int handled = 0;
  Lock lock(WindowLock());
  while (HandleSentLocked(lock, *queue) || HandlePostedLocked(lock, *queue) ||
         HandleTimerLocked(lock, *queue, &fired)) {
    ++handled;
  }
  return handled;
}

// ---- threads -------------------------------------------------------------------

std::thread::id GetWindowThread(WindowHandle handle) {
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  return window != nullptr ? window->thread : std::thread::id();
}

bool PostThreadTask(std::thread::id thread, std::function<void()> task) {
  if (!task) return false;
  std::shared_ptr<ThreadQueue> queue;
  if (thread == std::this_thread::get_id()) queue = CurrentQueue();
  MutexLock lock(WindowLock());
  if (!queue) queue = FindQueueLocked(thread);
  if (!queue || queue->ended) return false;
  queue->posted.push_back(PostedMessage{nullptr, WM_NULL, 0, 0, std::move(task), {}});
  queue->wake.notify_all();
  return true;
}

bool SendThreadTask(std::thread::id thread, std::function<void()> task) {
  if (!task) return false;
  if (thread == std::this_thread::get_id()) {
    task();
    return true;
  }
  std::shared_ptr<ThreadQueue> self = CurrentQueue();
  Lock lock(WindowLock());
  std::shared_ptr<ThreadQueue> target = FindQueueLocked(thread);
  if (!target) return false;
  auto sent = std::make_shared<SentMessage>();
  sent->task = std::move(task);
  sent->sender = self;
  return SendAcrossLocked(lock, *self, *target, sent)->handled;
}

void EnsureThreadQueue() { CurrentQueue(); }

// ---- timers ------------------------------------------------------------------

std::uintptr_t SetTimer(WindowHandle handle, std::uintptr_t id, unsigned periodMs, TimerProc proc) {
  Graveyard graveyard;
  MutexLock lock(WindowLock());
  WindowObject* window = AcceptingLocked(handle);
  if (window == nullptr || window->queue->ended) return 0;
  const std::int64_t period = std::max<std::int64_t>(periodMs, kMinimumTimerPeriodMs);
  Timer& timer = window->queue->timers[TimerKey{window, id}];
  graveyard.timerProcs.push_back(std::move(timer.proc));
  timer.periodMs = period;
  timer.dueMs = GetClock().NowMs() + period;
  timer.proc = proc ? std::make_shared<const TimerProc>(std::move(proc)) : nullptr;
  window->queue->wake.notify_all();
  return id;
}

bool KillTimer(WindowHandle handle, std::uintptr_t id) {
  Graveyard graveyard;
  MutexLock lock(WindowLock());
  WindowObject* window = FindLocked(handle);
  if (window == nullptr) return false;
  auto& timers = window->queue->timers;
  auto it = timers.find(TimerKey{window, id});
  if (it == timers.end()) return false;
  graveyard.timerProcs.push_back(std::move(it->second.proc));
  timers.erase(it);
  return true;
}

}  // namespace os
