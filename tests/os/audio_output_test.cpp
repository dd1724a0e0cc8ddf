// The sound backend: MP3 bytes fed as they arrive decode to the same samples
// however they are cut, damaged streams end quietly, overlapping plays keep
// their own decoders, an absent sound server is reported once, and on a
// private PulseAudio server two plays sound at the same time.
#include "os/audio_output_pulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/private_pulse_server.h"

namespace {

using namespace std::chrono_literals;

// 0.5 s of a 440 Hz sine, 16 kHz mono, made with lame from a generated wave.
std::string SineMp3() {
  std::ifstream in(TALVEX_TEST_DATA_DIR "/sine440_16k_mono.mp3", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
constexpr long kSineRate = 16000;
constexpr std::size_t kSineSamples = 8000;

struct Recording {
  std::vector<os::PcmFormat> formats;
  std::vector<std::int16_t> samples;
  int finished = 0;
};

class RecordingSink final : public os::IPcmSink {
 public:
  explicit RecordingSink(Recording& into) : into_(into) {}
  void Start(const os::PcmFormat& format) override { into_.formats.push_back(format); }
  void Play(const std::int16_t* samples, std::size_t count) override {
    into_.samples.insert(into_.samples.end(), samples, samples + count);
  }
  void Finish(bool) override { ++into_.finished; }

 private:
  Recording& into_;
};

Recording Decode(const std::string& bytes, std::size_t piece) {
  Recording recording;
  RecordingSink sink(recording);
  os::Mp3Decoder decoder;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), sink);
  }
  return recording;
}

// Sign changes: a 440 Hz tone has two per period.
std::size_t SignChanges(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  std::size_t changes = 0;
  for (std::size_t i = from + 1; i < to; ++i) changes += (samples[i - 1] < 0) != (samples[i] < 0);
  return changes;
}

TEST(Mp3DecoderTest, DecodesTheSameSamplesHoweverTheBytesAreCut) {
  const std::string mp3 = SineMp3();
  ASSERT_GT(mp3.size(), 1000u);
  const Recording whole = Decode(mp3, mp3.size());
  ASSERT_EQ(whole.formats.size(), 1u);
  EXPECT_EQ(whole.formats[0].rate, kSineRate);
  EXPECT_EQ(whole.formats[0].channels, 1);
  // Whole frames: the half second and at most the encoder's delay and
  // padding around it.
  EXPECT_GE(whole.samples.size(), kSineSamples);
  EXPECT_LE(whole.samples.size(), kSineSamples + 3 * 576);
  // 0.25 s in the middle holds 110 periods of the tone.
  ASSERT_GE(whole.samples.size(), 6000u);
  EXPECT_NEAR(static_cast<double>(SignChanges(whole.samples, 2000, 6000)), 220.0, 4.0);

  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{417}, std::size_t{1000}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    const Recording cut = Decode(mp3, piece);
    ASSERT_EQ(cut.formats.size(), 1u);
    EXPECT_EQ(cut.formats[0].rate, kSineRate);
    EXPECT_TRUE(cut.samples == whole.samples);
  }
}

