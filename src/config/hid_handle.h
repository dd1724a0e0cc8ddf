// Shared ownership of open HID devices.
//
// A reader thread opens a device and stores it in a slot of the settings
// object; senders on any thread take a share from the slot for the length of
// one write. Dropping a handle empties the slot, and the device is closed
// when the last share goes, so a late write still reaches an open handle
// (and fails when the device is gone) instead of a closed one.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "os/thread_annotations.h"

struct hid_device_;
using hid_device = hid_device_;

// An open device; the last share closes it (hid_close).
using HidDevicePtr = std::shared_ptr<hid_device>;

// One handle member of the settings object: an open device or none.
class HidHandleSlot {
 public:
  HidHandleSlot() = default;
  HidHandleSlot(const HidHandleSlot&) = delete;
  HidHandleSlot& operator=(const HidHandleSlot&) = delete;

  // A share of the device in the slot; null when none is open.
  HidDevicePtr load() const {
    os::MutexLock lock(mutex_);
    return device_;
  }
  void store(HidDevicePtr device) { exchange(std::move(device)); }
  // Puts device in the slot and returns what it held.
  HidDevicePtr exchange(HidDevicePtr device) {
    os::MutexLock lock(mutex_);
    std::swap(device_, device);
    return device;
  }
  bool IsOpen() const {
    os::MutexLock lock(mutex_);
    return device_ != nullptr;
  }

 private:
  mutable os::Mutex mutex_;
  HidDevicePtr device_ GUARDED_BY(mutex_);
};
