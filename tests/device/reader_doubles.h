// Recording doubles of what the receiver reader and the reply handlers call
// of parts built later: the device poll timers, the key dispatch, device
// audio and the speech-token request. A test binary that links
// reader_doubles.cpp gets these in place of the empty bodies.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "os/window_handle.h"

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

// Whether the audio-report double raises ReceiverAudioActive to 100 as the
// real one does (default true).
void SetAudioRaisesActive(bool raises);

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
