#include "os/audio_output_pulse.h"

#include <mpg123.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "os/pulse_connection.h"

namespace os {
namespace {

// A server that takes no samples for this long (a stalled or suspended
// output) loses the rest of the stream rather than blocking its play.
constexpr auto kNoSpaceLimit = std::chrono::seconds(3);
// Playing out what a stream buffered: the server's buffer holds a few
// seconds at most.
constexpr auto kDrainLimit = std::chrono::seconds(10);
constexpr pa_usec_t kBufferMicroseconds = 200 * 1000;

void InitMpg123Once() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });  // needed before 1.27, harmless after
}

// One stream's playback on its own connection, made and driven by the play
// thread. A server that is absent or fails drops the samples.
class PulsePcmSink final : public IPcmSink {
 public:
  PulsePcmSink(std::string server, std::shared_ptr<std::function<void()>> reportAbsent)
      : server_(std::move(server)), reportAbsent_(std::move(reportAbsent)) {}
  ~PulsePcmSink() override { EndStream(false); }

  void Start(const PcmFormat& format) override {
    EndStream(true);  // a format change plays out what came before
    if (dead_) return;
    if (!connected_) {
      connected_ = connection_.Connect(server_);
      if (!connected_) {
        dead_ = true;
        (*reportAbsent_)();
        return;
      }
    }
    pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(format.rate),
                        static_cast<std::uint8_t>(format.channels)};
    if (pa_sample_spec_valid(&spec) == 0) return;
    stream_ = pa_stream_new(connection_.context(), "Speech", &spec, nullptr);
    if (stream_ == nullptr) return;
    // A short buffer: speech starts at once and a play ends soon after its
    // last sample instead of after the server's default two seconds.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &spec));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0 ||
        !connection_.RunUntil([this] { return StreamState() != PA_STREAM_CREATING; },
                              pulse::SteadyClock::now() + pulse::kServerDeadline) ||
        StreamState() != PA_STREAM_READY) {
      Drop();
    }
  }

  void Play(const std::int16_t* samples, std::size_t count) override {
    const auto* bytes = reinterpret_cast<const char*>(samples);
    std::size_t left = count * sizeof(std::int16_t);
    while (stream_ != nullptr && left > 0) {
      const bool space = connection_.RunUntil(
          [this] { return StreamState() != PA_STREAM_READY || pa_stream_writable_size(stream_) > 0; },
          pulse::SteadyClock::now() + kNoSpaceLimit);
      if (!space || StreamState() != PA_STREAM_READY) {
        Drop();
        return;
      }
      const std::size_t chunk = std::min(left, pa_stream_writable_size(stream_));
      if (pa_stream_write(stream_, bytes, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        Drop();
        return;
      }
      bytes += chunk;
      left -= chunk;
    }
  }

  void Finish(bool) override { EndStream(true); }

 private:
  pa_stream_state_t StreamState() const { return pa_stream_get_state(stream_); }

  void EndStream(bool playOut) {
    if (stream_ == nullptr) return;
    if (playOut && StreamState() == PA_STREAM_READY) {
      if (pa_operation* drain = pa_stream_drain(stream_, nullptr, nullptr)) {
        const bool done = connection_.RunUntil(
            [drain] { return pa_operation_get_state(drain) != PA_OPERATION_RUNNING; },
            pulse::SteadyClock::now() + kDrainLimit);
        if (!done) pa_operation_cancel(drain);
        pa_operation_unref(drain);
      }
    }
    Drop();
  }

  void Drop() {
    if (stream_ == nullptr) return;
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  const std::string server_;
  const std::shared_ptr<std::function<void()>> reportAbsent_;
  pulse::PulseConnection connection_;
  bool connected_ = false;
  bool dead_ = false;
  pa_stream* stream_ = nullptr;
};

}  // namespace

// ---- the decoder ---------------------------------------------------------------

struct Mp3Decoder::Handle {
  mpg123_handle* mh = nullptr;
  ~Handle() {
    if (mh != nullptr) mpg123_delete(mh);
  }
};

Mp3Decoder::Mp3Decoder() : handle_(std::make_unique<Handle>()) {
  InitMpg123Once();
  int error = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (mh == nullptr) {
    failed_ = true;
    return;
  }
  handle_->mh = mh;
  // Every rate, mono or stereo, always as 16-bit samples; the library's own
  // complaints about a damaged stream stay off stderr.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) {
    mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  failed_ = mpg123_open_feed(mh) != MPG123_OK;
}

Mp3Decoder::~Mp3Decoder() = default;

void Mp3Decoder::Feed(const char* data, std::size_t size, IPcmSink& sink) {
  if (failed_ || size == 0) return;
  mpg123_handle* const mh = handle_->mh;
  if (mpg123_feed(mh, reinterpret_cast<const unsigned char*>(data), size) != MPG123_OK) {
    failed_ = true;
    return;
  }
  alignas(std::int16_t) unsigned char pcm[16384];
  for (;;) {
    std::size_t decoded = 0;
    const int result = mpg123_read(mh, pcm, sizeof pcm, &decoded);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        failed_ = true;
        return;
      }
      sink.Start(PcmFormat{rate, channels});
    }
    if (decoded > 0) sink.Play(reinterpret_cast<const std::int16_t*>(pcm), decoded / sizeof(std::int16_t));
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) return;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
      failed_ = true;
      return;
    }
  }
}

// ---- the output ----------------------------------------------------------------

DecodingAudioOutput::DecodingAudioOutput(SinkFactory makeSink) : makeSink_(std::move(makeSink)) {}

std::uint64_t DecodingAudioOutput::Open() {
  auto stream = std::make_unique<Stream>();
  stream->sink = makeSink_();
  MutexLock lock(mutex_);
  const std::uint64_t id = ++lastId_;
  streams_.emplace(id, std::move(stream));
  return id;
}

DecodingAudioOutput::Stream* DecodingAudioOutput::Find(std::uint64_t id) {
  MutexLock lock(mutex_);
  const auto found = streams_.find(id);
  return found != streams_.end() ? found->second.get() : nullptr;
}

void DecodingAudioOutput::Write(std::uint64_t id, const char* data, std::size_t size) {
  // The lock only guards the table: decoding and playing block for the
  // length of the sound.
  if (Stream* stream = Find(id); stream != nullptr && stream->sink != nullptr) {
    stream->decoder.Feed(data, size, *stream->sink);
  }
}

void DecodingAudioOutput::Close(std::uint64_t id, bool complete) {
  std::unique_ptr<Stream> stream;
  {
    MutexLock lock(mutex_);
    const auto found = streams_.find(id);
    if (found == streams_.end()) return;
    stream = std::move(found->second);
    streams_.erase(found);
  }
  if (stream->sink != nullptr) stream->sink->Finish(complete);
}

std::unique_ptr<IAudioOutput> MakePulseAudioOutput(const std::string& server,
                                                   std::function<void(std::string_view)> report) {
  if (!report) {
    report = [](std::string_view message) {
      std::fprintf(stderr, "talvex: %.*s\n", static_cast<int>(message.size()), message.data());
    };
  }
  auto told = std::make_shared<std::atomic<bool>>(false);
  auto reportAbsent = std::make_shared<std::function<void()>>([told, report = std::move(report)] {
    if (!told->exchange(true)) report("no sound server (PulseAudio) answers; spoken translations are not heard");
  });
  return std::make_unique<DecodingAudioOutput>(
      [server, reportAbsent] { return std::make_unique<PulsePcmSink>(server, reportAbsent); });
}

}  // namespace os
