// The dictation engine's module: process-wide state shared by the engine
// operations (session and UI threads), the reader threads that hand in audio,
// one connection thread per recognition and one sender thread.
//
// Every recognition carries a session number and every connection a number
// of its own. A connection whose recognition has been followed by a newer
// one is closed as soon as it opens and its replies are not delivered, so a
// connection still closing never carries the frames or the text of the next
// recognition.
#include "voice/xf_engine.h"

#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/system_helpers.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/seam.h"
#include "os/window_system.h"
#include "os/json_text.h"
#include "voice/speech_transport.h"
#include "voice/voice_tips.h"
#include "voice/xf_signing.h"

namespace {

constexpr std::uint16_t kNormalClosure = 1000;
constexpr os::Milliseconds kFramePeriod{40};
constexpr os::Milliseconds kEmptyQueueLook{10};
constexpr int kTipHideMs = 50;
constexpr int kTimeoutMessageMs = 2500;
constexpr int kVadEos = 200000;

struct XfState {
  std::atomic<bool> connected{false};
  std::atomic<bool> closedByUs{false};
  std::atomic<ISpeechRecognizerEngineCallBack*> callback{nullptr};

  // guards queue, accepting, firstQueued, lastQueued, lastTaken; taken after
  // the module lock when both are held, never with the registry's
  std::mutex queueMutex;
  std::deque<std::string> queue;
  bool accepting = false;    // the recognition takes frames
  bool firstQueued = false;  // its first frame is queued (or sent)
  bool lastQueued = false;   // its last frame is at the back of the queue, or sent
  bool lastTaken = false;    // the sender has taken its last frame

  std::mutex registryMutex;  // guards registry
  struct Entry {
    std::shared_ptr<SpeechSocket> socket;
    std::uint64_t session = 0;
  };
  std::map<std::uint64_t, Entry> registry;  // connections that opened and have not closed

  std::mutex mutex;  // the module lock: guards the members below
  std::condition_variable threadsChanged;  // waits on mutex for threads
  std::shared_ptr<SpeechSocket> current;   // the connection frames go on
  std::uint64_t currentConnection = 0;
  std::uint64_t session = 0;  // of the newest recognition
  std::uint64_t nextConnection = 0;
  std::vector<DictationCredentials> sets;  // configured when the engine was made
  DictationCredentials credentials;        // the set in use
  bool senderRunning = false;
  int threads = 0;
};

XfState& State() {
  // Never freed: a detached connection thread may still run while the
  // process ends.
  static XfState* const state = new XfState();
  return *state;
}

class NoGeneralMessage final : public IGeneralMessage {
 public:
  void ShowGeneralMessage(const std::wstring&, int) override {}
};

IGeneralMessage& DefaultGeneralMessage() {
  static NoGeneralMessage none;
  return none;
}

os::Seam<IGeneralMessage> g_generalMessage(DefaultGeneralMessage);

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "\t";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, value) + "\n";
}

bool NarrowbandAudio() {
  CAppConfig* config = CAppConfig::Instance();
  return config->m_audioRateMode == 0 || config->GetFirmwareVersion() == L"10";
}

void PostEngineStopped() {
  os::PostMessageW(os::FindWindowW(L"Talvex", nullptr), UM_ENGINE_STOPPED, 0, 0);
}

// The voice session is over on this side: tips, idle flag, microphone.
void EndVoiceSession() {
  CAppConfig* config = CAppConfig::Instance();
  GetSmartTipWnd(nullptr)->StartHideTimer(kTipHideMs);
  GetVoiceTipWnd(nullptr)->StartHideTimer(kTipHideMs);
  config->m_voiceIdle = 1;
  config->SetMicrophone(false);
  config->m_sessionEnded = true;
}

void ThreadEnded() {
  XfState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    --state.threads;
  }
  state.threadsChanged.notify_all();
}

// The recognition of that session takes no more frames.
void CloseQueue(std::uint64_t session) {
  XfState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (session != state.session) return;
  }
  std::lock_guard<std::mutex> lock(state.queueMutex);
  state.accepting = false;
  state.queue.clear();
}

bool IsCurrentSession(std::uint64_t session) {
  XfState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return session == state.session;
}

