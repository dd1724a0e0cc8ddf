// Recording twins of the neighbours that the settings store, the voice flow
// and the shell call through their slots: the session services, the
// speech-service client, the tips, and the window manager's feature windows.
// Each records into one log; RecordedNeighbours installs them all for the
// life of a scope.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/event_log.h"
#include "cloud/key_action_executor.h"
#include "cloud/model_load_neighbours.h"
#include "commands/installed_neighbours.h"
#include "commands/key_actions.h"
#include "config/session_services.h"
#include "support/installed.h"
#include "voice/speech_service.h"
#include "voice/tip_windows.h"

namespace testsupport {

struct NeighbourLog {
  // What the speech-service connection answers and was told.
  bool connected = false;
  std::vector<std::string> calls;  // "disconnect", "frame_status 0", "connect_async", ...
  // Tip windows, one entry per operation: "smart show_status 4",
  // "voice hide_timer 2000", "voice play_loop", ...
  std::vector<std::string> tipCalls;
  // Usage events as "type|text|second".
  std::vector<std::string> events;
};

// The log of the current test (each test case runs in a process of its own).
NeighbourLog& Neighbours();

// For tests whose calls are recorded on other threads too: copies and a
// clear under the recording lock, and a wait (real time) until the tip log
// holds entry; false when timeout passed first.
std::vector<std::string> RecordedTipCalls();
std::vector<std::string> RecordedCalls();
void ClearRecordedCalls();
bool WaitForTipCall(const std::string& entry, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The settings store's neighbours: the connection and tip calls into the
// log's calls and tipCalls, usage events into events.
class RecordingSessionServices final : public ISessionServices {
 public:
  bool IsSpeechConnected() override;
  void DisconnectSpeech() override;
  void SetSpeechFrameStatus(int status) override;
  void ConnectSpeechAsync() override;
  void StartTipHideTimers(int ms) override;
  void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) override;
};

// The usage-event log: each event into the log's events.
class RecordingEventLog final : public IEventLog {
 public:
  void PostEventLog(const UsageEvent& event) override;
};

// The speech-service client: answers connected from the log, records the rest.
class RecordingSpeechServiceClient final : public ISpeechServiceClient {
 public:
  bool IsConnected() override;
  void Disconnect() override;
  void SetFrameStatus(int status) override;
  void ConnectAsync() override;
  void SetCallback(ISpeechRecognizerEngineCallBack* callback) override;
  void SendFrame(const char* data, int length, bool rate8k) override;
  void SendText(const std::string& text) override;
};

// Both tips, recorded under "smart" and "voice"; they are never windows.
class RecordingTipWindows final : public ITipWindows {
 public:
  RecordingTipWindows();
  ~RecordingTipWindows() override;
  ISmartTip* SmartTip(os::WindowHandle parent) override;
  IVoiceTip* VoiceTip(os::WindowHandle parent) override;

 private:
  std::unique_ptr<ISmartTip> m_smart;
  std::unique_ptr<IVoiceTip> m_voice;
};

// The window manager's operations that the key actions call:
// "search_selection", "chat_text '<text>' <maximize>", in call order.
class RecordingFeatureWindows final : public IFeatureWindows {
 public:
  void SearchSelection() override;
  void SendChatText(const std::wstring& text, bool maximize) override;
  std::vector<std::string> Calls() const;

 private:
  mutable std::mutex m_mutex;  // guards m_calls
  std::vector<std::string> m_calls;
};

// Every twin above but the feature windows, installed for a scope (over what
// the program installed, which comes back at its end).
class RecordedNeighbours {
 public:
  RecordedNeighbours() = default;
  RecordedNeighbours(const RecordedNeighbours&) = delete;
  RecordedNeighbours& operator=(const RecordedNeighbours&) = delete;

 private:
  RecordingSessionServices m_session;
  RecordingEventLog m_events;
  RecordingSpeechServiceClient m_speech;
  RecordingTipWindows m_tips;
  Installed<ISessionServices> m_installedSession{InstallSessionServices, &m_session};
  Installed<IEventLog> m_installedEvents{InstallEventLog, &m_events};
  Installed<ISpeechServiceClient> m_installedSpeech{InstallSpeechServiceClient, &m_speech};
  Installed<ITipWindows> m_installedTips{InstallTipWindows, &m_tips};
};

// The commands' real key-action executor and model-load neighbours behind
// CModelConfig, with recording twins of the feature windows and of the
// settings store's session services.
class RealKeyActions {
 public:
  RealKeyActions() = default;
  RealKeyActions(const RealKeyActions&) = delete;
  RealKeyActions& operator=(const RealKeyActions&) = delete;

  const RecordingFeatureWindows& windows() const { return m_windows; }

 private:
  RecordingSessionServices m_session;
  RecordingFeatureWindows m_windows;
  Installed<ISessionServices> m_installedSession{InstallSessionServices, &m_session};
  Installed<IFeatureWindows> m_installedWindows{InstallFeatureWindows, &m_windows};
  Installed<IKeyActionExecutor> m_installedExecutor{InstallKeyActionExecutor, &TheKeyActionExecutor()};
  Installed<IModelLoadNeighbours> m_installedLoad{InstallModelLoadNeighbours, &TheModelLoadNeighbours()};
};

}  // namespace testsupport
