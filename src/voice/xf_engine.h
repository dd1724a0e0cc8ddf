// The speech engine over the iFlytek streaming-dictation service (version 2,
// JSON frames over TLS, a signed request URL): a thin class over
// process-wide state. Audio handed in is built into frames at once and queued;
// a sender thread sends them one every 40 ms on the connection that a
// connection thread per recognition opens. Results go to the callback as
// result objects (OnResultJson).
//
// Each recognition sends one first frame (with "common" and "business")
// before any other, and one last frame after all the audio that reached the
// engine before it went out; nothing of the recognition follows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "voice/speech_engine.h"

class XFEngine : public ISpeechRecognizerEngine {
 public:
  // Clears the connected state of the settings and chooses the credential set.
  XFEngine();
  ~XFEngine() override;
  bool Init(ISpeechRecognizerEngineCallBack* callback, bool narrowband) override;
  bool UnInit() override;
  bool Reserved3() override { return true; }
  bool Start() override;
  bool WriteAudio(const std::uint8_t* data, int length, bool isLast) override;
  bool Stop() override;
  bool Cancel() override;
  bool SwitchLanguage(bool narrowband) override;
  bool UpdateUserWords() override { return true; }
  bool Reserved10() override { return true; }
  int GetEngineKind() override { return 1; }
};

// ---- the module under the class ----
void XfSetCallback(ISpeechRecognizerEngineCallBack* callback);
// A new recognition: the queue emptied, the connection thread started. 1.
int XfStartSession();
// Builds one frame of the current recognition and queues it; isLast asks for
// its last frame (see the header comment).
void XfBuildFrame(const char* data, int length, bool isLast = false);
// The signed URL for the set in use; empty when no host or no credential set
// is configured.
std::string XfBuildAuthUrl();
// The "accent" of the current recognition language.
std::string XfMapAccent();

// A reply of the service as the engine reads it: "code" (0 success), the
// "data"."status" (-1 when absent), the "data"."result" object written as
// the frames are, and the words of that result ("w" of every "cw" of every
// "ws", in order); nullopt for a payload that is not a JSON object.
struct XfReply {
  int code = 0;
  int dataStatus = -1;
  std::string result;
  std::string words;
};
std::optional<XfReply> XfReadReply(const std::string& payload);

// The frame texts of the first, middle and last frames for the settings now
// in force (exposed for the frame tables' tests).
std::string XfFrameText(int status, const char* data, int length);

// Threads of the module (connection threads and the sender) that run, and a
// wait until at most count run (false on time-out): whoever lets go of what
// their handlers reach (the callback, a peer) waits for them first.
int XfThreadCount();
bool XfWaitForThreads(int count, std::chrono::milliseconds timeout);

// The window manager's general message, which the window manager above the
// voice subsystem shows; start-up installs it. Until then nothing is shown.
class IGeneralMessage {
 public:
  virtual ~IGeneralMessage() = default;
  virtual void ShowGeneralMessage(const std::wstring& text, int elapseMs) = 0;
};

IGeneralMessage& GetGeneralMessage();
IGeneralMessage* InstallGeneralMessage(IGeneralMessage* message);
