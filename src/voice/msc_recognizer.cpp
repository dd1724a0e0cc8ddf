#include "voice/msc_recognizer.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "os/clock.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "voice/msc_stub/msc_api.h"

// ---- the recorder -------------------------------------------------------------

namespace {

enum RecorderState { kCreated = 0, kOpen = 1, kStopping = 2, kRecording = 3 };
constexpr int kRecorderBuffers = 4;
// A result that never completes would hold the caller for good: the fetches
// give up after this many (30 s).
constexpr int kMaxResultFetches = 300;
constexpr auto kFetchPause = std::chrono::milliseconds(100);
// How long a stop waits for the recorder's buffers to come back.
constexpr auto kStopWait = std::chrono::seconds(2);

}  // namespace

struct WaveRecorder {
  WaveDataCallback callback = nullptr;
  void* user = nullptr;
  std::atomic<int> state{kCreated};
  std::unique_ptr<os::ICaptureDevice> device;
  std::thread thread;  // the callback thread: its message queue gets the notifications
  std::thread::id threadId;
  std::vector<os::CaptureBuffer> headers;
  std::vector<std::vector<char>> storage;
  std::mutex mutex;  // guards home
  std::condition_variable changed;
  std::vector<bool> home;  // the buffer is with the recorder, not the device
};

namespace {

// On the callback thread.
void OnRecorderNotice(WaveRecorder* recorder, os::CaptureNotice notice, os::CaptureBuffer* buffer) {
  if (notice == os::CaptureNotice::kClosed) {
    os::PostQuitMessage(0);
    return;
  }
  if (notice != os::CaptureNotice::kData || buffer == nullptr) return;
  if (buffer->bytesRecorded > 0 && recorder->callback != nullptr) {
    recorder->callback(buffer->data, buffer->bytesRecorded, recorder->user);
  }
  const std::size_t index = buffer->user - 1;
  if (recorder->state.load() == kRecording && recorder->device->AddBuffer(buffer) == os::kCaptureOk) return;
  {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    if (index < recorder->home.size()) recorder->home[index] = true;
  }
  recorder->changed.notify_all();
}

void EndCallbackThread(WaveRecorder* recorder) {
  if (!recorder->thread.joinable()) return;
  os::PostThreadTask(recorder->threadId, [] { os::PostQuitMessage(0); });
  recorder->thread.join();
}

void FreeBuffers(WaveRecorder* recorder) {
  for (os::CaptureBuffer& header : recorder->headers) {
    if (recorder->device != nullptr) recorder->device->UnprepareBuffer(&header);
  }
  recorder->headers.clear();
  recorder->storage.clear();
  std::lock_guard<std::mutex> lock(recorder->mutex);
  recorder->home.clear();
}

}  // namespace

int WaveRecorderCreate(WaveRecorder** recorder, WaveDataCallback callback, void* user) {
  if (recorder == nullptr) return -2;
  *recorder = new (std::nothrow) WaveRecorder();
  if (*recorder == nullptr) return -2;
  (*recorder)->callback = callback;
  (*recorder)->user = user;
  return 0;
}

