// The sound backend of the media player: each stream's MP3 bytes are decoded
// as they arrive (libmpg123 in feed mode) and the samples go to a PCM sink;
// the real sink plays them through PulseAudio (PipeWire serves the same
// protocol).
//
// Threads: a stream is opened, written and closed by the one play thread
// that owns it (os/media_player.h), and everything of that stream (decoder,
// PulseAudio connection and playback stream) lives on that thread, so plays
// overlap without sharing anything but the stream table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "os/media_player.h"
#include "os/thread_annotations.h"

namespace os {

// Signed 16-bit native-endian samples, channels interleaved.
struct PcmFormat {
  long rate = 0;
  int channels = 0;
};

// Where one stream's decoded samples go.
class IPcmSink {
 public:
  virtual ~IPcmSink() = default;
  // The format of what follows; called again when the stream's format
  // changes mid-way.
  virtual void Start(const PcmFormat& format) = 0;
  virtual void Play(const std::int16_t* samples, std::size_t count) = 0;
  // The stream ended (complete: all of it arrived); plays out what is left.
  virtual void Finish(bool complete) = 0;
};

// Decodes an MPEG audio stream fed in pieces of any size.
class Mp3Decoder {
 public:
  Mp3Decoder();
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Feeds the bytes and hands every sample they complete to the sink. After
  // a stream the decoder cannot read, the rest is ignored.
  void Feed(const char* data, std::size_t size, IPcmSink& sink);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  bool failed_ = false;
};

// The audio output that decodes each stream into a sink of its own.
class DecodingAudioOutput final : public IAudioOutput {
 public:
  using SinkFactory = std::function<std::unique_ptr<IPcmSink>()>;
  explicit DecodingAudioOutput(SinkFactory makeSink);

  std::uint64_t Open() override;
  void Write(std::uint64_t stream, const char* data, std::size_t size) override;
  void Close(std::uint64_t stream, bool complete) override;

 private:
  struct Stream {
    Mp3Decoder decoder;
    std::unique_ptr<IPcmSink> sink;
  };
  Stream* Find(std::uint64_t id);

  const SinkFactory makeSink_;
  Mutex mutex_;
  std::uint64_t lastId_ GUARDED_BY(mutex_) = 0;
  // Written only by the owning play thread once looked up.
  std::map<std::uint64_t, std::unique_ptr<Stream>> streams_ GUARDED_BY(mutex_);
};

// Plays on that PulseAudio server ("unix:/path" or a host; empty: the
// user's default server, never started on demand). Each stream connects on
// its own; when no server answers, report is told once for the output's
// life (the default prints to stderr) and that stream's audio is dropped,
// while the play itself ends as it would have.
std::unique_ptr<IAudioOutput> MakePulseAudioOutput(const std::string& server = {},
                                                   std::function<void(std::string_view)> report = {});

}  // namespace os
