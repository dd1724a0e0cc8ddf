// Recording twins of what the receiver reader and the reply handlers hand
// on: the device poll timers, the key dispatch, device audio and the
// speech-token request. RecordedReaderNeighbours installs all four for the
// life of a scope.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/speech_token.h"
#include "device/device_audio.h"
#include "device/device_timers.h"
#include "device/report_dispatch.h"
#include "os/window_handle.h"
#include "support/installed.h"

class CMainWnd;

namespace readertest {

// One call, e.g. "StartDeviceTimer1 5000", "DispatchReceiverCode family2 0x33",
// "DispatchTeLinkKeyEvent 1 3 0", "OnTeLinkAudioReport 10", "RequestSpeechTokenAsync ''".
struct RecordedCall {
  std::string text;
  std::int64_t atMs = 0;       // the clock in force when it was made
  CMainWnd* window = nullptr;  // the audio entries' main window
};

std::vector<RecordedCall> Calls();
// The texts of the calls whose text starts with prefix, in order.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
void ClearCalls();
// Waits (really) until a call with this text has been recorded; false after timeout.
bool WaitForCall(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Whether the audio-report twin raises ReceiverAudioActive to 100 as the
// real one does (default true).
void SetAudioRaisesActive(bool raises);

// Each call recorded as its text above.
class RecordingDeviceTimers final : public IDeviceTimers {
 public:
  void StartDeviceTimer1(int periodMs) override;
  void StopDeviceTimer1() override;
  void StartDeviceTimer110(int periodMs) override;
  void StopDeviceTimer110() override;
  void StartDeviceTimer130(int periodMs) override;
  void StartDeviceTimer300(int periodMs) override;
  void StopDeviceTimer300() override;
  void StartDeviceTimer500(int periodMs) override;
  void StopDeviceTimer500() override;
};

class RecordingKeyDispatch final : public IKeyDispatch {
 public:
  void DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver, std::uint8_t code) override;
  void DispatchTeLinkKeyEvent(os::WindowHandle mainWindow, std::uint8_t key, std::uint8_t pressEvent,
                              std::uint8_t sequence) override;
};

class RecordingAudioReports final : public IDeviceAudioReports {
 public:
  void OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report) override;
  void OnReceiverAudioEnd(CMainWnd* mainWindow) override;
  void OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report, int family) override;
};

class RecordingSpeechTokenRequest final : public ISpeechTokenRequest {
 public:
  bool RequestSpeechTokenAsync(const std::string& text) override;
};

// All four, installed for a scope.
class RecordedReaderNeighbours {
 public:
  RecordedReaderNeighbours() = default;
  RecordedReaderNeighbours(const RecordedReaderNeighbours&) = delete;
  RecordedReaderNeighbours& operator=(const RecordedReaderNeighbours&) = delete;

 private:
  RecordingDeviceTimers timers_;
  RecordingKeyDispatch dispatch_;
  RecordingAudioReports audio_;
  RecordingSpeechTokenRequest token_;
  testsupport::Installed<IDeviceTimers> installedTimers_{InstallDeviceTimers, &timers_};
  testsupport::Installed<IKeyDispatch> installedDispatch_{InstallKeyDispatch, &dispatch_};
  testsupport::Installed<IDeviceAudioReports> installedAudio_{InstallDeviceAudioReports, &audio_};
  testsupport::Installed<ISpeechTokenRequest> installedToken_{InstallSpeechTokenRequest, &token_};
};

// The main window (class "Talvex") and the settings window (class
// "NorbrookMouse"), created on the calling thread, recording what reaches
// them. UM_DEVICE_STATE is recorded with the code of its block, which is
// freed here.
class RecordedWindows {
 public:
  struct Message {
    bool toSettings = false;
    unsigned message = 0;
    std::int32_t code = 0;  // UM_DEVICE_STATE only
    bool operator==(const Message&) const = default;
  };

  explicit RecordedWindows(bool withSettingsWindow = true);
  ~RecordedWindows();

  os::WindowHandle main() const { return main_; }
  // Delivers what is pending on this thread, then returns the record.
  std::vector<Message> Messages();
  // Pumps this thread's messages until done holds; false after timeout.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Pumps until a message of that number (and code, for UM_DEVICE_STATE) arrived.
  bool WaitFor(unsigned message, std::int32_t code = 0, bool toSettings = false);
  void Clear();

 private:
  std::mutex mutex_;  // guards messages_
  std::vector<Message> messages_;
  os::WindowHandle main_ = nullptr;
  os::WindowHandle settings_ = nullptr;
};

}  // namespace readertest
