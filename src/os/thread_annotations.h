// Clang's thread-safety analysis over the program's locks: a member or
// global says which mutex guards it (GUARDED_BY), a function which mutex it
// expects held (REQUIRES) or takes itself (EXCLUDES), and the clang build with
// -Wthread-safety checks every access. Other compilers see plain mutexes.
//
// os::Mutex and os::MutexLock are std::mutex and a scoped lock that the
// analysis understands; MutexLock also waits on a std::condition_variable
// (give a predicate lambda REQUIRES(mutex), since it runs with the lock held).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TALVEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TALVEX_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TALVEX_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TALVEX_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TALVEX_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TALVEX_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TALVEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TALVEX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TALVEX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TALVEX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) TALVEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TALVEX_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TALVEX_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace os {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex from construction to destruction; Unlock and Lock let go
// of it for a stretch in between, and the end of the scope releases it only
// when it is held.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }
  // The same for a function handed the caller's lock, which names the mutex
  // it holds: the analysis cannot follow a lock passed by reference.
  void Unlock([[maybe_unused]] Mutex& held) RELEASE(held) NO_THREAD_SAFETY_ANALYSIS { lock_.unlock(); }
  void Lock([[maybe_unused]] Mutex& held) ACQUIRE(held) NO_THREAD_SAFETY_ANALYSIS { lock_.lock(); }

  // The condition-variable waits: the mutex is let go while waiting and held
  // again when they return.
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }
  template <typename Predicate>
  void Wait(std::condition_variable& condition, Predicate ready) {
    condition.wait(lock_, ready);
  }
  template <typename Rep, typename Period>
  std::cv_status WaitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& timeout) {
    return condition.wait_for(lock_, timeout);
  }
  template <typename Rep, typename Period, typename Predicate>
  bool WaitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& timeout,
               Predicate ready) {
    return condition.wait_for(lock_, timeout, ready);
  }
  template <typename Clock, typename Duration>
  std::cv_status WaitUntil(std::condition_variable& condition,
                           const std::chrono::time_point<Clock, Duration>& deadline) {
    return condition.wait_until(lock_, deadline);
  }
  template <typename Clock, typename Duration, typename Predicate>
  bool WaitUntil(std::condition_variable& condition, const std::chrono::time_point<Clock, Duration>& deadline,
                 Predicate ready) {
    return condition.wait_until(lock_, deadline, ready);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace os
