// A self-contained recogniser over the MSC library, with audio from a PC
// microphone through a recorder of its own, or written by the caller.
// Nothing in the program uses it; it stands built and tested on its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "os/audio_capture.h"
#include "os/dynamic_library.h"

// ---- the recorder -------------------------------------------------------------

// Called on the recorder's thread with each recorded block.
using WaveDataCallback = void (*)(const char* data, unsigned long length, void* user);

struct WaveRecorder;

// 0 and the recorder in *recorder, or -2.
int WaveRecorderCreate(WaveRecorder** recorder, WaveDataCallback callback, void* user);
// deviceId: an index of the capture endpoints, or -1 for the default one;
// format null: 16 kHz mono 16-bit. 0 or a negative error.
int WaveRecorderOpen(WaveRecorder* recorder, int deviceId, const os::CaptureFormat* format);
// 0, -3 (not open), -4 (no buffers) or a negated capture error.
int WaveRecorderStart(WaveRecorder* recorder);
int WaveRecorderStop(WaveRecorder* recorder);
// Not recording, and every buffer is back.
bool WaveRecorderIsStopped(WaveRecorder* recorder);
void WaveRecorderClose(WaveRecorder* recorder);
void WaveRecorderDestroy(WaveRecorder* recorder);
int WaveInDeviceCount();

// ---- the recogniser -------------------------------------------------------------

inline constexpr int kMscSourceMicrophone = 0;
inline constexpr int kMscSourceCaller = 1;

struct MscSpeechRecognizer;

struct MscRecognizerCallbacks {
  void (*onResult)(const char* result, bool isLast) = nullptr;
  void (*onSpeechBegin)(MscSpeechRecognizer* recognizer) = nullptr;
  void (*onSpeechEnd)(int reason) = nullptr;  // 0 after a normal end, else the error
};

struct MscLibrary;

struct MscSpeechRecognizer {
  int audioSource = kMscSourceCaller;
  MscRecognizerCallbacks callbacks;
  const char* session = nullptr;
  int endpointStatus = 0;
  int recognitionStatus = 0;
  int audioStatus = 1;
  WaveRecorder* recorder = nullptr;
  std::atomic<int> listening{0};
  std::string parameters;
  std::shared_ptr<MscLibrary> library;
};

inline constexpr const char* kMscDefaultParameters =
    "sub = iat, domain = iat, language = en_us, accent = mandarin, sample_rate = 16000, "
    "result_type = plain, result_encoding = gb2312";

// 0, -1 (microphone source without an input device), -2 (out of memory),
// -3 (no recogniser), -4 (the recorder could not be made or opened), -6 (the
// library is not in the program's folder).
int MscRecognizerInit(MscSpeechRecognizer* recognizer, const char* parameters, int audioSource,
                      const MscRecognizerCallbacks& callbacks, int deviceId);
// 0, -5 (already listening), -4 (the recorder did not start) or the
// library's error.
int sr_start_listening(MscSpeechRecognizer* recognizer);
// 0 or the library's error (-3 for no recogniser); empty data does nothing.
int MscRecognizerWrite(MscSpeechRecognizer* recognizer, const char* data, unsigned length);
// 0, -4 (the recorder did not stop) or the library's error.
int sr_stop_listening(MscSpeechRecognizer* recognizer);
void MscRecognizerUninit(MscSpeechRecognizer* recognizer);
