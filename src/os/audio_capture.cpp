#include "os/audio_capture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <utility>

#include "os/audio_capture_pulse.h"
#include "os/clock.h"
#include "os/seam.h"
#include "os/window_system.h"

namespace os {
namespace {

// The backend when no audio server answers: no endpoints, nothing opens.
class NoAudioCapture final : public IAudioCapture {
 public:
  std::vector<CaptureEndpoint> ActiveEndpoints() override { return {}; }
  std::wstring DefaultEndpoint() override { return {}; }
  int SetDefaultEndpoint(const std::wstring&) override { return kCaptureNoDriver; }
  int DeviceCount() override { return 0; }
  int Open(const std::wstring&, const CaptureFormat&, CaptureNotify, std::unique_ptr<ICaptureDevice>*) override {
    return kCaptureNoDriver;
  }
};

IAudioCapture& DefaultAudioCapture() {
  // Chosen once, at the first use: PulseAudio when its server answers.
  static IAudioCapture* const capture = [] () -> IAudioCapture* {
    if (std::unique_ptr<IAudioCapture> pulse = MakePulseAudioCapture()) return pulse.release();
    return new NoAudioCapture();
  }();
  return *capture;
}

Seam<IAudioCapture> g_audioCapture(DefaultAudioCapture);

// ---- the shared device -------------------------------------------------------

class CaptureDevice final : public ICaptureDevice, public CaptureSink {
 public:
  CaptureDevice(std::unique_ptr<ICaptureSource> source, CaptureNotify notify)
      : source_(std::move(source)), notify_(std::move(notify)) {
    notices_.emplace_back(CaptureNotice::kOpened, nullptr);
    ++posted_;
    thread_ = std::thread([this] { RunCaptureThread(); });
  }
  ~CaptureDevice() override { Close(); }

  int PrepareBuffer(CaptureBuffer* buffer) override {
    if (buffer == nullptr || buffer->data == nullptr || buffer->bufferLength == 0) return kCaptureInvalidParam;
    std::lock_guard<std::mutex> lock(mutex_);
    buffer->flags |= kCaptureBufferPrepared;
    return kCaptureOk;
  }

  int UnprepareBuffer(CaptureBuffer* buffer) override {
    if (buffer == nullptr) return kCaptureInvalidParam;
    std::lock_guard<std::mutex> lock(mutex_);
    if ((buffer->flags & kCaptureBufferQueued) != 0) return kCaptureStillQueued;
    buffer->flags &= ~kCaptureBufferPrepared;
    return kCaptureOk;
  }

  int AddBuffer(CaptureBuffer* buffer) override {
    if (buffer == nullptr) return kCaptureInvalidParam;
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return kCaptureBadDevice;
    if ((buffer->flags & kCaptureBufferPrepared) == 0) return kCaptureUnprepared;
    if ((buffer->flags & kCaptureBufferQueued) != 0) return kCaptureStillQueued;
    buffer->flags = (buffer->flags & ~kCaptureBufferDone) | kCaptureBufferQueued;
    buffer->bytesRecorded = 0;
    queue_.push_back(buffer);
    room_.notify_all();
    return kCaptureOk;
  }

  int Start() override {
    std::lock_guard<std::mutex> control(controlMutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return kCaptureBadDevice;
      if (started_) return kCaptureOk;
      started_ = true;
    }
    const int rc = source_->Start(this);
    if (rc != kCaptureOk) {
      std::lock_guard<std::mutex> lock(mutex_);
      started_ = false;
    }
    return rc;
  }

  int Reset() override {
    std::lock_guard<std::mutex> control(controlMutex_);
    return ResetLocked();
  }

  int Close() override {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (closing_) return kCaptureOk;
    closing_ = true;
    ResetLocked();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      notices_.emplace_back(CaptureNotice::kClosed, nullptr);
      ++posted_;
      quit_ = true;
      room_.notify_all();
      changed_.notify_all();
    }
    if (std::this_thread::get_id() == thread_.get_id()) {
      thread_.detach();  // closed from its own notification: it ends after this one
    } else if (thread_.joinable()) {
      thread_.join();
    }
    return kCaptureOk;
  }

