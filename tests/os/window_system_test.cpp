#include "os/window_system.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/clock.h"
#include "os/window_server.h"
#include "support/manual_clock.h"

namespace {

using os::Lparam;
using os::Lresult;
using os::Milliseconds;
using os::WindowHandle;
using os::Wparam;

constexpr unsigned kPing = os::WM_USER + 1;
constexpr unsigned kPong = os::WM_USER + 2;

struct Record {
  WindowHandle window;
  unsigned message;
  Wparam wParam;
  Lparam lParam;
  std::thread::id thread;
};

// Every message each window of a test received, from whichever thread.
class Log {
 public:
  void Add(const Record& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(record);
  }
  std::vector<Record> Of(WindowHandle window, unsigned message) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Record> found;
    for (const Record& record : entries_) {
      if (record.window == window && record.message == message) found.push_back(record);
    }
    return found;
  }
  // The (window, message) sequence of the given messages, in arrival order.
  std::vector<std::pair<WindowHandle, unsigned>> Sequence(const std::vector<unsigned>& messages) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<WindowHandle, unsigned>> found;
    for (const Record& record : entries_) {
      if (std::find(messages.begin(), messages.end(), record.message) != messages.end()) {
        found.emplace_back(record.window, record.message);
      }
    }
    return found;
  }

 private:
  std::mutex mutex_;  // guards entries_
  std::vector<Record> entries_;
};

using Handler = std::function<std::optional<Lresult>(WindowHandle, unsigned, Wparam, Lparam)>;

struct WindowSpec {
  std::wstring className = L"TestWnd";
  std::wstring title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  WindowHandle parent = nullptr;
  int x = os::CW_USEDEFAULT;
  int y = os::CW_USEDEFAULT;
  int width = os::CW_USEDEFAULT;
  int height = os::CW_USEDEFAULT;
};

WindowHandle MakeWindow(Log& log, const WindowSpec& spec = {}, Handler handler = {}) {
  os::WindowCreateParams params;
  params.className = spec.className;
  params.title = spec.title;
  params.style = spec.style;
  params.exStyle = spec.exStyle;
  params.parent = spec.parent;
  params.x = spec.x;
  params.y = spec.y;
  params.width = spec.width;
  params.height = spec.height;
  params.proc = [&log, handler](WindowHandle window, unsigned message, Wparam wParam,
                                Lparam lParam) -> Lresult {
    log.Add({window, message, wParam, lParam, std::this_thread::get_id()});
    if (handler) {
      if (std::optional<Lresult> result = handler(window, message, wParam, lParam)) return *result;
    }
    return 0;
  };
  return os::CreateWindowW(params);
}

WindowSpec At(int x, int y, int width, int height, std::uint32_t exStyle = 0) {
  WindowSpec spec;
  spec.style = os::WS_POPUP | os::WS_VISIBLE;
  spec.exStyle = exStyle;
  spec.x = x;
  spec.y = y;
  spec.width = width;
  spec.height = height;
  return spec;
}

// A thread that owns windows and runs its message loop until stopped.
class UiThread {
 public:
  explicit UiThread(std::function<void()> setup = {})
      : thread_([this, setup] {
          os::EnsureThreadQueue();
          if (setup) setup();
          {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = true;
          }
          ready_changed_.notify_all();
          exit_code_ = os::RunMessageLoop();
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_changed_.wait(lock, [this] { return ready_; });
  }
  ~UiThread() { Stop(); }
  int Stop() {
    if (thread_.joinable()) {
      os::PostThreadTask(thread_.get_id(), [] { os::PostQuitMessage(9); });
      thread_.join();
    }
    return exit_code_;
  }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  std::mutex mutex_;  // guards ready_
  std::condition_variable ready_changed_;
  bool ready_ = false;
  int exit_code_ = -1;
  std::thread thread_;
};

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { os::InstallClock(&clock_); }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    os::InstallClock(nullptr);
  }
  void AdvanceAndPump(int ms) {
    clock_.Advance(Milliseconds(ms));
    os::RunUntilIdle();
  }
  testsupport::ManualClock clock_{0};
  Log log_;
};

// ---- posts ---------------------------------------------------------------------

