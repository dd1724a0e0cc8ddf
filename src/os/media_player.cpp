#include "os/media_player.h"

#include <atomic>

#include "os/curl_transfer.h"

namespace os {
namespace {

std::atomic<std::uint64_t> g_countedBytes{0};
std::atomic<std::uint64_t> g_countedStreams{0};
std::atomic<std::int64_t> g_stallLimitMs{0};  // 0: the default

constexpr std::chrono::milliseconds kDefaultStallLimit{30'000};

IAudioOutput& TheCountingOutput() {
  static CountingAudioOutput* const output = new CountingAudioOutput();  // outlives late players
  return *output;
}

Seam<IAudioOutput> g_output{TheCountingOutput};

// One play: the output stream opens with the first 2xx byte.
struct Play {
  IAudioOutput& output;
  const std::function<bool()>& cancelled;
  CURL* handle = nullptr;
  bool opened = false;
  std::uint64_t stream = 0;
  std::int64_t lastDataMs = 0;
  bool stalled = false;
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* target) {
  auto* play = static_cast<Play*>(target);
  play->lastDataMs = NowMs();
  long status = 0;
  curl_easy_getinfo(play->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return 0;  // a refusal plays nothing
  if (!play->opened) {
    play->stream = play->output.Open();
    play->opened = true;
  }
  play->output.Write(play->stream, data, size * count);
  return size * count;
}

int OnProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* play = static_cast<Play*>(target);
  if (play->cancelled && play->cancelled()) return 1;
  if (NowMs() - play->lastDataMs > MediaStallLimit().count()) {
    play->stalled = true;
    return 1;
  }
  return 0;
}

}  // namespace

std::uint64_t CountingAudioOutput::Open() { return ++g_countedStreams; }
void CountingAudioOutput::Write(std::uint64_t, const char*, std::size_t size) { g_countedBytes += size; }
void CountingAudioOutput::Close(std::uint64_t, bool) {}
std::uint64_t CountingAudioOutput::Bytes() const { return g_countedBytes; }
std::uint64_t CountingAudioOutput::Streams() const { return g_countedStreams; }

IAudioOutput& GetAudioOutput() { return g_output.Get(); }
IAudioOutput* InstallAudioOutput(IAudioOutput* output) { return g_output.Install(output); }

std::chrono::milliseconds MediaStallLimit() {
  const std::int64_t set = g_stallLimitMs;
  return set > 0 ? std::chrono::milliseconds(set) : kDefaultStallLimit;
}

void SetMediaStallLimitForTesting(std::chrono::milliseconds limit) { g_stallLimitMs = limit.count(); }

bool PlayMediaUrl(const std::string& url, const std::function<bool()>& cancelled) {
  if (!IsHttpUrl(url)) return false;
  CurlEasy handle = NewCurlEasy();
  if (!handle) return false;
  Play play{GetAudioOutput(), cancelled, handle.get()};
  play.lastDataMs = NowMs();
  CURL* h = handle.get();
  bool ok = SetSafeTransferOptions(h, url);
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &play) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &play) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L) == CURLE_OK;
  const bool complete = ok && curl_easy_perform(h) == CURLE_OK && play.opened;
  if (play.opened) play.output.Close(play.stream, complete);
  return complete;
}

}  // namespace os