TEST(Mp3DecoderTest, DamagedStreamsEndQuietly) {
  const std::string mp3 = SineMp3();
  std::string scrambled = mp3;
  for (std::size_t i = mp3.size() / 3; i < mp3.size() / 3 + 200; ++i) scrambled[i] = static_cast<char>(i * 37);
  const struct {
    const char* name;
    std::string bytes;
    bool someSound;
  } cases[] = {
      {"a tag and no audio", std::string("ID3\x03\0\0\0\0\0\0", 10) + std::string(2000, '\x55'), false},
      {"a page of text", std::string("<html>Not Found</html>"), false},
      {"cut off halfway", mp3.substr(0, mp3.size() / 2), true},
      {"scrambled in the middle", scrambled, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recording recording = Decode(c.bytes, 100);
    EXPECT_EQ(!recording.samples.empty(), c.someSound);
    EXPECT_LE(recording.samples.size(), kSineSamples + 3 * 576);
  }
}

TEST(DecodingAudioOutputTest, OverlappingStreamsKeepTheirOwnDecoders) {
  const std::string mp3 = SineMp3();
  const std::vector<std::int16_t> expected = Decode(mp3, mp3.size()).samples;
  std::mutex recordingsMutex;
  std::vector<std::unique_ptr<Recording>> recordings;
  os::DecodingAudioOutput output([&] {
    std::lock_guard<std::mutex> lock(recordingsMutex);
    recordings.push_back(std::make_unique<Recording>());
    return std::make_unique<RecordingSink>(*recordings.back());
  });
  // Two plays, each on its own thread as the media player runs them, with
  // their writes interleaved.
  const std::uint64_t first = output.Open();
  const std::uint64_t second = output.Open();
  ASSERT_NE(first, second);
  for (std::size_t at = 0; at < mp3.size(); at += 300) {
    const std::size_t size = std::min<std::size_t>(300, mp3.size() - at);
    std::thread a([&] { output.Write(first, mp3.data() + at, size); });
    std::thread b([&] { output.Write(second, mp3.data() + at, size); });
    a.join();
    b.join();
  }
  output.Close(first, true);
  output.Close(second, false);
  output.Write(first, mp3.data(), mp3.size());  // a closed stream takes nothing
  ASSERT_EQ(recordings.size(), 2u);
  for (const auto& recording : recordings) {
    EXPECT_TRUE(recording->samples == expected);
    EXPECT_EQ(recording->finished, 1);
  }
}

// ---- PulseAudio ----------------------------------------------------------------

struct Reports {
  std::mutex mutex;
  std::vector<std::string> messages;
  std::function<void(std::string_view)> Sink() {
    return [this](std::string_view message) {
      std::lock_guard<std::mutex> lock(mutex);
      messages.emplace_back(message);
    };
  }
};

// Plays the whole sine as one stream; returns how long it took.
std::chrono::steady_clock::duration PlayOnce(os::IAudioOutput& output, const std::string& mp3) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t stream = output.Open();
  for (std::size_t at = 0; at < mp3.size(); at += 512) {
    output.Write(stream, mp3.data() + at, std::min<std::size_t>(512, mp3.size() - at));
  }
  output.Close(stream, true);
  return std::chrono::steady_clock::now() - start;
}

TEST(PulseAudioOutputTest, NoSoundServerIsToldOnceAndThePlaysStillEnd) {
  testsupport::TempFolder nowhere;
  Reports reports;
  const auto output = os::MakePulseAudioOutput("unix:" + (nowhere / "native").string(), reports.Sink());
  const std::string mp3 = SineMp3();
  std::thread a([&] { PlayOnce(*output, mp3); });
  std::thread b([&] { PlayOnce(*output, mp3); });
  a.join();
  b.join();
  PlayOnce(*output, mp3);
  ASSERT_EQ(reports.messages.size(), 1u);
  EXPECT_NE(reports.messages[0].find("no sound server"), std::string::npos);
}

TEST(PulseAudioOutputTest, TwoPlaysSoundAtTheSameTime) {
  testsupport::PrivatePulseServer pulse;
  if (pulse.capture() == nullptr) GTEST_SKIP() << "no private PulseAudio server: " << pulse.why();
  Reports reports;
  const auto output = os::MakePulseAudioOutput(pulse.Server(), reports.Sink());
  const std::string mp3 = SineMp3();
  // The null sink plays in real time (after a start-up delay of its own):
  // each play takes at least the sine's half second, and two started
  // together end together rather than one after the other.
  std::chrono::steady_clock::duration first{}, second{};
  std::thread a([&] { first = PlayOnce(*output, mp3); });
  std::thread b([&] { second = PlayOnce(*output, mp3); });
  a.join();
  b.join();
  EXPECT_GE(first, 450ms);
  EXPECT_GE(second, 450ms);
  // Under the thread sanitizer one connection can take a second longer than
  // the other to start, so only the lengths are checked there.
#if !defined(__SANITIZE_THREAD__)
  EXPECT_LT(first > second ? first - second : second - first, 250ms)
      << std::chrono::duration_cast<std::chrono::milliseconds>(first).count() << " ms and "
      << std::chrono::duration_cast<std::chrono::milliseconds>(second).count() << " ms";
#endif
  EXPECT_TRUE(reports.messages.empty());
}

}  // namespace
