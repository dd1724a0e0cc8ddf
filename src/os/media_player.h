// Media playback stand-in: plays an audio address by fetching it over HTTP(S)
// (TLS peers verified) and streaming what arrives to the audio output in
// force. These machines have no sound device: the default output only counts
// what reaches it; a desktop backend installs a real one.
//
// Threads: PlayMediaUrl blocks its caller for the length of the stream; any
// number of plays may run at once, each on its own thread. The output in
// force is called from those threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/seam.h"

namespace os {

// Where played audio goes: each play opens a stream, writes its bytes in
// arrival order and closes it.
class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // A new stream; its id is passed to the calls below.
  virtual std::uint64_t Open() = 0;
  virtual void Write(std::uint64_t stream, const char* data, std::size_t size) = 0;
  // complete: the whole stream arrived (false for a failure or a stall).
  virtual void Close(std::uint64_t stream, bool complete) = 0;
};

// The default output: counts streams and bytes.
class CountingAudioOutput final : public IAudioOutput {
 public:
  std::uint64_t Open() override;
  void Write(std::uint64_t stream, const char* data, std::size_t size) override;
  void Close(std::uint64_t stream, bool complete) override;
  std::uint64_t Bytes() const;
  std::uint64_t Streams() const;
};

IAudioOutput& GetAudioOutput();
IAudioOutput* InstallAudioOutput(IAudioOutput* output);

// How long a stream may go without data before its play ends: 30 s.
std::chrono::milliseconds MediaStallLimit();
// Tests shorten the limit; zero restores the default.
void SetMediaStallLimitForTesting(std::chrono::milliseconds limit);

// Plays the address: a GET whose body goes to the output as it arrives. A
// stream that sends no data for MediaStallLimit() ends, and so does one for
// which cancelled() turns true. True when the whole body arrived with a 2xx
// status; nothing reaches the output for a refusal (any other status) or an
// address that is not http(s).
bool PlayMediaUrl(const std::string& url, const std::function<bool()>& cancelled = {});

}  // namespace os