int WaveRecorderOpen(WaveRecorder* recorder, int deviceId, const os::CaptureFormat* format) {
  if (recorder == nullptr || recorder->state.load() != kCreated) return -1;
  const os::CaptureFormat used = format != nullptr ? *format : os::CaptureFormat{};
  std::wstring id;
  if (deviceId >= 0) {
    const std::vector<os::CaptureEndpoint> endpoints = os::GetAudioCapture().ActiveEndpoints();
    if (static_cast<std::size_t>(deviceId) >= endpoints.size()) return -os::kCaptureBadDevice;
    id = endpoints[static_cast<std::size_t>(deviceId)].id;
  }
  std::promise<std::thread::id> queueReady;
  std::future<std::thread::id> ready = queueReady.get_future();
  recorder->thread = std::thread([&queueReady] {
    os::EnsureThreadQueue();
    queueReady.set_value(std::this_thread::get_id());
    os::RunMessageLoop();
  });
  recorder->threadId = ready.get();
  os::CaptureNotify notify{[recorder](os::CaptureNotice notice, os::CaptureBuffer* buffer) {
                             OnRecorderNotice(recorder, notice, buffer);
                           },
                           recorder->threadId};
  const int rc = os::GetAudioCapture().Open(id, used, std::move(notify), &recorder->device);
  if (rc != os::kCaptureOk) {
    EndCallbackThread(recorder);
    return -rc;
  }
  const auto bytes = static_cast<std::uint32_t>(used.BlockAlign() * used.samplesPerSecond / 50 * 10);
  recorder->storage.assign(kRecorderBuffers, std::vector<char>(bytes));
  recorder->headers.assign(kRecorderBuffers, os::CaptureBuffer{});
  for (int i = 0; i < kRecorderBuffers; ++i) {
    os::CaptureBuffer& header = recorder->headers[static_cast<std::size_t>(i)];
    header.data = recorder->storage[static_cast<std::size_t>(i)].data();
    header.bufferLength = bytes;
    header.user = static_cast<std::uintptr_t>(i + 1);
    const int prepared = recorder->device->PrepareBuffer(&header);
    if (prepared != os::kCaptureOk) {
      FreeBuffers(recorder);
      recorder->device->Close();
      recorder->device.reset();
      EndCallbackThread(recorder);
      return -prepared;
    }
  }
  {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->home.assign(kRecorderBuffers, true);
  }
  recorder->state = kOpen;
  return 0;
}

int WaveRecorderStart(WaveRecorder* recorder) {
  if (recorder == nullptr || recorder->device == nullptr) return -3;
  if (recorder->headers.empty()) return -4;
  recorder->state = kRecording;  // before the first buffer can come back
  int rc = os::kCaptureOk;
  for (std::size_t i = 0; i < recorder->headers.size() && rc == os::kCaptureOk; ++i) {
    {
      std::lock_guard<std::mutex> lock(recorder->mutex);
      if (!recorder->home[i]) continue;  // still queued, or not yet handed back
      recorder->home[i] = false;
    }
    rc = recorder->device->AddBuffer(&recorder->headers[i]);
    if (rc != os::kCaptureOk) {
      std::lock_guard<std::mutex> lock(recorder->mutex);
      recorder->home[i] = true;
    }
  }
  if (rc == os::kCaptureOk) rc = recorder->device->Start();
  if (rc != os::kCaptureOk) {
    recorder->state = kOpen;
    recorder->device->Reset();
    return -rc;
  }
  return 0;
}

int WaveRecorderStop(WaveRecorder* recorder) {
  if (recorder == nullptr || recorder->device == nullptr) return -3;
  recorder->state = kStopping;
  const int rc = recorder->device->Reset();
  if (rc != os::kCaptureOk) return -rc;
  recorder->state = kOpen;
  return 0;
}

bool WaveRecorderIsStopped(WaveRecorder* recorder) {
  if (recorder == nullptr) return true;
  if (recorder->state.load() == kRecording) return false;
  std::lock_guard<std::mutex> lock(recorder->mutex);
  for (const bool atHome : recorder->home) {
    if (!atHome) return false;
  }
  return true;
}

void WaveRecorderClose(WaveRecorder* recorder) {
  if (recorder == nullptr) return;
  if (recorder->state.load() == kRecording) WaveRecorderStop(recorder);
  if (recorder->device != nullptr) recorder->device->Close();
  EndCallbackThread(recorder);
  FreeBuffers(recorder);
  recorder->device.reset();
  recorder->state = kCreated;
}

void WaveRecorderDestroy(WaveRecorder* recorder) {
  if (recorder == nullptr) return;
  WaveRecorderClose(recorder);
  delete recorder;
}

int WaveInDeviceCount() { return os::GetAudioCapture().DeviceCount(); }

// ---- the recogniser -------------------------------------------------------------

struct MscLibrary {
  os::DynamicLibrary library;
  MscSessionBeginFn begin = nullptr;
  MscAudioWriteFn write = nullptr;
  MscResultFetchFn fetch = nullptr;
  MscSessionEndFn end = nullptr;
};