  void Deliver(const char* bytes, std::size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) return;
    while (length > 0 && !queue_.empty()) {
      CaptureBuffer* buffer = queue_.front();
      const std::size_t room = buffer->bufferLength - buffer->bytesRecorded;
      const std::size_t take = std::min(room, length);
      std::memcpy(buffer->data + buffer->bytesRecorded, bytes, take);
      buffer->bytesRecorded += static_cast<std::uint32_t>(take);
      bytes += take;
      length -= take;
      if (buffer->bytesRecorded == buffer->bufferLength) {
        queue_.pop_front();
        HandBackLocked(buffer);
      }
    }
  }

  bool WaitForBuffer(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(mutex_);
    return room_.wait_for(lock, timeout, [this] { return !queue_.empty() || !started_ || closed_; }) &&
           !queue_.empty() && started_;
  }

 private:
  int ResetLocked() {
    bool wasStarted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wasStarted = started_;
      started_ = false;
      room_.notify_all();
    }
    if (wasStarted) source_->Stop();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!queue_.empty()) {
      CaptureBuffer* buffer = queue_.front();
      queue_.pop_front();
      HandBackLocked(buffer);
    }
    const std::uint64_t target = posted_;
    if (std::this_thread::get_id() != thread_.get_id()) {
      changed_.wait(lock, [&] { return delivered_ >= target || !thread_.joinable(); });
    }
    return kCaptureOk;
  }

  void HandBackLocked(CaptureBuffer* buffer) {
    buffer->flags = (buffer->flags & ~kCaptureBufferQueued) | kCaptureBufferDone;
    notices_.emplace_back(CaptureNotice::kData, buffer);
    ++posted_;
    changed_.notify_all();
  }

  void RunCaptureThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !notices_.empty() || quit_; });
      if (notices_.empty()) return;
      const auto [notice, buffer] = notices_.front();
      notices_.pop_front();
      lock.unlock();
      if (notify_.handler) {
        if (notify_.thread == std::thread::id{}) {
          notify_.handler(notice, buffer);
        } else {
          // Captured by copy under their own names: C++17 lambdas cannot capture structured bindings.
          PostThreadTask(notify_.thread, [handler = notify_.handler, notice = notice, buffer = buffer] {
            handler(notice, buffer);
          });
        }
      }
      lock.lock();
      ++delivered_;
      changed_.notify_all();
      if (notice == CaptureNotice::kClosed) return;
    }
  }

  const std::unique_ptr<ICaptureSource> source_;
  const CaptureNotify notify_;
  std::mutex controlMutex_;  // orders Start, Reset and Close
  bool closing_ = false;     // guarded by controlMutex_
  std::mutex mutex_;         // guards everything below and the flags of queued buffers
  std::condition_variable changed_;  // notices_ or delivered_ moved
  std::condition_variable room_;     // queue_ or started_ moved
  std::deque<CaptureBuffer*> queue_;
  std::deque<std::pair<CaptureNotice, CaptureBuffer*>> notices_;
  std::uint64_t posted_ = 0;
  std::uint64_t delivered_ = 0;
  bool started_ = false;
  bool closed_ = false;
  bool quit_ = false;
  std::thread thread_;  // the capture thread: runs the notifications
};

}  // namespace

IAudioCapture& GetAudioCapture() { return g_audioCapture.Get(); }
IAudioCapture* InstallAudioCapture(IAudioCapture* capture) { return g_audioCapture.Install(capture); }

std::unique_ptr<ICaptureDevice> MakeCaptureDevice(std::unique_ptr<ICaptureSource> source, CaptureNotify notify) {
  return std::make_unique<CaptureDevice>(std::move(source), std::move(notify));
}

// ---- the in-process backend -------------------------------------------------

struct InProcessAudioCapture::State {
  struct Microphone {
    SimulatedMicrophone config;
    bool present = true;
    std::size_t position = 0;
  };
  mutable std::mutex mutex;  // guards every member
  std::vector<Microphone> microphones;
  std::wstring defaultId;
  std::vector<std::wstring> defaultsSet;
  int openDevices = 0;

  Microphone* Find(const std::wstring& id) {
    for (Microphone& m : microphones) {
      if (m.config.id == id) return &m;
    }
    return nullptr;
  }
};

namespace {

constexpr auto kSimulatedStep = std::chrono::milliseconds(20);

// Plays a simulated microphone into a device: one 20 ms step at a time on
// the clock stand-in, only while a buffer is there to take it, so a test
// knows which bytes land in which buffer.
class SimulatedSource final : public ICaptureSource {
 public:
  SimulatedSource(std::shared_ptr<InProcessAudioCapture::State> state, std::wstring id, std::size_t stepBytes)
      : state_(std::move(state)), id_(std::move(id)), stepBytes_(stepBytes) {}
  ~SimulatedSource() override {
    Stop();
    std::lock_guard<std::mutex> lock(state_->mutex);
    --state_->openDevices;
  }