TEST_F(WindowSystemTest, PostsFromSeveralThreadsArriveInOrderPerSender) {
  WindowHandle window = MakeWindow(log_);
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([window, t] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(os::PostMessageW(window, kPing, t, i));
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(os::RunUntilIdle(), kThreads * kEach);

  std::vector<Lparam> last(kThreads, -1);
  for (const Record& record : log_.Of(window, kPing)) {
    EXPECT_EQ(record.thread, std::this_thread::get_id());
    EXPECT_EQ(record.lParam, last[record.wParam] + 1) << "sender " << record.wParam;
    last[record.wParam] = record.lParam;
  }
  EXPECT_EQ(last, std::vector<Lparam>(kThreads, kEach - 1));
}

TEST_F(WindowSystemTest, ADestroyedWindowRefusesEverythingAndLosesItsPendingPosts) {
  WindowHandle window = MakeWindow(log_);
  ASSERT_TRUE(os::PostMessageW(window, kPing, 1, 0));
  ASSERT_EQ(os::SetTimer(window, 1, 100), 1u);
  ASSERT_TRUE(os::DestroyWindow(window));

  EXPECT_FALSE(os::IsWindow(window));
  EXPECT_FALSE(os::PostMessageW(window, kPing, 2, 0));
  EXPECT_EQ(os::SendMessageW(window, kPing, 3, 0), 0);
  EXPECT_EQ(os::SetTimer(window, 2, 100), 0u);
  EXPECT_FALSE(os::KillTimer(window, 1));
  EXPECT_FALSE(os::DestroyWindow(window));
  EXPECT_EQ(os::GetWindowTextW(window), L"");
  AdvanceAndPump(1000);
  EXPECT_TRUE(log_.Of(window, kPing).empty());
  EXPECT_TRUE(log_.Of(window, os::WM_TIMER).empty());

  // Handles that were never windows are just as safe.
  EXPECT_FALSE(os::IsWindow(reinterpret_cast<WindowHandle>(0x1234)));
  EXPECT_FALSE(os::PostMessageW(os::HWND_TOPMOST, kPing, 0, 0));
  EXPECT_FALSE(os::PostMessageW(nullptr, kPing, 0, 0));
}

TEST_F(WindowSystemTest, QuitEndsTheLoopWithItsCodeAfterThePostsBeforeIt) {
  WindowHandle window = MakeWindow(log_);
  os::PostMessageW(window, kPing, 1, 0);
  os::PostQuitMessage(42);
  os::PostMessageW(window, kPing, 2, 0);
  EXPECT_EQ(os::RunMessageLoop(), 42);
  EXPECT_EQ(log_.Of(window, kPing).size(), 2u);  // the quit waits for the queue to drain
  // RunUntilIdle keeps a quit for the loop.
  os::PostQuitMessage(5);
  EXPECT_EQ(os::RunUntilIdle(), 0);
  EXPECT_EQ(os::RunMessageLoop(), 5);
}

// ---- sends ---------------------------------------------------------------------

TEST_F(WindowSystemTest, SendOnTheOwnerThreadIsADirectReentrantCall) {
  WindowHandle window = MakeWindow(log_, {}, [](WindowHandle self, unsigned message, Wparam wParam, Lparam) {
    if (message == kPing) return std::optional<Lresult>(os::SendMessageW(self, kPong, wParam + 1, 0) + 1);
    if (message == kPong) return std::optional<Lresult>(static_cast<Lresult>(wParam * 10));
    return std::optional<Lresult>();
  });
  EXPECT_EQ(os::SendMessageW(window, kPing, 4, 0), 51);
  EXPECT_EQ(os::RunUntilIdle(), 0);  // nothing was queued
  EXPECT_EQ(log_.Sequence({kPing, kPong}),
            (std::vector<std::pair<WindowHandle, unsigned>>{{window, kPing}, {window, kPong}}));
}

TEST_F(WindowSystemTest, CrossThreadSendBlocksUntilTheOwnerHandledIt) {
  std::atomic<bool> handled{false};
  WindowHandle window =
      MakeWindow(log_, {}, [&handled](WindowHandle, unsigned message, Wparam wParam, Lparam) {
        if (message != kPing) return std::optional<Lresult>();
        handled = true;
        if (wParam == 0) os::PostQuitMessage(7);
        return std::optional<Lresult>(static_cast<Lresult>(wParam + 100));
      });
  std::thread sender([&] {
    EXPECT_EQ(os::SendMessageW(window, kPing, 1, 0), 101);
    EXPECT_TRUE(handled);
    os::SendMessageW(window, kPing, 0, 0);
  });
  EXPECT_EQ(os::RunMessageLoop(), 7);
  sender.join();
  for (const Record& record : log_.Of(window, kPing)) EXPECT_EQ(record.thread, std::this_thread::get_id());
}

// The receiver, while handling a send, sends back to the sender: the sender
// handles it while it waits.
TEST_F(WindowSystemTest, ASendBackFromTheReceiverReachesTheWaitingSender) {
  WindowHandle mine = MakeWindow(log_, {}, [](WindowHandle, unsigned message, Wparam wParam, Lparam) {
    return message == kPong ? std::optional<Lresult>(static_cast<Lresult>(wParam * 2)) : std::nullopt;
  });
  WindowHandle theirs = nullptr;
  UiThread worker([&] {
    theirs = MakeWindow(log_, {}, [mine](WindowHandle, unsigned message, Wparam wParam, Lparam) {
      if (message != kPing) return std::optional<Lresult>();
      return std::optional<Lresult>(os::SendMessageW(mine, kPong, wParam, 0) + 1);
    });
  });
  EXPECT_EQ(os::SendMessageW(theirs, kPing, 20, 0), 41);
  ASSERT_EQ(log_.Of(mine, kPong).size(), 1u);
  EXPECT_EQ(log_.Of(mine, kPong)[0].thread, std::this_thread::get_id());
  EXPECT_EQ(log_.Of(theirs, kPing)[0].thread, worker.Id());
}

// Two threads send to each other at the same moment; neither pumps otherwise.
TEST_F(WindowSystemTest, MutualSendsAtTheSameTimeComplete) {
  Handler doubler = [](WindowHandle, unsigned message, Wparam wParam, Lparam) {
    return message == kPing ? std::optional<Lresult>(static_cast<Lresult>(wParam * 2)) : std::nullopt;
  };
  WindowHandle mine = MakeWindow(log_, {}, doubler);
  std::atomic<WindowHandle> theirs{nullptr};
  std::atomic<bool> mainDone{false};
  std::atomic<int> atBarrier{0};
  std::thread worker([&] {
    WindowHandle own = MakeWindow(log_, {}, doubler);
    theirs = own;
    ++atBarrier;
    while (atBarrier < 2) std::this_thread::yield();
    EXPECT_EQ(os::SendMessageW(mine, kPing, 3, 0), 6);
    os::RunModalLoop([&] { return mainDone.load(); });  // serve the main thread's send if still due
  });
  while (theirs == nullptr) std::this_thread::yield();
  ++atBarrier;
  while (atBarrier < 2) std::this_thread::yield();
  EXPECT_EQ(os::SendMessageW(theirs, kPing, 5, 0), 10);
  mainDone = true;
  os::PostMessageW(theirs, os::WM_NULL, 0, 0);  // wake the worker's loop
  // The worker's send may still wait for this thread.
  while (log_.Of(mine, kPing).empty()) os::RunUntilIdle();
  worker.join();
}

TEST_F(WindowSystemTest, ASendFailsWithZeroWhenTheTargetGoesAwayMeanwhile) {
  struct Case {
    const char* name;
    bool destroyInsteadOfExit;
  };
  for (const Case& c : {Case{"thread exits", false}, Case{"window destroyed", true}}) {
    SCOPED_TRACE(c.name);
    std::atomic<WindowHandle> window{nullptr};
    std::atomic<bool> sending{false};
    std::thread owner([&] {
      window = MakeWindow(log_, {},
                          [](WindowHandle, unsigned, Wparam, Lparam) { return std::optional<Lresult>(1); });
      while (!sending) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the send is most likely queued by now
      if (c.destroyInsteadOfExit) os::DestroyWindow(window);
      // Never pumps: the send must not hang when the thread ends.
    });
    while (window == nullptr) std::this_thread::yield();
    sending = true;
    EXPECT_EQ(os::SendMessageW(window, kPing, 0, 0), 0);
    owner.join();
    EXPECT_FALSE(os::IsWindow(window));
    EXPECT_FALSE(os::PostMessageW(window, kPing, 0, 0));
    EXPECT_TRUE(log_.Of(window, kPing).empty());
  }
}

// ---- thread tasks --------------------------------------------------------------

TEST_F(WindowSystemTest, ThreadTasksRunOnTheirThreadInOrderWithPosts) {
  WindowHandle window = nullptr;
  UiThread worker([&] { window = MakeWindow(log_); });
  std::promise<std::size_t> pingsBefore;
  os::PostMessageW(window, kPing, 0, 0);
  ASSERT_TRUE(os::PostThreadTask(worker.Id(), [&] { pingsBefore.set_value(log_.Of(window, kPing).size()); }));
  EXPECT_EQ(pingsBefore.get_future().get(), 1u);  // after the post that came before it
  std::thread::id ranOn;
  ASSERT_TRUE(os::SendThreadTask(worker.Id(), [&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, worker.Id());
  EXPECT_EQ(os::GetWindowThread(window), worker.Id());

  const std::thread::id ended = worker.Id();
  worker.Stop();
  EXPECT_FALSE(os::PostThreadTask(ended, [] {}));
  EXPECT_FALSE(os::SendThreadTask(ended, [] {}));
  EXPECT_EQ(os::GetWindowThread(window), std::thread::id());
}

// ---- destruction ---------------------------------------------------------------

TEST_F(WindowSystemTest, DestroyDeliversDestroyThenNcDestroySynchronouslyChildrenFirst) {
  std::vector<bool> aliveDuring;
  void* const data = &aliveDuring;
  Handler watcher = [&](WindowHandle self, unsigned message, Wparam, Lparam) {
    if (message == os::WM_DESTROY || message == os::WM_NCDESTROY) {
      aliveDuring.push_back(os::IsWindow(self) && os::GetWindowUserData(self) == data);
    }
    return std::optional<Lresult>();
  };
  WindowHandle parent = MakeWindow(log_, At(0, 0, 500, 500), watcher);
  WindowSpec childSpec = At(10, 10, 50, 50);
  childSpec.style = os::WS_CHILD | os::WS_VISIBLE;
  childSpec.parent = parent;
  WindowHandle child = MakeWindow(log_, childSpec, watcher);
  WindowSpec ownedSpec = At(600, 0, 50, 50);
  ownedSpec.parent = parent;
  WindowHandle owned = MakeWindow(log_, ownedSpec, watcher);
  for (WindowHandle window : {parent, child, owned}) os::SetWindowUserData(window, data);
  os::SetForegroundWindow(parent);
  os::SetFocus(child);

  ASSERT_TRUE(os::DestroyWindow(parent));
  using Step = std::pair<WindowHandle, unsigned>;
  EXPECT_EQ(log_.Sequence({os::WM_DESTROY, os::WM_NCDESTROY}),
            (std::vector<Step>{{child, os::WM_DESTROY},
                               {child, os::WM_NCDESTROY},
                               {owned, os::WM_DESTROY},
                               {owned, os::WM_NCDESTROY},
                               {parent, os::WM_DESTROY},
                               {parent, os::WM_NCDESTROY}}));
  EXPECT_EQ(aliveDuring, std::vector<bool>(6, true));  // still a window while it hears of its end
  for (WindowHandle window : {parent, child, owned}) {
    EXPECT_FALSE(os::IsWindow(window));
    EXPECT_EQ(os::GetWindowUserData(window), nullptr);
  }
  EXPECT_EQ(os::GetForegroundWindow(), nullptr);
  EXPECT_EQ(os::GetFocus(), nullptr);
  EXPECT_EQ(os::WindowFromPoint({20, 20}), nullptr);
  EXPECT_TRUE(os::EnumerateWindows().empty());
}

TEST_F(WindowSystemTest, DestroyFromAnotherThreadRunsOnTheOwnerThread) {
  WindowHandle window = MakeWindow(log_, {}, [](WindowHandle, unsigned message, Wparam, Lparam) {
    if (message == os::WM_DESTROY) os::PostQuitMessage(3);
    return std::optional<Lresult>();
  });
  std::thread destroyer([window] { EXPECT_TRUE(os::DestroyWindow(window)); });
  EXPECT_EQ(os::RunMessageLoop(), 3);
  destroyer.join();
  EXPECT_FALSE(os::IsWindow(window));
  ASSERT_EQ(log_.Of(window, os::WM_DESTROY).size(), 1u);
  EXPECT_EQ(log_.Of(window, os::WM_DESTROY)[0].thread, std::this_thread::get_id());
  EXPECT_EQ(log_.Of(window, os::WM_NCDESTROY).size(), 1u);
}

TEST_F(WindowSystemTest, CreateFailsWithoutAProcedureOrWhenCreateRefuses) {
  os::WindowCreateParams noProc;
  noProc.className = L"X";
  EXPECT_EQ(os::CreateWindowW(noProc), nullptr);
  WindowHandle refused = MakeWindow(log_, {}, [](WindowHandle, unsigned message, Wparam, Lparam) {
    return message == os::WM_CREATE ? std::optional<Lresult>(-1) : std::nullopt;
  });
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(os::FindWindowW(L"TestWnd", nullptr), nullptr);
}

// ---- loops ---------------------------------------------------------------------

TEST_F(WindowSystemTest, ModalLoopKeepsDispatchingAndHandsAQuitToTheOuterLoop) {
  bool closeNow = false;
  WindowHandle dialog = MakeWindow(log_, {}, [&](WindowHandle, unsigned message, Wparam wParam, Lparam) {
    if (message == kPing && wParam == 1) closeNow = true;
    if (message == kPing && wParam == 2) os::PostQuitMessage(11);
    return std::optional<Lresult>(static_cast<Lresult>(wParam));
  });
  std::thread worker([dialog] {
    EXPECT_EQ(os::SendMessageW(dialog, kPing, 7, 0), 7);  // sends are served inside the modal loop
    os::PostMessageW(dialog, kPing, 0, 0);
    os::PostMessageW(dialog, kPing, 1, 0);
  });
  EXPECT_TRUE(os::RunModalLoop([&] { return closeNow; }));
  worker.join();
  EXPECT_EQ(log_.Of(dialog, kPing).size(), 3u);

  os::PostMessageW(dialog, kPing, 2, 0);
  EXPECT_FALSE(os::RunModalLoop([] { return false; }));
  EXPECT_EQ(os::RunMessageLoop(), 11);
}

// ---- timers --------------------------------------------------------------------

TEST_F(WindowSystemTest, TimerTicksEveryPeriodOnTheManualClock) {
  WindowHandle window = MakeWindow(log_);
  ASSERT_EQ(os::SetTimer(window, 1234, 100), 1234u);
  AdvanceAndPump(99);
  EXPECT_TRUE(log_.Of(window, os::WM_TIMER).empty());
  AdvanceAndPump(1);
  ASSERT_EQ(log_.Of(window, os::WM_TIMER).size(), 1u);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER)[0].wParam, 1234u);
  AdvanceAndPump(100);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 2u);
  EXPECT_TRUE(os::KillTimer(window, 1234));
  AdvanceAndPump(500);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 2u);
}