namespace {

// The library from the program's own folder, never from the search path.
std::shared_ptr<MscLibrary> LoadMscLibrary() {
  auto msc = std::make_shared<MscLibrary>();
  if (!msc->library.Open(os::ProgramFolder() / kMscLibraryFileName)) return nullptr;
  msc->begin = msc->library.Get<MscSessionBeginFn>(kMscSessionBegin);
  msc->write = msc->library.Get<MscAudioWriteFn>(kMscAudioWrite);
  msc->fetch = msc->library.Get<MscResultFetchFn>(kMscResultFetch);
  msc->end = msc->library.Get<MscSessionEndFn>(kMscSessionEnd);
  if (msc->begin == nullptr || msc->write == nullptr || msc->fetch == nullptr || msc->end == nullptr) return nullptr;
  return msc;
}

// Serialises the recogniser's session work between the recorder's thread and
// the caller's (one recogniser is used at a time).
std::mutex& SessionMutex() {
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}

void EndSession(MscSpeechRecognizer* r, const char* hints) {
  if (r->session != nullptr) r->library->end(r->session, hints);
  r->session = nullptr;
  r->listening = 0;
}

void StopRecorder(MscSpeechRecognizer* r) {
  if (r->audioSource == kMscSourceMicrophone && r->recorder != nullptr) WaveRecorderStop(r->recorder);
}

void EndOnError(MscSpeechRecognizer* r, int error) {
  StopRecorder(r);
  if (r->callbacks.onSpeechEnd != nullptr) r->callbacks.onSpeechEnd(error);
  EndSession(r, "err");
}

// Fetches every 100 ms until the result is complete; 0 or the library's error.
int FetchUntilComplete(MscSpeechRecognizer* r) {
  for (int fetches = 0; fetches < kMaxResultFetches; ++fetches) {
    int status = 0;
    int error = 0;
    const char* text = r->library->fetch(r->session, &status, 0, &error);
    if (error != 0) return error;
    r->recognitionStatus = status;
    if (text != nullptr && *text != '\0' && r->callbacks.onResult != nullptr) {
      r->callbacks.onResult(text, status == MSC_REC_COMPLETE);
    }
    if (status == MSC_REC_COMPLETE) return 0;
    os::Sleep(kFetchPause);
  }
  return 0;
}

void EndOnVoiceEnd(MscSpeechRecognizer* r) {
  StopRecorder(r);
  const int error = FetchUntilComplete(r);
  if (error != 0) {
    EndOnError(r, error);
    return;
  }
  if (r->callbacks.onSpeechEnd != nullptr) r->callbacks.onSpeechEnd(0);
  EndSession(r, "VAD Normal");
}

int WriteLocked(MscSpeechRecognizer* r, const char* data, unsigned length) {
  if (r->listening.load() == 0 || r->session == nullptr) return 0;
  int endpoint = 0;
  int recognition = 0;
  const int rc = r->library->write(r->session, data, length, r->audioStatus, &endpoint, &recognition);
  r->audioStatus = MSC_AUDIO_CONTINUE;
  if (rc != 0) {
    EndOnError(r, rc);
    return rc;
  }
  r->endpointStatus = endpoint;
  r->recognitionStatus = recognition;
  if (recognition == MSC_REC_RESULT_READY) {
    int status = 0;
    int error = 0;
    const char* text = r->library->fetch(r->session, &status, 0, &error);
    if (error != 0) {
      EndOnError(r, error);
      return error;
    }
    if (text != nullptr && *text != '\0' && r->callbacks.onResult != nullptr) {
      r->callbacks.onResult(text, status == MSC_REC_COMPLETE);
    }
  }
  if (endpoint == MSC_EP_SPEECH_ENDED) EndOnVoiceEnd(r);
  return 0;
}

void OnRecorderData(const char* data, unsigned long length, void* user) {
  auto* r = static_cast<MscSpeechRecognizer*>(user);
  std::lock_guard<std::mutex> lock(SessionMutex());
  WriteLocked(r, data, static_cast<unsigned>(length));
}

}  // namespace