  int Start(CaptureSink* sink) override {
    running_ = true;
    thread_ = std::thread([this, sink] { Run(sink); });
    return kCaptureOk;
  }

  void Stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(CaptureSink* sink) {
    std::vector<char> step(stepBytes_);
    while (running_) {
      if (!sink->WaitForBuffer(std::chrono::milliseconds(50))) continue;
      Sleep(kSimulatedStep);
      if (!running_) break;
      if (!Take(step)) continue;  // unplugged: nothing comes
      sink->Deliver(step.data(), step.size());
    }
  }

  bool Take(std::vector<char>& step) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    InProcessAudioCapture::State::Microphone* m = state_->Find(id_);
    if (m == nullptr || !m->present) return false;
    const std::vector<char>& pcm = m->config.pcm;
    for (char& byte : step) {
      if (m->position >= pcm.size() && m->config.loop && !pcm.empty()) m->position = 0;
      byte = m->position < pcm.size() ? pcm[m->position] : 0;
      ++m->position;
    }
    return true;
  }

  const std::shared_ptr<InProcessAudioCapture::State> state_;
  const std::wstring id_;
  const std::size_t stepBytes_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace

InProcessAudioCapture::InProcessAudioCapture() : state_(std::make_shared<State>()) {}
InProcessAudioCapture::~InProcessAudioCapture() = default;

void InProcessAudioCapture::AddMicrophone(SimulatedMicrophone microphone) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->microphones.push_back(State::Microphone{std::move(microphone)});
}

void InProcessAudioCapture::Unplug(const std::wstring& id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (State::Microphone* m = state_->Find(id)) m->present = false;
}

void InProcessAudioCapture::PlugBack(const std::wstring& id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (State::Microphone* m = state_->Find(id)) m->present = true;
}

void InProcessAudioCapture::SetFailsToOpen(const std::wstring& id, bool fails) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (State::Microphone* m = state_->Find(id)) m->config.failsToOpen = fails;
}

std::vector<std::wstring> InProcessAudioCapture::DefaultsSet() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->defaultsSet;
}

int InProcessAudioCapture::OpenDevices() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->openDevices;
}

std::size_t InProcessAudioCapture::Played(const std::wstring& id) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const State::Microphone* m = state_->Find(id);
  return m == nullptr ? 0 : m->position;
}

std::vector<CaptureEndpoint> InProcessAudioCapture::ActiveEndpoints() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<CaptureEndpoint> endpoints;
  for (const State::Microphone& m : state_->microphones) {
    if (m.present && !m.config.monitor) endpoints.push_back({m.config.id, m.config.friendlyName});
  }
  return endpoints;
}

std::wstring InProcessAudioCapture::DefaultEndpoint() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (const State::Microphone* m = state_->Find(state_->defaultId); m != nullptr && m->present) return m->config.id;
  for (const State::Microphone& m : state_->microphones) {
    if (m.present && !m.config.monitor) return m.config.id;
  }
  return {};
}

int InProcessAudioCapture::SetDefaultEndpoint(const std::wstring& id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const State::Microphone* m = state_->Find(id);
  if (m == nullptr || !m->present || m->config.monitor) return kCaptureBadDevice;
  state_->defaultId = id;
  state_->defaultsSet.push_back(id);
  return kCaptureOk;
}

int InProcessAudioCapture::DeviceCount() { return static_cast<int>(ActiveEndpoints().size()); }

int InProcessAudioCapture::Open(const std::wstring& id, const CaptureFormat& format, CaptureNotify notify,
                                std::unique_ptr<ICaptureDevice>* device) {
  if (device == nullptr || format.BlockAlign() <= 0) return kCaptureInvalidParam;
  const std::wstring target = id.empty() ? DefaultEndpoint() : id;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const State::Microphone* m = state_->Find(target);
    if (m == nullptr || !m->present || m->config.monitor || m->config.failsToOpen) return kCaptureBadDevice;
    ++state_->openDevices;
  }
  const auto stepBytes = static_cast<std::size_t>(format.BytesPerSecond() / 50);
  *device = MakeCaptureDevice(std::make_unique<SimulatedSource>(state_, target, stepBytes), std::move(notify));
  return kCaptureOk;
}

}  // namespace os