void XfSendThread() {
  XfState& state = State();
  for (;;) {
    std::shared_ptr<SpeechSocket> socket;
    std::string frame;
    {
      // The frame is taken with the connection it goes on, so a new
      // recognition (which replaces both under these locks) never has a
      // frame sent on the previous one's connection.
      std::lock_guard<std::mutex> lock(state.mutex);
      if (!state.connected) {
        state.senderRunning = false;
        break;
      }
      socket = state.current;
      // Frames wait for their own connection (a newer recognition's may
      // still be opening).
      if (socket) {
        std::lock_guard<std::mutex> queueLock(state.queueMutex);
        if (!state.queue.empty()) {
          frame = std::move(state.queue.front());
          state.queue.pop_front();
          if (state.queue.empty() && state.lastQueued) state.lastTaken = true;
        }
      }
    }
    if (frame.empty()) {
      os::Sleep(kEmptyQueueLook);
      continue;
    }
    socket->SendText(std::move(frame));
    os::Sleep(kFramePeriod);
  }
  ThreadEnded();
}

// Called with the module lock held.
void StartSenderLocked(XfState& state) {
  if (state.senderRunning) return;
  try {
    std::thread(XfSendThread).detach();
    state.senderRunning = true;
    ++state.threads;
  } catch (const std::system_error&) {
    DebugLog("dictation: the sender thread could not start");
  }
}

void XfDisconnect(std::uint64_t connection) {
  XfState& state = State();
  std::lock_guard<std::mutex> lock(state.registryMutex);
  const auto it = state.registry.find(connection);
  if (it != state.registry.end() && it->second.socket) it->second.socket->Close(kNormalClosure);
}

void XfOnOpen(std::uint64_t connection, std::uint64_t session, const std::shared_ptr<SpeechSocket>& socket) {
  XfState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.registryMutex);
    state.registry[connection] = XfState::Entry{socket, session};
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (session == state.session) {
      // closedByUs stays as it is: a Stop before the open still counts.
      state.current = socket;
      state.currentConnection = connection;
      state.connected = true;
      StartSenderLocked(state);
    } else {
      state.connected = true;  // it counts until it has closed
      session = 0;
    }
  }
  if (session == 0) {
    socket->Close(kNormalClosure);  // its recognition is over
    return;
  }
  XfBuildFrame(nullptr, 0);
}

void XfOnMessage(std::uint64_t connection, std::uint64_t session, const std::string& payload) {
  const std::optional<XfReply> reply = XfReadReply(payload);
  if (!reply) return;
  const int codeValue = reply->code;
  const int status = reply->dataStatus;
  const std::string& result = reply->result;
  const bool deliver = IsCurrentSession(session);
  ISpeechRecognizerEngineCallBack* callback = deliver ? State().callback.load() : nullptr;
  if (codeValue != 0) {
    if (status != 2) return;
    // A text result is typed as it stands: it carries the words, never the
    // result object's JSON.
    if (callback) callback->OnResultText(reply->words, 1);
    XfDisconnect(connection);
    return;
  }
  switch (status) {
    case 0:
    case 1:
      if (callback) callback->OnResultJson(result, false);
      break;
    case 2:
      if (callback) callback->OnResultJson(result, true);
      XfDisconnect(connection);
      break;
    default:
      break;
  }
}

// Forgets the connection; true when no opened connection is left.
bool ForgetConnection(std::uint64_t connection, bool* found) {
  XfState& state = State();
  bool empty = false;
  {
    std::lock_guard<std::mutex> lock(state.registryMutex);
    *found = state.registry.erase(connection) > 0;
    empty = state.registry.empty();
  }
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.currentConnection == connection) {
    state.current.reset();
    state.currentConnection = 0;
  }
  if (empty) state.connected = false;
  return empty;
}

void XfOnClose(std::uint64_t connection, std::uint64_t session) {
  XfState& state = State();
  bool found = false;
  if (!ForgetConnection(connection, &found) || !found) return;
  const bool current = IsCurrentSession(session);
  if (current && !state.closedByUs) EndVoiceSession();
  CloseQueue(session);
}

void XfOnFail(std::uint64_t connection, std::uint64_t session, const std::string& reason) {
  bool found = false;
  const bool empty = ForgetConnection(connection, &found);
  DebugLog(("dictation: connection failed: " + reason).c_str());
  if (!IsCurrentSession(session)) return;  // a newer recognition has begun
  CloseQueue(session);
  if (!empty) return;
  EndVoiceSession();
  GetGeneralMessage().ShowGeneralMessage(CAppConfig::Instance()->GetTipTextTable()[kTipTimeout], kTimeoutMessageMs);
  PostEngineStopped();
}

