// The speech engine that records the PC microphone and streams it to the
// maker's speech service. Its state (the capture device, its two buffers,
// the recorder state) is process-wide: one microphone, one engine at a time.
#pragma once

#include "voice/speech_engine.h"

class CWSEngine : public ISpeechRecognizerEngine {
 public:
  CWSEngine() = default;
  // UnInit, when this engine is the one that opened the microphone last: an
  // older engine let go late must not close its successor's device.
  ~CWSEngine() override;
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
  int GetEngineKind() override { return 0; }
};

// The recorder states.
inline constexpr int STATUS_READY = 0;
inline constexpr int STATUS_STOPPING = 1;
inline constexpr int STATUS_STOPPED = 2;
inline constexpr int STATUS_RECORDING = 3;

// The module's capture functions, which the engine's operations call.
// Opens the default capture device, retrying every 200 ms while a receiver
// is open (until UnInit stops it); 0, or the negated capture error code.
int WsAsrOpenMicrophone(ISpeechRecognizerEngineCallBack* callback);
int WsAsrPrepareBuffers();
int start_record();
int stop_record();
int fast_stop_record();
void WsAsrCloseMicrophone();
// The recorder state now.
int WsAsrRecorderState();
// True from the end of a successful opening (device open, buffers prepared)
// until the device is closed.
bool WsAsrIsMicrophoneReady();
