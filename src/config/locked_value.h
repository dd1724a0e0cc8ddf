// A value that is read and written only as a whole copy under a lock that
// the owner names (the settings object's one mutex for its live strings and
// lists).
#pragma once

#include <utility>

#include "os/thread_annotations.h"

template <typename T>
class LockedValue {
 public:
  explicit LockedValue(os::Mutex& mutex, T initial = T()) : mutex_(mutex), value_(std::move(initial)) {}
  LockedValue(const LockedValue&) = delete;
  LockedValue& operator=(const LockedValue&) = delete;

  T Get() const {
    os::MutexLock lock(mutex_);
    return value_;
  }
  void Set(T value) {
    os::MutexLock lock(mutex_);
    value_ = std::move(value);
  }
  // Changes the value in place under the lock; fn must not take other locks.
  template <typename Fn>
  auto Update(Fn&& fn) {
    os::MutexLock lock(mutex_);
    return fn(value_);
  }

 private:
  os::Mutex& mutex_;
  T value_ GUARDED_BY(mutex_);
};
