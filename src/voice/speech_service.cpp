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
#include <chrono>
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
#include "os/clock.h"
#include "os/seam.h"
#include "os/thread_annotations.h"
#include "voice/speech_engine.h"
#include "voice/speech_protocol.h"
#include "voice/speech_transport.h"
#include "voice/voice_tips.h"

namespace {

constexpr std::uint16_t kNormalClosure = 1000;
// The smart tip goes 100 ms after the service has closed the connection.
constexpr int kServiceCloseTipHideMs = 100;
// How long the service may stay silent after the last frame of an utterance
// before the session is ended as its close would end it. Its last result
// comes within a second or two of the last frame; every reply it sends in
// the meantime starts the wait again, so a slow final result that the
// service is still working towards is not cut off.
constexpr std::int64_t kAnswerWaitMs = 10'000;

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
  std::condition_variable answerWait;      // waits on mutex for answerDeadlineMs, the phase and the clock
  std::uint64_t generation GUARDED_BY(mutex) = 0;  // of the newest connection
  LinkPhase phase GUARDED_BY(mutex) = LinkPhase::kIdle;
  // Clock milliseconds by which the service must answer; 0 while it need not.
  std::int64_t answerDeadlineMs GUARDED_BY(mutex) = 0;
  std::uint64_t watchdogGeneration GUARDED_BY(mutex) = 0;  // the connection whose answer is being waited for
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
  state.answerDeadlineMs = 0;
  state.answerWait.notify_all();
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
    // The service is still answering.
    if (state.answerDeadlineMs != 0) state.answerDeadlineMs = os::GetClock().NowMs() + kAnswerWaitMs;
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

// Ends the session of that generation when the service has not answered
// by the deadline: the connection is forgotten at once, so the next key
// press opens a new one, and closed as the service's close would end it.
void WaitForTheAnswer(std::uint64_t generation) {
  SpeechServiceState& state = State();
  CAppConfig* config = CAppConfig::Instance();
  std::shared_ptr<SpeechSocket> silent;
  {
    os::MutexLock lock(state.mutex);
    while (generation == state.generation && state.phase != LinkPhase::kIdle && state.answerDeadlineMs != 0) {
      const std::int64_t left = state.answerDeadlineMs - os::GetClock().NowMs();
      if (left <= 0) {
        silent = state.current;
        config->m_voiceIdle = 1;
        config->m_sessionEnded = true;
        state.closedByUs = true;  // its own close, when it comes, changes nothing
        ForgetConnectionLocked(state);
        break;
      }
      // A manual clock moves without time passing: its listener wakes this wait.
      lock.WaitFor(state.answerWait, std::chrono::milliseconds(left));
    }
    if (state.watchdogGeneration == generation) state.watchdogGeneration = 0;
  }
  if (silent) {
    DebugLog("speech service: no answer after the last frame, the session ends");
    GetSmartTipWnd(nullptr)->StartHideTimer(kServiceCloseTipHideMs);
    silent->Close(kNormalClosure);
  }
}

void WatchdogThread(std::uint64_t generation) {
  WaitForTheAnswer(generation);
  SpeechServiceState& state = State();
  {
    os::MutexLock lock(state.mutex);
    --state.threads;
  }
  state.threadsChanged.notify_all();
}

// Starts the wait for the answer to an utterance's last frame; the caller
// has counted the thread under the module lock.
void StartWatchdog(std::uint64_t generation) {
  static const int clockListener = os::AddClockListener([] {
    SpeechServiceState& state = State();
    { os::MutexLock lock(state.mutex); }  // a waiter between its reading and its wait sees the jump
    state.answerWait.notify_all();
  });
  (void)clockListener;
  try {
    std::thread(WatchdogThread, generation).detach();
  } catch (const std::system_error&) {
    SpeechServiceState& state = State();
    {
      os::MutexLock lock(state.mutex);
      --state.threads;
      if (state.watchdogGeneration == generation) state.watchdogGeneration = 0;
    }
    state.threadsChanged.notify_all();
  }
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

// The one client of the process over the module state.
class SpeechServiceClient final : public ISpeechServiceClient {
 public:
  bool IsConnected() override { return State().connected; }
  void Disconnect() override;
  void SetFrameStatus(int status) override { State().frameStatus = status; }
  void ConnectAsync() override;
  void SetCallback(ISpeechRecognizerEngineCallBack* callback) override { State().callback = callback; }
  void SendFrame(const char* data, int length, bool rate8k) override;
  void SendText(const std::string& text) override;
};

ISpeechServiceClient& RealSpeechServiceClient() {
  static SpeechServiceClient* const client = new SpeechServiceClient();
  return *client;
}

os::Seam<ISpeechServiceClient> g_speechServiceClient(RealSpeechServiceClient);

void SpeechServiceClient::Disconnect() {
  SpeechServiceState& state = State();
  std::uint64_t generation = 0;
  {
    os::MutexLock lock(state.mutex);
    generation = state.generation;
  }
  DisconnectGeneration(generation);
}

void SpeechServiceClient::ConnectAsync() {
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

void SpeechServiceClient::SendFrame(const char* data, int length, bool rate8k) {
  SpeechServiceState& state = State();
  if (!state.connected) return;
  const std::string_view audio = data != nullptr && length > 0
                                     ? std::string_view(data, static_cast<std::size_t>(length))
                                     : std::string_view();
  SpeechFrameSettings settings = ReadFrameSettings();
  std::uint64_t watch = 0;
  {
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
    if (position.end) {
      // The service owes the utterance its last result from now on.
      state.answerDeadlineMs = os::GetClock().NowMs() + kAnswerWaitMs;
      state.answerWait.notify_all();
      if (state.watchdogGeneration != state.generation) {
        state.watchdogGeneration = watch = state.generation;
        ++state.threads;
      }
    } else if (position.start) {
      state.answerDeadlineMs = 0;  // a new utterance is being spoken
      state.answerWait.notify_all();
    }
  }
  if (watch != 0) StartWatchdog(watch);
}

void SpeechServiceClient::SendText(const std::string& text) {
  SpeechServiceState& state = State();
  std::shared_ptr<SpeechSocket> socket;
  {
    os::MutexLock lock(state.mutex);
    socket = state.current;
  }
  if (socket) socket->SendText(text);
}

}  // namespace

ISpeechServiceClient& GetSpeechServiceClient() { return g_speechServiceClient.Get(); }
ISpeechServiceClient* InstallSpeechServiceClient(ISpeechServiceClient* client) {
  return g_speechServiceClient.Install(client);
}

bool WsAsrIsConnected() { return GetSpeechServiceClient().IsConnected(); }
void WsAsrDisconnect() { GetSpeechServiceClient().Disconnect(); }
void WsAsrSetFrameStatus(int status) { GetSpeechServiceClient().SetFrameStatus(status); }
void WsAsrConnectAsync() { GetSpeechServiceClient().ConnectAsync(); }
void WsAsrSetCallback(ISpeechRecognizerEngineCallBack* callback) {
  GetSpeechServiceClient().SetCallback(callback);
}
void WsAsrSendFrame(const char* data, int length, bool rate8k) {
  GetSpeechServiceClient().SendFrame(data, length, rate8k);
}
void WsAsrSendText(const std::string& text) { GetSpeechServiceClient().SendText(text); }

int WsAsrConnectionThreadCount() {
  SpeechServiceState& state = State();
  os::MutexLock lock(state.mutex);
  return state.threads;
}

bool WsAsrWaitForConnectionThreads(int count, std::chrono::milliseconds timeout) {
  SpeechServiceState& state = State();
  os::MutexLock lock(state.mutex);
  return lock.WaitFor(state.threadsChanged, timeout, [&]() REQUIRES(state.mutex) { return state.threads <= count; });
}
