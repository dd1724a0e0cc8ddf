// A wake-up call for a reader thread that waits in a read: an event
// descriptor the read polls beside the device. Whoever changes what the
// reader's loop tests (a stop request, a dropped handle, a family taken over)
// changes it first and signals afterwards, so a reader that has already
// tested it is woken and tests again.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "device/hid_transport.h"
#include "os/clock.h"

// The longest a reader's idle read waits. A report ends the wait at once and
// a stop or take-over wakes it, so the bound only catches a change made
// without a wake-up.
inline constexpr int kIdleReadBoundMs = 1000;

class ReaderWake {
 public:
  ReaderWake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ReaderWake() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReaderWake(const ReaderWake&) = delete;
  ReaderWake& operator=(const ReaderWake&) = delete;

  // Pollable while a signal is pending; -1 when no descriptor could be made
  // (waits then run to their bound).
  int fd() const { return fd_; }

  void Signal() const {
    const std::uint64_t one = 1;
    if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
  }
  // Takes the pending signals, so the next wait blocks again.
  void Drain() const {
    std::uint64_t count = 0;
    if (fd_ >= 0) (void)!::read(fd_, &count, sizeof count);
  }

  // One report into data as hid_read_wakeable reads it, waiting up to waitMs
  // or until a signal. A read that brings nothing may have ended on a
  // signal: it takes it, and the caller's loop tests again.
  int Read(hid_device* device, unsigned char* data, std::size_t length, int waitMs) const;
  // Sleeps pause on the clock in force. A signal ends it early once
  // stillHeld() is false; one that changed nothing lets it run on.
  void Pause(os::Milliseconds pause, bool (*stillHeld)()) const;

 private:
  int fd_;
};
