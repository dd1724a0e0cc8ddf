// The client of the maker's speech service: one WebSocket connection per
// utterance, each on a detached thread of its own.
//
// Every connection carries a generation number. Only the newest one may
// change the module state: a connection that is still closing when the next
// one starts, or one that fails late, leaves the new session alone.
#include "voice/speech_service.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/thread_annotations.h"
#include "voice/speech_engine.h"
#include "voice/speech_protocol.h"
#include "voice/speech_service_testing.h"
#include "voice/speech_transport.h"
#include "voice/voice_tips.h"

namespace {

constexpr std::uint16_t kNormalClosure = 1000;
// The smart tip goes 100 ms after the service has closed the connection.
constexpr int kServiceCloseTipHideMs = 100;

// Where the newest connection stands.
enum class LinkPhase {
  kIdle,     // none, or it has ended
  kOpening,  // its thread runs, the handshake has not completed
  kOpen,
  kClosing,  // WsAsrDisconnect has asked it to close
};

struct SpeechServiceState {
  std::atomic<bool> connected{false};
  std::atomic<bool> closedByUs{false};
  std::atomic<int> frameStatus{0};
  std::atomic<ISpeechRecognizerEngineCallBack*> callback{nullptr};

  os::Mutex mutex;
  std::condition_variable threadsChanged;  // waits on mutex for threads
  std::uint64_t generation GUARDED_BY(mutex) = 0;  // of the newest connection
  LinkPhase phase GUARDED_BY(mutex) = LinkPhase::kIdle;
  std::shared_ptr<SpeechSocket> current GUARDED_BY(mutex);  // the open connection that frames go on
  boost::uuids::random_generator uuids GUARDED_BY(mutex);
  std::string clientId GUARDED_BY(mutex) = boost::uuids::to_string(uuids());
  std::string language GUARDED_BY(mutex);
  int threads GUARDED_BY(mutex) = 0;
};

SpeechServiceState& State() {
  // Never freed: a detached connection thread may still run while the
  // process ends.
  static SpeechServiceState* const state = new SpeechServiceState();
  return *state;
}

// The newest connection has ended.
void ForgetConnectionLocked(SpeechServiceState& state) REQUIRES(state.mutex) {
  state.connected = false;
  state.current.reset();
  state.phase = LinkPhase::kIdle;
}

SpeechFrameSettings ReadFrameSettings() {
  CAppConfig* config = CAppConfig::Instance();
  SpeechFrameSettings settings;
  settings.apiKey = config->m_serverAppKey.Get();
  settings.deviceNo = WideToAnsi(config->m_macAddress.Get());
  settings.serialNo = WideToAnsi(config->GetSn());
  settings.typeMode = config->GetTypeMode();
  settings.asrPtt = config->GetAsrPtt();
  settings.recognitionEngine = config->GetRecognitionEngine();
  settings.deviceFamily = config->m_deviceFamily;
  return settings;
}

void Deliver(const std::string& text, int status) {
  if (ISpeechRecognizerEngineCallBack* callback = State().callback) callback->OnResultText(text, status);
}

// Closes the connection of that generation when it is still the current one.
void DisconnectGeneration(std::uint64_t generation) {
  SpeechServiceState& state = State();
  std::shared_ptr<SpeechSocket> socket;
  {
    os::MutexLock lock(state.mutex);
    if (generation != state.generation || !state.current) return;
    socket = state.current;
    state.closedByUs = true;
    state.phase = LinkPhase::kClosing;
  }
  socket->Close(kNormalClosure);
}

void WsAsrOnOpen(std::uint64_t generation, const std::shared_ptr<SpeechSocket>& socket) {
  SpeechServiceState& state = State();
  const std::string language = CAppConfig::Instance()->GetLanguage();
  {
    os::MutexLock lock(state.mutex);
    if (generation == state.generation && state.phase == LinkPhase::kOpening) {
      state.closedByUs = false;
      state.current = socket;
      state.language = language;
      state.phase = LinkPhase::kOpen;
      state.connected = true;
      return;
    }
  }
  socket->Close(kNormalClosure);  // no session wants it any more
}

void WsAsrOnMessage(std::uint64_t generation, const std::string& payload) {
  const std::optional<SpeechReply> reply = ParseSpeechReply(payload);
  if (!reply) return;
  SpeechServiceState& state = State();
  {
    os::MutexLock lock(state.mutex);
    if (generation != state.generation) return;
    if (reply->status == 200 && reply->type == "FIN") state.frameStatus = 3;
  }
  if (reply->status == 200 && reply->type == "MID") {
    Deliver(reply->text, 0);
  } else if (reply->status == 200 && reply->type == "FIN") {
    Deliver(reply->text + " ", 2);
  } else if ((reply->status == 200 || reply->status == -1) && reply->type == "LAST") {
    DisconnectGeneration(generation);
    Deliver(reply->status == 200 ? reply->text : std::string(), 1);
  }
}

void WsAsrOnClose(std::uint64_t generation) {
  SpeechServiceState& state = State();
  CAppConfig* config = CAppConfig::Instance();
  bool closedByService = false;
  {
    os::MutexLock lock(state.mutex);
    if (generation != state.generation) return;
    closedByService = !state.closedByUs;
    ForgetConnectionLocked(state);
    // Under the lock, so a session that starts right now cannot be marked
    // ended by this one.
    config->m_voiceIdle = 1;
    config->m_sessionEnded = true;
  }
  if (closedByService) GetSmartTipWnd(nullptr)->StartHideTimer(kServiceCloseTipHideMs);
}

// A connection that never opened ends the session as a close would, but
// shows nothing and leaves the idle flag to the key release.
void WsAsrOnFail(std::uint64_t generation, const std::string& reason) {
  SpeechServiceState& state = State();
  {
    os::MutexLock lock(state.mutex);
    if (generation != state.generation) return;
    ForgetConnectionLocked(state);
    CAppConfig::Instance()->m_sessionEnded = true;
  }
  DebugLog(("speech service: connection failed: " + reason).c_str());
}

void RunConnection(std::uint64_t generation) {
  CAppConfig* config = CAppConfig::Instance();
  const std::optional<SpeechServiceUrl> url =
      ChooseSpeechServiceUrl(config->m_lives.Get(), config->GetSpeechLiveHost(), config->GetSpeechTestHost(),
                             CModelConfig::Instance()->GetProduct().region);
  if (!url) {
    WsAsrOnFail(generation, "no host configured");
    return;
  }
  SpeechSocketEvents events;
  events.onOpen = [generation](const std::shared_ptr<SpeechSocket>& socket) {
    WsAsrOnOpen(generation, socket);
  };
  events.onText = [generation](const std::string& payload) { WsAsrOnMessage(generation, payload); };
  events.onClose = [generation] { WsAsrOnClose(generation); };
  events.onFail = [generation](const std::string& reason) { WsAsrOnFail(generation, reason); };
  events.trace = [](const std::string& text) { DebugLog(text.c_str()); };
  std::string error;
  if (!RunSpeechSocket(url->url, url->tls, events, error)) {
    DebugLog(("speech service: " + error).c_str());
  }
}

// A connection whose thread ends while it still counts as opening or open
// (it could not be created, or its loop raised) has failed.
void EndConnectionThread(std::uint64_t generation) {
  SpeechServiceState& state = State();
  {
    os::MutexLock lock(state.mutex);
    if (generation == state.generation && state.phase != LinkPhase::kIdle) {
      ForgetConnectionLocked(state);
      CAppConfig::Instance()->m_sessionEnded = true;
    }
    --state.threads;
  }
  state.threadsChanged.notify_all();
}

void WsAsrConnectionThread(std::uint64_t generation) {
  RunConnection(generation);
  EndConnectionThread(generation);
}

}  // namespace

