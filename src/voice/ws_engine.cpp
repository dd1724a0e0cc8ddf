#include "voice/ws_engine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/audio_capture.h"
#include "os/clock.h"
#include "os/window_system.h"
#include "voice/speech_service.h"

namespace {

constexpr std::uint32_t kBufferBytes = 1280;  // 640 samples: 40 ms
constexpr std::int64_t kRetryMs = 200;
constexpr auto kStopSettle = std::chrono::milliseconds(20);

struct Microphone {
  std::mutex mutex;  // guards device, buffers, storage
  std::unique_ptr<os::ICaptureDevice> device;
  std::array<os::CaptureBuffer, 2> buffers{};
  std::array<std::vector<char>, 2> storage;
  // What the capture callback uses: the device outlives every callback,
  // since closing it ends the capture thread first.
  std::atomic<os::ICaptureDevice*> open{nullptr};
  std::atomic<int> state{STATUS_READY};
  std::atomic<bool> ready{false};  // open with its buffers prepared
};

Microphone& Mic() {
  static Microphone* const mic = new Microphone();  // never freed: the capture thread may outlive main's objects
  return *mic;
}

// The opening thread and the stop flag its retry pause watches.
struct Opening {
  std::mutex mutex;  // guards thread, done, owner
  std::thread thread;
  bool done = true;
  const CWSEngine* owner = nullptr;  // the engine that started the last opening
  std::atomic<ISpeechRecognizerEngineCallBack*> callback{nullptr};
  std::mutex waitMutex;  // guards stop for the pause's wait
  std::condition_variable wake;
  bool stop = false;
};

Opening& Open() {
  static Opening* const opening = new Opening();
  return *opening;
}

void PostToSettings(unsigned message) {
  if (const os::WindowHandle settings = FindSettingsWindow()) os::PostMessageW(settings, message, 0, 0);
}

void MicOpened() {
  PostToSettings(UM_SET_MIC_OPENED);
  CAppConfig::Instance()->SetMicState("1");
}

void MicClosed() {
  PostToSettings(UM_SET_MIC_CLOSED);
  CAppConfig::Instance()->SetMicState("2");
}

bool StopRequested() {
  Opening& opening = Open();
  std::lock_guard<std::mutex> lock(opening.waitMutex);
  return opening.stop;
}

// The 200 ms pause on the clock stand-in; false when UnInit stopped the loop.
bool PauseBeforeRetry() {
  Opening& opening = Open();
  static const int clockListener = os::AddClockListener([] {
    Opening& o = Open();
    { std::lock_guard<std::mutex> lock(o.waitMutex); }  // a waiter between its reading and its wait sees the jump
    o.wake.notify_all();
  });
  (void)clockListener;
  const std::int64_t deadline = os::GetClock().NowMs() + kRetryMs;
  std::unique_lock<std::mutex> lock(opening.waitMutex);
  while (!opening.stop) {
    const std::int64_t now = os::GetClock().NowMs();
    if (now >= deadline) return true;
    opening.wake.wait_for(lock, std::chrono::milliseconds(deadline - now));
  }
  return false;
}

void WsAsrWaveInProc(os::CaptureNotice notice, os::CaptureBuffer* buffer) {
  switch (notice) {
    case os::CaptureNotice::kOpened:
      MicOpened();
      return;
    case os::CaptureNotice::kClosed:
      MicClosed();
      return;
    case os::CaptureNotice::kData: {
      Microphone& mic = Mic();
      if (buffer == nullptr || mic.state.load() != STATUS_RECORDING) return;  // kept until the next start
      WsAsrSendFrame(buffer->data, static_cast<int>(buffer->bytesRecorded), false);
      if (os::ICaptureDevice* device = mic.open.load()) device->AddBuffer(buffer);
      return;
    }
  }
}

os::CaptureFormat CaptureFormat() { return os::CaptureFormat{1, 16000, 16}; }

void LocalMicThreadProc() {
  WsAsrOpenMicrophone(Open().callback.load());
  Opening& opening = Open();
  std::lock_guard<std::mutex> lock(opening.mutex);
  opening.done = true;
}

}  // namespace

int WsAsrOpenMicrophone(ISpeechRecognizerEngineCallBack* callback) {
  Microphone& mic = Mic();
  for (;;) {
    std::unique_ptr<os::ICaptureDevice> device;
    const int rc = os::GetAudioCapture().Open({}, CaptureFormat(), os::CaptureNotify{&WsAsrWaveInProc, {}}, &device);
    if (rc == os::kCaptureOk) {
      {
        std::lock_guard<std::mutex> lock(mic.mutex);
        if (StopRequested()) {  // UnInit came while the device opened
          device->Close();
          return 0;
        }
        mic.device = std::move(device);
        mic.open = mic.device.get();
      }
      MicOpened();
      WsAsrPrepareBuffers();
      WsAsrSetCallback(callback);
      mic.state = STATUS_READY;
      mic.ready = true;
      return 0;
    }
    if (!CAppConfig::Instance()->m_hidReceiver.IsOpen() || StopRequested()) return -rc;
    MicClosed();
    if (!PauseBeforeRetry()) return -rc;
  }
}

