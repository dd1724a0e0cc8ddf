#include "os/audio_capture_pulse.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "os/codepage.h"
#include "os/pulse_connection.h"

namespace os {
namespace {

using pulse::kServerDeadline;
using pulse::PulseConnection;
using pulse::SteadyClock;

struct SourceList {
  std::vector<CaptureEndpoint> endpoints;
  std::vector<std::string> names;  // every source, monitors included
};

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  if (eol != 0 || info == nullptr) return;
  auto* list = static_cast<SourceList*>(userdata);
  list->names.emplace_back(info->name);
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // what an output plays, not a microphone
  list->endpoints.push_back({DecodeUtf8(info->name), DecodeUtf8(info->description != nullptr ? info->description : "")});
}

// Records one source into a device's buffers on a thread of its own.
class PulseSource final : public ICaptureSource {
 public:
  PulseSource(std::string server, std::string source, CaptureFormat format)
      : server_(std::move(server)), source_(std::move(source)), format_(format) {}
  ~PulseSource() override { Stop(); }

  int Start(CaptureSink* sink) override {
    Stop();
    running_ = true;
    std::promise<int> started;
    std::future<int> result = started.get_future();
    thread_ = std::thread([this, sink, started = std::move(started)]() mutable { Run(sink, started); });
    if (result.wait_for(kServerDeadline + std::chrono::seconds(1)) != std::future_status::ready) {
      Stop();
      return kCaptureBadDevice;
    }
    const int rc = result.get();
    if (rc != kCaptureOk) Stop();
    return rc;
  }

  void Stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct ReadContext {
    CaptureSink* sink;
  };

  static void OnRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* read = static_cast<ReadContext*>(userdata);
    const void* data = nullptr;
    std::size_t length = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &data, &length) < 0) return;
      if (length == 0) return;
      if (data != nullptr) read->sink->Deliver(static_cast<const char*>(data), length);  // null: a hole
      pa_stream_drop(stream);
    }
  }

  void Run(CaptureSink* sink, std::promise<int>& started) {
    PulseConnection connection;
    if (!connection.Connect(server_)) {
      started.set_value(kCaptureNoDriver);
      return;
    }
    pa_sample_spec spec{};
    spec.format = format_.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = static_cast<std::uint32_t>(format_.samplesPerSecond);
    spec.channels = static_cast<std::uint8_t>(format_.channels);
    pa_stream* stream = pa_stream_new(connection.context(), "Talvex capture", &spec, nullptr);
    if (stream == nullptr) {
      started.set_value(kCaptureInvalidParam);
      return;
    }
    ReadContext read{sink};
    pa_stream_set_read_callback(stream, &PulseSource::OnRead, &read);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(format_.BytesPerSecond() / 50);  // 20 ms
    const char* device = source_.empty() ? nullptr : source_.c_str();
    int rc = kCaptureBadDevice;
    if (pa_stream_connect_record(stream, device, &attr, PA_STREAM_ADJUST_LATENCY) == 0) {
      connection.RunUntil([stream] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) ||
                                            pa_stream_get_state(stream) == PA_STREAM_READY; },
                          SteadyClock::now() + kServerDeadline);
      if (pa_stream_get_state(stream) == PA_STREAM_READY) rc = kCaptureOk;
    }
    started.set_value(rc);
    if (rc == kCaptureOk) {
      // Each pass waits at most one iteration, so Stop is seen within 20 ms.
      connection.RunUntil([this, stream] { return !running_ || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); },
                          SteadyClock::time_point::max());
      pa_stream_disconnect(stream);
    }
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
  }

  const std::string server_;
  const std::string source_;
  const CaptureFormat format_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

class PulseAudioCapture final : public IAudioCapture {
 public:
  explicit PulseAudioCapture(std::string server) : server_(std::move(server)) {}

  std::vector<CaptureEndpoint> ActiveEndpoints() override { return List().endpoints; }

  std::wstring DefaultEndpoint() override {
    PulseConnection connection;
    if (!connection.Connect(server_)) return {};
    std::string name;
    connection.Finish(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* userdata) {
          if (info != nullptr && info->default_source_name != nullptr) {
            *static_cast<std::string*>(userdata) = info->default_source_name;
          }
        },
        &name));
    for (const CaptureEndpoint& endpoint : ActiveEndpoints()) {
      if (EncodeUtf8(endpoint.id) == name) return endpoint.id;
    }
    return {};  // the default is a monitor, or gone
  }

  int SetDefaultEndpoint(const std::wstring& id) override {
    PulseConnection connection;
    if (!connection.Connect(server_)) return kCaptureNoDriver;
    int success = 0;
    const bool done = connection.Finish(pa_context_set_default_source(
        connection.context(), EncodeUtf8(id).c_str(),
        [](pa_context*, int ok, void* userdata) { *static_cast<int*>(userdata) = ok; }, &success));
    return done && success != 0 ? kCaptureOk : kCaptureBadDevice;
  }

  int DeviceCount() override { return static_cast<int>(ActiveEndpoints().size()); }

  int Open(const std::wstring& id, const CaptureFormat& format, CaptureNotify notify,
           std::unique_ptr<ICaptureDevice>* device) override {
    if (device == nullptr || format.BlockAlign() <= 0) return kCaptureInvalidParam;
    const std::wstring target = id.empty() ? DefaultEndpoint() : id;
    bool found = false;
    for (const CaptureEndpoint& endpoint : ActiveEndpoints()) found = found || endpoint.id == target;
    if (target.empty() || !found) return kCaptureBadDevice;
    *device = MakeCaptureDevice(std::make_unique<PulseSource>(server_, EncodeUtf8(target), format),
                                std::move(notify));
    return kCaptureOk;
  }

 private:
  SourceList List() {
    SourceList list;
    PulseConnection connection;
    if (!connection.Connect(server_)) return list;
    if (!connection.Finish(pa_context_get_source_info_list(connection.context(), &OnSourceInfo, &list))) return {};
    return list;
  }

  const std::string server_;
};

}  // namespace

std::unique_ptr<IAudioCapture> MakePulseAudioCapture(const std::string& server) {
  PulseConnection probe;
  if (!probe.Connect(server)) return nullptr;
  return std::make_unique<PulseAudioCapture>(server);
}

}  // namespace os