bool WsAsrIsConnected() { return State().connected; }

void WsAsrDisconnect() {
  SpeechServiceState& state = State();
  std::uint64_t generation = 0;
  {
    os::MutexLock lock(state.mutex);
    generation = state.generation;
  }
  DisconnectGeneration(generation);
}

void WsAsrSetFrameStatus(int status) { State().frameStatus = status; }

void WsAsrConnectAsync() {
  SpeechServiceState& state = State();
  std::uint64_t generation = 0;
  {
    os::MutexLock lock(state.mutex);
    if (state.phase == LinkPhase::kOpening || state.phase == LinkPhase::kOpen) return;
    // A connection that is still closing finishes on its own thread.
    generation = ++state.generation;
    ForgetConnectionLocked(state);
    state.phase = LinkPhase::kOpening;
    ++state.threads;
  }
  try {
    std::thread(WsAsrConnectionThread, generation).detach();
  } catch (const std::system_error&) {
    EndConnectionThread(generation);
  }
}

void WsAsrSetCallback(ISpeechRecognizerEngineCallBack* callback) { State().callback = callback; }

void WsAsrSendFrame(const char* data, int length, bool rate8k) {
  SpeechServiceState& state = State();
  if (!state.connected) return;
  const std::string_view audio = data != nullptr && length > 0
                                     ? std::string_view(data, static_cast<std::size_t>(length))
                                     : std::string_view();
  SpeechFrameSettings settings = ReadFrameSettings();
  os::MutexLock lock(state.mutex);
  if (!state.connected || !state.current) return;
  int status = state.frameStatus;
  const SpeechFramePosition position = SpeechFramePositionFor(status);
  if (position.newClientId) state.clientId = boost::uuids::to_string(state.uuids());
  settings.language = state.language;
  // A status another thread has set meanwhile (the last frame) stays.
  state.frameStatus.compare_exchange_strong(status, position.nextStatus);
  // Sending only queues the text on the connection's own thread.
  state.current->SendText(BuildSpeechFrame(settings, state.clientId, position, audio, rate8k));
}

void WsAsrSendText(const std::string& text) {
  SpeechServiceState& state = State();
  std::shared_ptr<SpeechSocket> socket;
  {
    os::MutexLock lock(state.mutex);
    socket = state.current;
  }
  if (socket) socket->SendText(text);
}

namespace speech_service_testing {

int ConnectionThreadCount() {
  SpeechServiceState& state = State();
  os::MutexLock lock(state.mutex);
  return state.threads;
}

bool WaitForConnectionThreads(int count, std::chrono::milliseconds timeout) {
  SpeechServiceState& state = State();
  os::MutexLock lock(state.mutex);
  return lock.WaitFor(state.threadsChanged, timeout, [&]() REQUIRES(state.mutex) { return state.threads <= count; });
}

}  // namespace speech_service_testing
