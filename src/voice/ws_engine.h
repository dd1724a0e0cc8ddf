// The speech engine that records the PC microphone and streams it to the
// maker's speech service.
#pragma once

#include "voice/speech_engine.h"

class CWSEngine : public ISpeechRecognizerEngine {
 public:
  CWSEngine() = default;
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