int MscRecognizerInit(MscSpeechRecognizer* recognizer, const char* parameters, int audioSource,
                      const MscRecognizerCallbacks& callbacks, int deviceId) {
  if (recognizer == nullptr) return -3;
  if (audioSource == kMscSourceMicrophone && WaveInDeviceCount() <= 0) return -1;
  recognizer->library = LoadMscLibrary();
  if (recognizer->library == nullptr) return -6;
  recognizer->audioSource = audioSource;
  recognizer->parameters = parameters != nullptr ? parameters : kMscDefaultParameters;
  recognizer->callbacks = callbacks;
  recognizer->session = nullptr;
  recognizer->listening = 0;
  if (audioSource == kMscSourceMicrophone) {
    if (WaveRecorderCreate(&recognizer->recorder, &OnRecorderData, recognizer) != 0) return -4;
    if (WaveRecorderOpen(recognizer->recorder, deviceId, nullptr) != 0) {
      WaveRecorderDestroy(recognizer->recorder);
      recognizer->recorder = nullptr;
      return -4;
    }
  }
  return 0;
}

int sr_start_listening(MscSpeechRecognizer* recognizer) {
  if (recognizer == nullptr || recognizer->library == nullptr) return -3;
  std::lock_guard<std::mutex> lock(SessionMutex());
  if (recognizer->listening.load() != 0) return -5;
  int error = 0;
  const char* session = recognizer->library->begin(recognizer->parameters.c_str(), &error);
  if (session == nullptr || error != 0) return error != 0 ? error : -1;
  recognizer->session = session;
  recognizer->endpointStatus = 0;
  recognizer->recognitionStatus = 0;
  recognizer->audioStatus = MSC_AUDIO_FIRST;
  recognizer->listening = 1;  // before the recorder's first block
  if (recognizer->audioSource == kMscSourceMicrophone && WaveRecorderStart(recognizer->recorder) != 0) {
    EndSession(recognizer, "start record fail");
    return -4;
  }
  if (recognizer->callbacks.onSpeechBegin != nullptr) recognizer->callbacks.onSpeechBegin(recognizer);
  return 0;
}

int MscRecognizerWrite(MscSpeechRecognizer* recognizer, const char* data, unsigned length) {
  if (recognizer == nullptr) return -3;
  if (data == nullptr || length == 0) return 0;
  std::lock_guard<std::mutex> lock(SessionMutex());
  return WriteLocked(recognizer, data, length);
}

int sr_stop_listening(MscSpeechRecognizer* recognizer) {
  if (recognizer == nullptr) return -3;
  if (recognizer->listening.load() == 0) return 0;
  if (recognizer->audioSource == kMscSourceMicrophone && recognizer->recorder != nullptr) {
    // Outside the lock: the recorder's thread writes what the stop hands back.
    if (WaveRecorderStop(recognizer->recorder) != 0) return -4;
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    while (!WaveRecorderIsStopped(recognizer->recorder)) {
      if (std::chrono::steady_clock::now() >= deadline) return -4;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::lock_guard<std::mutex> lock(SessionMutex());
  if (recognizer->listening.load() == 0) return 0;  // the end point came meanwhile
  int endpoint = 0;
  int recognition = 0;
  const int rc = recognizer->library->write(recognizer->session, nullptr, 0, MSC_AUDIO_LAST, &endpoint, &recognition);
  if (rc != 0) {
    EndSession(recognizer, "write err");
    return rc;
  }
  const int error = FetchUntilComplete(recognizer);
  if (error != 0) {
    EndOnError(recognizer, error);
    return error;
  }
  EndSession(recognizer, "normal");
  return 0;
}

void MscRecognizerUninit(MscSpeechRecognizer* recognizer) {
  if (recognizer == nullptr) return;
  if (recognizer->recorder != nullptr) {
    WaveRecorderStop(recognizer->recorder);
    WaveRecorderClose(recognizer->recorder);
    WaveRecorderDestroy(recognizer->recorder);
    recognizer->recorder = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(SessionMutex());
    if (recognizer->session != nullptr) EndSession(recognizer, "uninit");
  }
  recognizer->parameters.clear();
  recognizer->parameters.shrink_to_fit();
  recognizer->library.reset();
}