TEST_F(WindowSystemTest, SettingARunningIdRestartsItWithTheNewPeriod) {
  WindowHandle window = MakeWindow(log_);
  os::SetTimer(window, 1, 100);
  AdvanceAndPump(60);
  os::SetTimer(window, 1, 100);  // restarted at 60
  AdvanceAndPump(60);
  EXPECT_TRUE(log_.Of(window, os::WM_TIMER).empty());
  AdvanceAndPump(40);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 1u);
  os::SetTimer(window, 1, 30);  // a new period
  AdvanceAndPump(30);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 2u);
}

TEST_F(WindowSystemTest, KillingAStoppedTimerDoesNothing) {
  WindowHandle window = MakeWindow(log_);
  os::SetTimer(window, 2, 100);
  EXPECT_FALSE(os::KillTimer(window, 1));  // never started
  AdvanceAndPump(100);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 1u);
  EXPECT_TRUE(os::KillTimer(window, 2));
  EXPECT_FALSE(os::KillTimer(window, 2));  // already stopped
}

TEST_F(WindowSystemTest, EqualIdsOnDifferentWindowsAreIndependent) {
  WindowHandle first = MakeWindow(log_);
  WindowHandle second = MakeWindow(log_);
  os::SetTimer(first, 1, 100);
  os::SetTimer(second, 1, 300);
  AdvanceAndPump(100);
  EXPECT_EQ(log_.Of(first, os::WM_TIMER).size(), 1u);
  EXPECT_TRUE(log_.Of(second, os::WM_TIMER).empty());
  EXPECT_TRUE(os::KillTimer(first, 1));
  AdvanceAndPump(200);
  EXPECT_EQ(log_.Of(first, os::WM_TIMER).size(), 1u);
  EXPECT_EQ(log_.Of(second, os::WM_TIMER).size(), 1u);
}

