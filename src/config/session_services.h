// What the settings store's previous-session check and usage report call of
// the subsystems above it: the speech-service connection, the two tips'
// hide timers (voice) and the usage-event log (cloud). Start-up installs the
// program's implementation before any thread asks; until then the default
// finds no connection and drops every call.
#pragma once

#include <string>

class ISessionServices {
 public:
  virtual ~ISessionServices() = default;

  virtual bool IsSpeechConnected() = 0;
  virtual void DisconnectSpeech() = 0;
  virtual void SetSpeechFrameStatus(int status) = 0;
  virtual void ConnectSpeechAsync() = 0;
  // Both tips hide after ms.
  virtual void StartTipHideTimers(int ms) = 0;
  virtual void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) = 0;
};

ISessionServices& GetSessionServices();
ISessionServices* InstallSessionServices(ISessionServices* services);
