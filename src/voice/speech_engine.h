// The interfaces between the main window and a speech engine, and the heap
// record that carries a recognition result from an engine thread to the UI
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/window_system.h"

class ISpeechRecognizerEngineCallBack;

// A speech engine: the main window drives a recognition session through it.
// Operations return false when they could not do their work.
class ISpeechRecognizerEngine {
 public:
  virtual ~ISpeechRecognizerEngine() = default;
  // Stores the callback and prepares the engine; narrowband is true for 8 kHz
  // device audio, false for 16 kHz. May be called again after UnInit.
  virtual bool Init(ISpeechRecognizerEngineCallBack* callback, bool narrowband) = 0;
  // Releases what Init acquired (connection, capture device).
  virtual bool UnInit() = 0;
  virtual bool Reserved3() = 0;
  // Begins a recognition session.
  virtual bool Start() = 0;
  // One block of 16-bit mono PCM; the engine copies what it needs during the
  // call and never keeps the pointer. isLast marks the end of the recording.
  virtual bool WriteAudio(const std::uint8_t* data, int length, bool isLast) = 0;
  // End of speech: sends what is left and the end of the stream.
  virtual bool Stop() = 0;
  // Stops the current session at once.
  virtual bool Cancel() = 0;
  // Takes up the recognition language now stored in the settings.
  virtual bool SwitchLanguage(bool narrowband) = 0;
  virtual bool UpdateUserWords() = 0;
  virtual bool Reserved10() = 0;
  // 0 for the PC-microphone engine, 1 for the dictation engine.
  virtual int GetEngineKind() = 0;
};

// Where an engine delivers its results; the main window implements it.
class ISpeechRecognizerEngineCallBack {
 public:
  virtual ~ISpeechRecognizerEngineCallBack() = default;
  // Shows a tip code in the smart tip; hides it after elapseMs when asked.
  virtual bool OnStatus(int tipCode, bool startHideTimer, int elapseMs) = 0;
  // A translated text to be typed.
  virtual bool OnTranslateText(std::string utf8Text) = 0;
  // A recognised text; status 0 partial, 1 end of the session, 2 end of a sentence.
  virtual bool OnResultText(std::string utf8Text, int status) = 0;
  // A raw streaming result of the dictation service; isLast marks the last one.
  virtual bool OnResultJson(std::string resultJson, bool isLast) = 0;
  // The recording time limit was reached ('y': the 60-second limit).
  virtual bool OnTimeLimit(int reserved, char code, int reserved2) = 0;
};

// The zero-filled record of UM_ENGINE_RESULT. Every text ends with a zero
// within its field.
struct RecognitionResultBlock {
  char16_t wideText[4096] = {};  // latest result text (typing and voice-command modes)
  char text[4096] = {};          // UTF-8 final or latest result text
  char payload[30720] = {};      // UTF-8 result text (AI chat) or result JSON
  std::int32_t status = 0;       // 0 partial, 1 session end, 2 sentence end
  std::int32_t mode = 0;         // VoiceMode when the block was made
  // How the main window hands results over to its hub:
  std::uint32_t session = 0;     // the voice session the result belongs to
  std::uint64_t sequence = 0;    // order of posting; 0 for a block made elsewhere
  bool foldable = false;         // a plain-text partial: any newer result makes it stale
};

struct RecognitionResultDeleter {
  void operator()(RecognitionResultBlock* block) const { delete block; }
};
using RecognitionResultPtr = std::unique_ptr<RecognitionResultBlock, RecognitionResultDeleter>;

// Takes ownership of a block received as wParam (null stays null).
inline RecognitionResultPtr TakeRecognitionResult(os::Wparam wParam) {
  return RecognitionResultPtr(reinterpret_cast<RecognitionResultBlock*>(wParam));
}