TEST_F(WindowSystemTest, TimerProcedureTakesTheTicksOfItsIdOnly) {
  WindowHandle window = MakeWindow(log_);
  std::vector<std::uintptr_t> procTicks;
  os::SetTimer(window, 1, 50,
               [&](WindowHandle target, unsigned message, std::uintptr_t id, std::uint32_t time) {
                 EXPECT_EQ(target, window);
                 EXPECT_EQ(message, os::WM_TIMER);
                 EXPECT_EQ(time, static_cast<std::uint32_t>(clock_.NowMs()));
                 procTicks.push_back(id);
               });
  os::SetTimer(window, 2, 50);
  AdvanceAndPump(50);
  EXPECT_EQ(procTicks, std::vector<std::uintptr_t>{1});
  ASSERT_EQ(log_.Of(window, os::WM_TIMER).size(), 1u);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER)[0].wParam, 2u);
}

TEST_F(WindowSystemTest, ALateTimerFiresOnceAndPeriodsBelowTheFloorAreRaised) {
  WindowHandle window = MakeWindow(log_);
  os::SetTimer(window, 1, 100);
  os::SetTimer(window, 2, 1);  // fastest rate granted: 10 ms
  AdvanceAndPump(9);
  EXPECT_TRUE(log_.Of(window, os::WM_TIMER).empty());
  AdvanceAndPump(1);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 1u);
  os::KillTimer(window, 2);
  AdvanceAndPump(1000);  // ten periods missed
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 2u);
  AdvanceAndPump(90);  // keeps its cadence: due again at 1100
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 2u);
  AdvanceAndPump(10);
  EXPECT_EQ(log_.Of(window, os::WM_TIMER).size(), 3u);
}