int WsAsrPrepareBuffers() {
  Microphone& mic = Mic();
  std::lock_guard<std::mutex> lock(mic.mutex);
  for (std::size_t i = 0; i < mic.buffers.size(); ++i) {
    mic.storage[i].assign(kBufferBytes, 0);
    os::CaptureBuffer& buffer = mic.buffers[i];
    buffer = os::CaptureBuffer{mic.storage[i].data(), kBufferBytes, 0, 0, 0, 1};
    if (mic.device == nullptr || mic.device->PrepareBuffer(&buffer) != os::kCaptureOk) {
      if (mic.device != nullptr) mic.device->UnprepareBuffer(&buffer);
      mic.storage[i].clear();
      buffer = os::CaptureBuffer{};  // unusable: queuing it fails
    }
  }
  return 0;
}

int start_record() {
  if (WsAsrIsConnected()) WsAsrDisconnect();
  Microphone& mic = Mic();
  {
    std::lock_guard<std::mutex> lock(mic.mutex);
    if (mic.device == nullptr) return -os::kCaptureBadDevice;
    int rc = os::kCaptureOk;
    for (os::CaptureBuffer& buffer : mic.buffers) {
      if (rc == os::kCaptureOk) rc = mic.device->AddBuffer(&buffer);
    }
    if (rc == os::kCaptureOk) rc = mic.device->Start();
    if (rc != os::kCaptureOk) {
      mic.device->Reset();
      return -rc;
    }
  }
  WsAsrSetFrameStatus(0);
  WsAsrConnectAsync();
  mic.state = STATUS_RECORDING;
  return 0;
}

int stop_record() {
  Microphone& mic = Mic();
  mic.state = STATUS_STOPPING;
  os::Sleep(kStopSettle);
  {
    std::lock_guard<std::mutex> lock(mic.mutex);
    if (mic.device != nullptr) mic.device->Reset();  // both buffers come back, not sent
  }
  mic.state = STATUS_STOPPED;
  WsAsrSetFrameStatus(2);
  WsAsrSendFrame(nullptr, 0, false);
  mic.state = STATUS_READY;
  CAppConfig* config = CAppConfig::Instance();
  config->m_voiceIdle = 1;
  config->m_sessionEnded = true;
  return 0;
}

int fast_stop_record() {
  WsAsrDisconnect();
  Microphone& mic = Mic();
  mic.state = STATUS_STOPPING;
  os::Sleep(kStopSettle);
  {
    std::lock_guard<std::mutex> lock(mic.mutex);
    if (mic.device != nullptr) mic.device->Reset();
  }
  mic.state = STATUS_READY;
  return 0;
}

void WsAsrCloseMicrophone() {
  Microphone& mic = Mic();
  std::unique_ptr<os::ICaptureDevice> device;
  {
    std::lock_guard<std::mutex> lock(mic.mutex);
    mic.ready = false;
    device = std::move(mic.device);
    if (device != nullptr) device->Close();  // ends the capture thread: no callback uses it afterwards
    mic.open = nullptr;
    for (std::size_t i = 0; i < mic.buffers.size(); ++i) {
      mic.buffers[i] = os::CaptureBuffer{};
      mic.storage[i].clear();
    }
  }
  mic.state = STATUS_READY;
}

int WsAsrRecorderState() { return Mic().state.load(); }

bool WsAsrIsMicrophoneReady() { return Mic().ready.load(); }

// ---- the engine ----------------------------------------------------------------

CWSEngine::~CWSEngine() {
  bool owner = false;
  {
    Opening& opening = Open();
    std::lock_guard<std::mutex> lock(opening.mutex);
    owner = opening.owner == this;
  }
  if (owner) UnInit();
}

bool CWSEngine::Init(ISpeechRecognizerEngineCallBack* callback, bool) {
  Opening& opening = Open();
  opening.callback = callback;
  {
    std::lock_guard<std::mutex> lock(opening.mutex);
    opening.owner = this;
    bool deviceOpen = false;
    {
      Microphone& mic = Mic();
      std::lock_guard<std::mutex> micLock(mic.mutex);
      deviceOpen = mic.device != nullptr;
    }
    if (deviceOpen) {
      WsAsrSetCallback(callback);  // already open: a second device would be left open
    } else if (opening.done) {
      if (opening.thread.joinable()) opening.thread.join();
      {
        std::lock_guard<std::mutex> waitLock(opening.waitMutex);
        opening.stop = false;
      }
      opening.done = false;
      opening.thread = std::thread(LocalMicThreadProc);
    }
    // else: an opening is under way and passes the callback on when it opens
  }
  CAppConfig::Instance()->m_asrConnected = true;
  return true;
}

bool CWSEngine::UnInit() {
  Opening& opening = Open();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(opening.mutex);
    {
      std::lock_guard<std::mutex> waitLock(opening.waitMutex);
      opening.stop = true;
    }
    opening.wake.notify_all();
    thread = std::move(opening.thread);
    opening.done = true;
  }
  // The retry loop sees the stop within its pause; the opening it may be in
  // is one call of the capture layer.
  if (thread.joinable()) thread.join();
  WsAsrCloseMicrophone();
  CAppConfig::Instance()->m_asrConnected = false;
  return true;
}

bool CWSEngine::Start() {
  start_record();
  return true;
}

bool CWSEngine::WriteAudio(const std::uint8_t*, int, bool) { return false; }

bool CWSEngine::Stop() {
  stop_record();
  return true;
}

bool CWSEngine::Cancel() {
  fast_stop_record();
  return true;
}

bool CWSEngine::SwitchLanguage(bool) { return true; }