void XfConnectThread(std::uint64_t connection, std::uint64_t session) {
  const std::string url = XfBuildAuthUrl();
  const std::string host = CAppConfig::Instance()->GetDictationHost();
  if (url.empty()) {
    // Nothing to sign with: the recognition ends as a failed connection does.
    XfOnFail(connection, session, "no dictation host or credential set is configured");
    ThreadEnded();
    return;
  }
  SpeechSocketEvents events;
  events.onOpen = [connection, session](const std::shared_ptr<SpeechSocket>& socket) {
    XfOnOpen(connection, session, socket);
  };
  events.onText = [connection, session](const std::string& payload) { XfOnMessage(connection, session, payload); };
  events.onClose = [connection, session] { XfOnClose(connection, session); };
  events.onFail = [connection, session](const std::string& reason) { XfOnFail(connection, session, reason); };
  events.trace = [](const std::string& text) { DebugLog(text.c_str()); };
  std::string error;
  if (!RunSpeechSocket(url, true, events, error, {{"Origin", "https://" + host}})) {
    DebugLog(("dictation: " + error).c_str());
  }
  ThreadEnded();
}

}  // namespace

IGeneralMessage& GetGeneralMessage() { return g_generalMessage.Get(); }
IGeneralMessage* InstallGeneralMessage(IGeneralMessage* message) { return g_generalMessage.Install(message); }

// ---- the class --------------------------------------------------------------------------

XFEngine::XFEngine() {
  CAppConfig* config = CAppConfig::Instance();
  config->m_asrConnected = false;
  std::vector<DictationCredentials> sets = config->GetDictationCredentials();
  DictationCredentials chosen;
  if (!sets.empty()) {
    std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<std::size_t> draw(0, sets.size() - 1);
    chosen = sets[XfChooseCredentialIndex(draw(generator), config->GetLanguage())];
  }
  XfState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sets = std::move(sets);
  state.credentials = std::move(chosen);
}

XFEngine::~XFEngine() { UnInit(); }

bool XFEngine::Init(ISpeechRecognizerEngineCallBack* callback, bool) {
  CAppConfig* config = CAppConfig::Instance();
  if (config->m_asrConnected) return true;
  XfSetCallback(callback);
  config->m_asrConnected = true;
  return true;
}

bool XFEngine::UnInit() {
  CAppConfig::Instance()->m_asrConnected = false;
  return true;
}

bool XFEngine::Start() {
  XfStartSession();
  return true;
}

bool XFEngine::WriteAudio(const std::uint8_t* data, int length, bool isLast) {
  XfBuildFrame(reinterpret_cast<const char*>(data), length, isLast);
  return true;
}

bool XFEngine::Stop() {
  XfState& state = State();
  state.closedByUs = true;
  XfBuildFrame(nullptr, 0, true);
  PostEngineStopped();
  return true;
}

bool XFEngine::Cancel() { return Stop(); }

bool XFEngine::SwitchLanguage(bool) { return CAppConfig::Instance()->m_asrConnected; }

// ---- the module ---------------------------------------------------------------------------

std::optional<XfReply> XfReadReply(const std::string& payload) {
  Json::Value root;
  if (!os::ParseJson(payload, root) || !root.isObject()) return std::nullopt;
  XfReply reply;
  // A missing code reads as 0; one of another type as an error.
  const Json::Value& code = root["code"];
  reply.code = code.isInt() ? code.asInt() : (code.isNull() ? 0 : -1);
  const Json::Value& data = root["data"];
  if (data.isObject()) {
    if (data["status"].isInt()) reply.dataStatus = data["status"].asInt();
    if (data.isMember("result")) reply.result = WriteJson(data["result"]);
    const Json::Value& ws = data["result"].isObject() ? data["result"]["ws"] : Json::Value::nullSingleton();
    for (const Json::Value& word : ws.isArray() ? ws : Json::Value(Json::arrayValue)) {
      const Json::Value& cw = word.isObject() ? word["cw"] : Json::Value::nullSingleton();
      if (!cw.isArray()) continue;
      for (const Json::Value& candidate : cw) {
        if (candidate.isObject() && candidate["w"].isString()) reply.words += candidate["w"].asString();
      }
    }
  }
  return reply;
}

void XfSetCallback(ISpeechRecognizerEngineCallBack* callback) { State().callback = callback; }

int XfStartSession() {
  XfState& state = State();
  std::uint64_t session = 0;
  std::uint64_t connection = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    session = ++state.session;
    connection = ++state.nextConnection;
    // The previous recognition's connection, still closing, carries nothing
    // of this one.
    state.current.reset();
    state.currentConnection = 0;
    ++state.threads;
    std::lock_guard<std::mutex> queueLock(state.queueMutex);
    state.queue.clear();
    state.accepting = true;
    state.firstQueued = false;
    state.lastQueued = false;
    state.lastTaken = false;
    // Cleared here rather than on the open, so a Stop that comes before the
    // connection has opened is not forgotten.
    state.closedByUs = false;
  }
  try {
    std::thread(XfConnectThread, connection, session).detach();
  } catch (const std::system_error&) {
    ThreadEnded();
    XfOnFail(connection, session, "the connection thread could not start");
  }
  return 1;
}