// Started from a reader thread, the timer still runs on the window's thread,
// and the waiting loop wakes when the test moves the clock.
TEST_F(WindowSystemTest, TimerSetFromAnotherThreadRunsOnTheWindowThread) {
  WindowHandle window = MakeWindow(log_);
  std::thread::id ranOn;
  std::thread starter([&] {
    os::SetTimer(window, 300, 100, [&](WindowHandle, unsigned, std::uintptr_t, std::uint32_t) {
      ranOn = std::this_thread::get_id();
      os::KillTimer(window, 300);
      os::PostQuitMessage(1);
    });
    clock_.Advance(Milliseconds(100));
  });
  EXPECT_EQ(os::RunMessageLoop(), 1);
  starter.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WindowSystemRealClock, LoopSleepsUntilTheTimerIsDue) {
  Log log;
  WindowHandle window = MakeWindow(log);
  const auto start = std::chrono::steady_clock::now();
  os::SetTimer(window, 1, 30,
               [](WindowHandle, unsigned, std::uintptr_t, std::uint32_t) { os::PostQuitMessage(0); });
  EXPECT_EQ(os::RunMessageLoop(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  os::testing::ResetWindowSystem();
}

// How often a thread of this process has blocked and been woken: the count
// the kernel keeps for it.
long VoluntarySwitches(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// A loop whose only timer is far off: it waits for that timer (or for work)
// and nothing else wakes it, however long it waits.
class FarTimerLoop {
 public:
  FarTimerLoop() {
    thread_ = std::thread([this] {
      Log log;
      WindowHandle window = MakeWindow(log);
      os::SetTimer(window, 1, 60'000);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
        id_ = std::this_thread::get_id();
      }
      started_.notify_all();
      os::RunMessageLoop();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [this] { return tid_ != 0; });
  }
  ~FarTimerLoop() {
    os::PostThreadTask(id_, [] { os::PostQuitMessage(0); });
    thread_.join();
    os::testing::ResetWindowSystem();
  }
  pid_t Tid() const { return tid_; }
  std::thread::id Id() const { return id_; }

 private:
  std::mutex mutex_;  // guards tid_, id_ until started_
  std::condition_variable started_;
  pid_t tid_ = 0;
  std::thread::id id_;
  std::thread thread_;
};

TEST(WindowSystemRealClock, ALoopWaitingForAFarTimerIsNeverWokenMeanwhile) {
  FarTimerLoop loop;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it settle into its wait
  const long before = VoluntarySwitches(loop.Tid());
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(VoluntarySwitches(loop.Tid()), before);
}

TEST(WindowSystemRealClock, WorkWakesALoopWaitingForAFarTimer) {
  FarTimerLoop loop;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A thread task, as a post or a send would.
  std::promise<std::thread::id> ranOn;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(os::PostThreadTask(loop.Id(), [&ranOn] { ranOn.set_value(std::this_thread::get_id()); }));
  std::future<std::thread::id> ran = ranOn.get_future();
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(ran.get(), loop.Id());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// ---- lookup and state ----------------------------------------------------------

TEST_F(WindowSystemTest, FindWindowByClassAndByClassAndTitle) {
  WindowSpec main;
  main.className = L"Talvex";
  main.title = L"TalvexMain";
  WindowHandle mainWindow = MakeWindow(log_, main);
  WindowSpec other;
  other.className = L"Talvex";
  other.title = L"Other";
  WindowHandle newer = MakeWindow(log_, other);
  WindowSpec button;
  button.className = L"Button";
  button.title = L"Cancel";
  button.style = os::WS_CHILD;
  button.parent = newer;
  WindowHandle cancel = MakeWindow(log_, button);

  EXPECT_EQ(os::FindWindowW(L"Talvex", nullptr), newer);  // the most recent
  EXPECT_EQ(os::FindWindowW(L"Talvex", L"TalvexMain"), mainWindow);
  EXPECT_EQ(os::FindWindowW(L"Talvex", L"Nope"), nullptr);
  EXPECT_EQ(os::FindWindowW(L"Button", nullptr), nullptr);  // children are not top-level
  EXPECT_EQ(os::FindWindowExW(newer, nullptr, L"Button", L"Cancel"), cancel);
  EXPECT_EQ(os::FindWindowExW(newer, cancel, L"Button", nullptr), nullptr);
  EXPECT_EQ(os::FindWindowExW(nullptr, mainWindow, L"Talvex", nullptr), newer);
  EXPECT_EQ(os::GetParent(cancel), newer);
  EXPECT_EQ(os::GetClassNameW(cancel), L"Button");

  os::SetWindowTextW(mainWindow, L"Renamed");
  EXPECT_EQ(os::FindWindowW(L"Talvex", L"Renamed"), mainWindow);
  os::DestroyWindow(newer);
  EXPECT_EQ(os::FindWindowW(L"Talvex", nullptr), mainWindow);
  EXPECT_EQ(os::EnumerateWindows(), std::vector<WindowHandle>{mainWindow});
}

TEST_F(WindowSystemTest, WindowFromPointFollowsTheZOrderAndTopmost) {
  WindowHandle overlay = MakeWindow(log_, At(0, 0, 400, 400, os::WS_EX_TOPMOST));
  WindowHandle below = MakeWindow(log_, At(0, 0, 200, 200));
  WindowHandle later = MakeWindow(log_, At(100, 100, 200, 200));  // newest non-topmost: in front of below
  WindowSpec childSpec = At(10, 10, 20, 20);
  childSpec.style = os::WS_CHILD | os::WS_VISIBLE;
  childSpec.parent = later;
  WindowHandle child = MakeWindow(log_, childSpec);

  EXPECT_EQ(os::WindowFromPoint({150, 150}), overlay);  // a later window stays under a topmost one
  os::SetWindowPos(overlay, os::HWND_NOTOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE);
  EXPECT_FALSE(os::IsTopmost(overlay));
  EXPECT_EQ(os::WindowFromPoint({150, 150}), overlay);  // front of the normal band
  os::SetWindowPos(later, os::HWND_TOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE);
  EXPECT_TRUE(os::IsTopmost(later));
  EXPECT_NE(os::GetWindowExStyle(later) & os::WS_EX_TOPMOST, 0u);

  struct Case {
    os::Point point;
    WindowHandle expected;
  };
  const Case cases[] = {
      {{150, 150}, later},   {{115, 115}, child},  {{50, 50}, overlay},
      {{350, 350}, overlay}, {{450, 10}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::WindowFromPoint(c.point), c.expected) << c.point.x << "," << c.point.y;
  }

  os::ShowWindow(overlay, os::SW_HIDE);
  EXPECT_EQ(os::WindowFromPoint({50, 50}), below);
  os::SetWindowExStyle(later, os::WS_EX_LAYERED | os::WS_EX_TRANSPARENT);  // clicks pass through
  EXPECT_TRUE(os::IsTopmost(later));
  EXPECT_EQ(os::WindowFromPoint({150, 150}), below);
  EXPECT_EQ(os::WindowFromPoint({250, 250}), nullptr);
  EXPECT_EQ(os::ClientToScreen(child, {1, 2}), (os::Point{111, 112}));
  EXPECT_EQ(os::ScreenToClient(child, {111, 112}), (os::Point{1, 2}));
}

TEST_F(WindowSystemTest, ShowStatesAndGeometry) {
  WindowSpec spec;
  WindowHandle window = MakeWindow(log_, spec);
  EXPECT_EQ(os::GetWindowRect(window), (os::Rect{0, 0, 100, 100}));  // CW_USEDEFAULT
  EXPECT_FALSE(os::IsWindowVisible(window));

  EXPECT_FALSE(os::ShowWindow(window, os::SW_SHOW));
  EXPECT_TRUE(os::IsWindowVisible(window));
  ASSERT_EQ(log_.Of(window, os::WM_SHOWWINDOW).size(), 1u);
  EXPECT_EQ(log_.Of(window, os::WM_SHOWWINDOW)[0].wParam, 1u);

  os::MoveWindow(window, 10, 20, 300, 200);
  EXPECT_EQ(os::GetWindowRect(window), (os::Rect{10, 20, 310, 220}));
  EXPECT_EQ(os::GetClientRect(window), (os::Rect{0, 0, 300, 200}));
  os::GetInProcessWindowServer().SetScreenSize(800, 600);
  os::ShowWindow(window, os::SW_MAXIMIZE);
  EXPECT_TRUE(os::IsZoomed(window));
  EXPECT_EQ(os::GetWindowRect(window), (os::Rect{0, 0, 800, 600}));
  os::ShowWindow(window, os::SW_MINIMIZE);
  EXPECT_TRUE(os::IsIconic(window));
  EXPECT_FALSE(os::IsZoomed(window));
  os::ShowWindow(window, os::SW_RESTORE);  // back to maximised
  EXPECT_TRUE(os::IsZoomed(window));
  os::ShowWindow(window, os::SW_SHOWNORMAL);
  EXPECT_FALSE(os::IsZoomed(window));
  EXPECT_EQ(os::GetWindowRect(window), (os::Rect{10, 20, 310, 220}));
  const auto sizes = log_.Of(window, os::WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().lParam, 300 | (200 << 16));

  EXPECT_TRUE(os::ShowWindow(window, os::SW_HIDE));
  EXPECT_FALSE(os::IsWindowVisible(window));

  os::SetWindowOpacity(window, 300);
  EXPECT_EQ(os::GetWindowOpacity(window), 255);
  os::SetWindowOpacity(window, 128);
  EXPECT_EQ(os::GetWindowOpacity(window), 128);
  os::WindowRegion region{os::WindowRegion::Kind::Ellipse, {0, 0, 10, 10}, {1, 1, 9, 9}};
  os::SetWindowRegion(window, region);
  EXPECT_EQ(os::GetWindowRegion(window).kind, os::WindowRegion::Kind::Ellipse);
  EXPECT_EQ(os::GetWindowRegion(window).ellipse, (os::Rect{1, 1, 9, 9}));
}

TEST_F(WindowSystemTest, DefaultProcessingMinimisesRestoresAndCloses) {
  WindowHandle window = MakeWindow(log_, At(0, 0, 10, 10), [](WindowHandle self, unsigned message, Wparam w,
                                                             Lparam l) {
    return std::optional<Lresult>(os::DefWindowProcW(self, message, w, l));
  });
  os::SendMessageW(window, os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
  EXPECT_TRUE(os::IsIconic(window));
  os::SendMessageW(window, os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
  EXPECT_FALSE(os::IsIconic(window));
  os::SendMessageW(window, os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
  EXPECT_FALSE(os::IsWindow(window));
  EXPECT_EQ(log_.Of(window, os::WM_CLOSE).size(), 1u);
}

TEST_F(WindowSystemTest, FocusAndForegroundNotifyBothWindows) {
  WindowHandle first = MakeWindow(log_, At(0, 0, 10, 10));
  WindowHandle second = MakeWindow(log_, At(0, 0, 10, 10));
  EXPECT_TRUE(os::SetForegroundWindow(first));
  EXPECT_EQ(os::GetForegroundWindow(), first);
  EXPECT_EQ(os::GetFocus(), first);
  EXPECT_EQ(os::SetFocus(second), first);
  EXPECT_EQ(os::GetFocus(), second);
  ASSERT_EQ(log_.Of(first, os::WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(log_.Of(first, os::WM_KILLFOCUS)[0].wParam, reinterpret_cast<Wparam>(second));
  EXPECT_EQ(log_.Of(second, os::WM_SETFOCUS).size(), 1u);

  EXPECT_TRUE(os::SetForegroundWindow(second));
  const auto deactivations = log_.Of(first, os::WM_NCACTIVATE);
  ASSERT_EQ(deactivations.size(), 2u);
  EXPECT_EQ(deactivations[1].wParam, 0u);
  EXPECT_EQ(os::WindowFromPoint({5, 5}), second);  // brought to the front

  os::SetCursorPos({40, 50});
  EXPECT_EQ(os::GetCursorPos(), (os::Point{40, 50}));
  EXPECT_EQ(os::GetScreenWidth(), 1920);
  EXPECT_EQ(os::GetScreenHeight(), 1080);
  EXPECT_EQ(os::GetDoubleClickTime(), 500u);
}

TEST_F(WindowSystemTest, ResetForgetsEveryWindow) {
  WindowHandle window = MakeWindow(log_);
  os::PostQuitMessage(1);
  os::testing::ResetWindowSystem();
  EXPECT_FALSE(os::IsWindow(window));
  EXPECT_EQ(log_.Of(window, os::WM_DESTROY).size(), 1u);
  EXPECT_TRUE(os::EnumerateWindows().empty());
  EXPECT_EQ(os::RunUntilIdle(), 0);
  WindowHandle fresh = MakeWindow(log_);
  os::PostMessageW(fresh, os::WM_QUIT, 4, 0);  // the old quit is gone
  EXPECT_EQ(os::RunMessageLoop(), 4);
}

}  // namespace

namespace {

// A desktop of three top-level windows, front to back: a disabled one, a
// hidden one and a frame holding two overlapping children (one hidden, one
// disabled) over a third.
TEST_F(WindowSystemTest, ChildWindowFromPointWalksTheTreeWithItsSkipFlags) {
  os::GetInProcessWindowServer().SetScreenSize(400, 300);
  const WindowHandle frame = MakeWindow(log_, At(100, 100, 200, 100));
  WindowSpec childSpec = At(10, 10, 50, 50);
  childSpec.style = os::WS_CHILD | os::WS_VISIBLE;
  childSpec.parent = frame;
  const WindowHandle back = MakeWindow(log_, childSpec);
  const WindowHandle disabledChild = MakeWindow(log_, childSpec);
  os::EnableWindow(disabledChild, false);
  childSpec.style = os::WS_CHILD;
  const WindowHandle hiddenChild = MakeWindow(log_, childSpec);
  WindowSpec hiddenSpec = At(0, 0, 50, 50);
  hiddenSpec.style = os::WS_POPUP;
  const WindowHandle hidden = MakeWindow(log_, hiddenSpec);
  const WindowHandle disabled = MakeWindow(log_, At(0, 0, 50, 50));
  os::EnableWindow(disabled, false);
  const WindowHandle desktop = os::GetDesktopWindow();

  const struct {
    WindowHandle parent;
    os::Point point;
    unsigned flags;
    WindowHandle expected;
    const char* what;
  } cases[] = {
      {desktop, {20, 20}, os::CWP_ALL, disabled, "frontmost, whatever its state"},
      {desktop, {20, 20}, os::CWP_SKIPDISABLED, hidden, "disabled skipped"},
      {desktop, {20, 20}, os::CWP_SKIPDISABLED | os::CWP_SKIPINVISIBLE, desktop, "nothing left: the desktop"},
      {desktop, {150, 150}, os::CWP_SKIPINVISIBLE | os::CWP_SKIPDISABLED, frame, "a top-level window only"},
      {desktop, {450, 20}, os::CWP_ALL, nullptr, "off the screen"},
      {frame, {20, 20}, os::CWP_ALL, hiddenChild, "client coordinates"},
      {frame, {20, 20}, os::CWP_SKIPINVISIBLE, disabledChild, "a disabled child counts without the flag"},
      {frame, {20, 20}, os::CWP_SKIPINVISIBLE | os::CWP_SKIPDISABLED, back, "both skipped"},
      {frame, {150, 50}, os::CWP_SKIPINVISIBLE, frame, "no child there: the parent"},
      {frame, {250, 50}, os::CWP_SKIPINVISIBLE, nullptr, "outside the parent"},
      {back, {5, 5}, os::CWP_SKIPINVISIBLE, back, "a leaf"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::ChildWindowFromPointEx(c.parent, c.point, c.flags), c.expected) << c.what;

  EXPECT_TRUE(os::IsWindow(desktop));
  EXPECT_EQ(os::GetWindowRect(desktop), (os::Rect{0, 0, 400, 300}));
  os::ShowWindow(frame, os::SW_MINIMIZE);
  EXPECT_EQ(os::ChildWindowFromPointEx(desktop, {150, 150}, os::CWP_SKIPINVISIBLE), desktop);
  os::DestroyWindow(frame);
  EXPECT_EQ(os::ChildWindowFromPointEx(frame, {20, 20}, os::CWP_ALL), nullptr);
}

TEST_F(WindowSystemTest, WindowIdsFitInThirtyTwoBitsAndComeBack) {
  const WindowHandle first = MakeWindow(log_);
  const WindowHandle second = MakeWindow(log_);
  const auto foreign = reinterpret_cast<WindowHandle>(std::uintptr_t{0x7F12'3456'7890});
  const std::uint32_t a = os::GetWindowId(first);
  const std::uint32_t b = os::GetWindowId(second);
  const std::uint32_t c = os::GetWindowId(foreign);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(os::GetWindowId(first), a);  // stable
  EXPECT_EQ(os::WindowFromId(a), first);
  EXPECT_EQ(os::WindowFromId(c), foreign);
  EXPECT_EQ(os::GetWindowId(nullptr), 0u);
  EXPECT_EQ(os::WindowFromId(0), nullptr);
  EXPECT_EQ(os::WindowFromId(c + 100), nullptr);
  // Forgotten with the windows, so a later window at a freed address is
  // never taken for an old one.
  os::testing::ResetWindowSystem();
  EXPECT_EQ(os::WindowFromId(a), nullptr);
}

}  // namespace
