#include "device/reader_wake.h"

int ReaderWake::Read(hid_device* device, unsigned char* data, std::size_t length, int waitMs) const {
  const int read = hid_read_wakeable(device, data, length, waitMs, fd_);
  if (read == 0) Drain();
  return read;
}

void ReaderWake::Pause(os::Milliseconds pause, bool (*stillHeld)()) const {
  os::IClock& clock = os::GetClock();
  const std::int64_t end = clock.NowMs() + pause.count();
  for (std::int64_t left = pause.count(); left > 0; left = end - clock.NowMs()) {
    if (!clock.SleepUnlessSignalled(os::Milliseconds(left), fd_)) return;
    Drain();
    if (!stillHeld()) return;
  }
}