std::string XfMapAccent() {
  const std::string language = CAppConfig::Instance()->GetLanguage();
  if (language == "ZH_GD") return "cn_cantonese";
  if (language == "ZH_SC") return "cn_lmz";
  return "mandarin";
}

std::string XfFrameText(int status, const char* data, int length) {
  CAppConfig* config = CAppConfig::Instance();
  Json::Value frame(Json::objectValue);
  if (status == 0) {
    Json::Value& business = frame["business"];
    business["accent"] = XfMapAccent();
    business["domain"] = "iat";
    const std::string typeMode = config->GetTypeMode();
    if (typeMode == "type1") business["dwa"] = "wpgs";
    if (typeMode == "type2") business["dwa"] = " ";
    business["language"] = config->GetLanguage() == "EN_US" ? "en_us" : "zh_cn";
    const std::string ptt = config->GetAsrPtt();
    if (ptt == "on") business["ptt"] = 1;
    if (ptt == "off") business["ptt"] = 0;
    business["vad_eos"] = kVadEos;
    XfState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    frame["common"]["app_id"] = state.credentials.appId;
  }
  Json::Value& payload = frame["data"];
  if (data != nullptr && length > 0) payload["audio"] = Base64Encode(data, length);
  payload["encoding"] = "raw";
  payload["format"] = NarrowbandAudio() ? "audio/L16;rate=8000" : "audio/L16;rate=16000";
  payload["status"] = status;
  return WriteJson(frame);
}

namespace {

// What one XfBuildFrame call adds to the queue, decided under its lock.
struct FramePlan {
  bool drop = false;
  bool beforeLast = false;  // a middle frame in front of the last one already queued
  bool first = false;
  bool middle = false;
  bool last = false;
  bool operator==(const FramePlan&) const = default;
};

// The caller holds the queue lock.
FramePlan PlanFrameLocked(const XfState& state, bool audio, bool isLast) {
  FramePlan plan;
  if (!state.accepting || state.lastTaken) {
    plan.drop = true;  // no recognition, or its last frame has gone out
  } else if (state.lastQueued) {
    // Audio that comes after the last frame was asked for goes before it.
    plan.beforeLast = audio;
    plan.drop = !audio;
  } else {
    plan.first = !state.firstQueued;
    plan.middle = state.firstQueued && (audio || !isLast);
    plan.last = isLast;
  }
  return plan;
}

}  // namespace

void XfBuildFrame(const char* data, int length, bool isLast) {
  XfState& state = State();
  const bool audio = data != nullptr && length > 0;
  for (;;) {
    FramePlan plan;
    {
      std::lock_guard<std::mutex> lock(state.queueMutex);
      plan = PlanFrameLocked(state, audio, isLast);
    }
    if (plan.drop) return;
    // Built without the lock: reading the settings may wait.
    std::string first = plan.first ? XfFrameText(0, data, length) : std::string();
    std::string middle = plan.middle || plan.beforeLast ? XfFrameText(1, data, length) : std::string();
    std::string last = plan.last ? XfFrameText(2, nullptr, 0) : std::string();
    std::lock_guard<std::mutex> lock(state.queueMutex);
    if (!(PlanFrameLocked(state, audio, isLast) == plan)) continue;  // the recognition moved on meanwhile
    if (plan.beforeLast) {
      state.queue.insert(state.queue.end() - 1, std::move(middle));
      return;
    }
    if (plan.first) {
      state.queue.push_back(std::move(first));
      state.firstQueued = true;
    }
    if (plan.middle) state.queue.push_back(std::move(middle));
    if (plan.last) {
      state.queue.push_back(std::move(last));
      state.lastQueued = true;
    }
    return;
  }
}

std::string XfBuildAuthUrl() {
  CAppConfig* config = CAppConfig::Instance();
  const std::string host = config->GetDictationHost();
  const std::string language = config->GetLanguage();
  XfState& state = State();
  DictationCredentials set;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (XfUsesFirstCredentials(language) && !state.sets.empty()) state.credentials = state.sets.front();
    set = state.credentials;
  }
  if (host.empty() || set.apiKey.empty() || set.apiSecret.empty()) return {};
  return XfSignedUrl(host, set, os::GetClock().UnixSeconds());
}

int XfThreadCount() {
  XfState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.threads;
}

bool XfWaitForThreads(int count, std::chrono::milliseconds timeout) {
  XfState& state = State();
  std::unique_lock<std::mutex> lock(state.mutex);
  return state.threadsChanged.wait_for(lock, timeout, [&state, count] { return state.threads <= count; });
}
