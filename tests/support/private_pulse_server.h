// A private PulseAudio server for the tests: pulseaudio with only a socket
// in a temporary folder, a null source (a microphone that records silence)
// and a null sink "test_out" (an output that plays into nothing, whose
// monitor must not be listed as a microphone).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "os/audio_capture.h"
#include "support/temp_folder.h"

namespace testsupport {

// Started by the constructor (ready once capture() is not null: the server
// answers), stopped by the destructor; every wait has a deadline.
class PrivatePulseServer {
 public:
  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  std::string Server() const { return "unix:" + socket_; }
  // The capture backend on the server; nullptr when it could not be started.
  os::IAudioCapture* capture() const { return capture_.get(); }
  // Why not, when it could not.
  const std::string& why() const { return why_; }

 private:
  TempFolder folder_;
  std::string socket_;
  pid_t pid_ = 0;
  std::unique_ptr<os::IAudioCapture> capture_;
  std::string why_;
};

}  // namespace testsupport
