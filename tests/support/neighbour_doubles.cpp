#include "support/neighbour_doubles.h"

#include <algorithm>
#include <thread>

#include "config/text_helpers.h"
#include "os/codepage.h"

namespace testsupport {

NeighbourLog& Neighbours() {
  static NeighbourLog log;
  return log;
}

namespace {

// Recorded calls may come from several threads at once (each device-ready
// tick starts a usage-report thread; a voice session shows its tips from its
// own thread).
std::mutex g_recordMutex;  // guards the lists of Neighbours() while recording or copying

void Record(std::vector<std::string>& list, std::string entry) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  list.push_back(std::move(entry));
}

void RecordCall(std::string entry) { Record(Neighbours().calls, std::move(entry)); }
void RecordTip(std::string entry) { Record(Neighbours().tipCalls, std::move(entry)); }

// Texts are recorded as UTF-8.
std::string Utf8(const std::wstring& text) { return WideStringToUtf8(text); }
std::string Narrow(const std::string& text, bool systemCodePage) {
  return systemCodePage ? Utf8(AnsiToWide(text)) : text;
}

class RecordingSmartTip final : public ISmartTip {
 public:
  void SetMode(int kind) override { RecordTip("smart set_mode " + std::to_string(kind)); }
  void ShowStatus(int code) override { RecordTip("smart show_status " + std::to_string(code)); }
  void ShowTextAtCaret(const std::wstring& text) override { RecordTip("smart show_text " + Utf8(text)); }
  void ShowAtCaret(const std::string& text, bool systemCodePage) override {
    RecordTip("smart show_at_caret " + Narrow(text, systemCodePage));
  }
  void ShowVoiceResult(const os::GUIThreadInfo*, const std::string& utf8Text, int status) override {
    RecordTip("smart show_result " + utf8Text + " " + std::to_string(status));
  }
  void StartHideTimer(int ms) override { RecordTip("smart hide_timer " + std::to_string(ms)); }
  void KillTip() override { RecordTip("smart kill_tip"); }
  void StartIconAnimation() override { RecordTip("smart start_animation"); }
  void StopIconAnimation() override { RecordTip("smart stop_animation"); }
};

class RecordingVoiceTip final : public IVoiceTip {
 public:
  void SetIconAnimation(int kind) override { RecordTip("voice set_icon_animation " + std::to_string(kind)); }
  void ShowStatusAtCaret(int code) override { RecordTip("voice show_status " + std::to_string(code)); }
  void PlayIconLoop() override { RecordTip("voice play_loop"); }
  void ResetIcon() override { RecordTip("voice reset_icon"); }
  void StartHideTimer(int ms) override { RecordTip("voice hide_timer " + std::to_string(ms)); }
  void StopHideTimer() override { RecordTip("voice stop_hide_timer"); }
  void ShowTextAtCaret(const std::wstring& text) override { RecordTip("voice show_text " + Utf8(text)); }
  void ShowAtCaret(const std::string& text, bool systemCodePage) override {
    RecordTip("voice show_at_caret " + Narrow(text, systemCodePage));
  }
};

}  // namespace

std::vector<std::string> RecordedTipCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  return Neighbours().tipCalls;
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  return Neighbours().calls;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  Neighbours().calls.clear();
  Neighbours().tipCalls.clear();
}

bool WaitForTipCall(const std::string& entry, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_recordMutex);
      const std::vector<std::string>& calls = Neighbours().tipCalls;
      if (std::find(calls.begin(), calls.end(), entry) != calls.end()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- the settings store's neighbours ----

bool RecordingSessionServices::IsSpeechConnected() { return Neighbours().connected; }
void RecordingSessionServices::DisconnectSpeech() {
  RecordCall("disconnect");
  Neighbours().connected = false;
}
void RecordingSessionServices::SetSpeechFrameStatus(int status) { RecordCall("frame_status " + std::to_string(status)); }
void RecordingSessionServices::ConnectSpeechAsync() { RecordCall("connect_async"); }
void RecordingSessionServices::StartTipHideTimers(int ms) {
  RecordTip("voice hide_timer " + std::to_string(ms));
  RecordTip("smart hide_timer " + std::to_string(ms));
}
void RecordingSessionServices::PostEventLog(int eventTypeId, const std::string& eventText,
                                            const std::string& secondText) {
  Record(Neighbours().events, std::to_string(eventTypeId) + "|" + eventText + "|" + secondText);
}

void RecordingEventLog::PostEventLog(const UsageEvent& event) {
  Record(Neighbours().events, std::to_string(event.typeId) + "|" + event.info + "|" + event.info1);
}

// ---- the speech-service client ----

bool RecordingSpeechServiceClient::IsConnected() { return Neighbours().connected; }
void RecordingSpeechServiceClient::Disconnect() {
  RecordCall("disconnect");
  Neighbours().connected = false;
}
void RecordingSpeechServiceClient::SetFrameStatus(int status) { RecordCall("frame_status " + std::to_string(status)); }
void RecordingSpeechServiceClient::ConnectAsync() { RecordCall("connect_async"); }
void RecordingSpeechServiceClient::SetCallback(ISpeechRecognizerEngineCallBack* callback) {
  RecordCall(callback != nullptr ? "set_callback" : "set_callback null");
}
void RecordingSpeechServiceClient::SendFrame(const char*, int length, bool rate8k) {
  RecordCall("send_frame " + std::to_string(length) + (rate8k ? " 8k" : ""));
}
void RecordingSpeechServiceClient::SendText(const std::string&) { RecordCall("send_text"); }

// ---- the tips ----

RecordingTipWindows::RecordingTipWindows()
    : m_smart(std::make_unique<RecordingSmartTip>()), m_voice(std::make_unique<RecordingVoiceTip>()) {}
RecordingTipWindows::~RecordingTipWindows() = default;
ISmartTip* RecordingTipWindows::SmartTip(os::WindowHandle) { return m_smart.get(); }
IVoiceTip* RecordingTipWindows::VoiceTip(os::WindowHandle) { return m_voice.get(); }

// ---- the feature windows ----

void RecordingFeatureWindows::SearchSelection() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back("search_selection");
}

void RecordingFeatureWindows::SendChatText(const std::wstring& text, bool maximize) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back("chat_text '" + os::EncodeUtf8(text) + "' " + (maximize ? "true" : "false"));
}

std::vector<std::string> RecordingFeatureWindows::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

}  // namespace testsupport
