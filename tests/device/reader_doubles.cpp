#include "device/reader_doubles.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "messages/window_messages.h"
#include "os/window_system.h"

#include "device/device_audio.h"
#include "device/device_timers.h"
#include "device/report_dispatch.h"
#include "os/clock.h"
#include "support/pump_until.h"

namespace readertest {
namespace {

struct Log {
  std::mutex mutex;  // guards calls
  std::condition_variable changed;
  std::vector<RecordedCall> calls;
};

Log& TheLog() {
  static Log log;
  return log;
}

std::atomic<bool> g_audioRaisesActive{true};

std::int32_t TakeBlockCode(os::Wparam wParam) {
  auto* block = reinterpret_cast<MessageParamBlock*>(wParam);
  if (!block) return -1;
  const std::int32_t code = block->code;
  delete block;
  return code;
}

void Record(std::string text, CMainWnd* window = nullptr) {
  Log& log = TheLog();
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    log.calls.push_back({std::move(text), os::GetClock().NowMs(), window});
  }
  log.changed.notify_all();
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

const char* KindName(ReceiverKind kind) {
  switch (kind) {
    case ReceiverKind::Family2:
      return "family2";
    case ReceiverKind::TeLink:
      return "telink";
    case ReceiverKind::Receiver8373:
      return "8373";
  }
  return "?";
}

}  // namespace

std::vector<RecordedCall> Calls() {
  std::lock_guard<std::mutex> lock(TheLog().mutex);
  return TheLog().calls;
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> texts;
  for (const RecordedCall& call : Calls()) {
    if (call.text.rfind(prefix, 0) == 0) texts.push_back(call.text);
  }
  return texts;
}

void ClearCalls() {
  std::lock_guard<std::mutex> lock(TheLog().mutex);
  TheLog().calls.clear();
}

bool WaitForCall(const std::string& text, std::chrono::milliseconds timeout) {
  Log& log = TheLog();
  std::unique_lock<std::mutex> lock(log.mutex);
  return log.changed.wait_for(lock, timeout, [&] {
    for (const RecordedCall& call : log.calls) {
      if (call.text == text) return true;
    }
    return false;
  });
}

void SetAudioRaisesActive(bool raises) { g_audioRaisesActive = raises; }

RecordedWindows::RecordedWindows(bool withSettingsWindow) {
  auto recorder = [this](bool toSettings) {
    return [this, toSettings](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message < os::WM_USER) return os::DefWindowProcW(window, message, wParam, lParam);
      Message record{toSettings, message, 0};
      if (message == UM_DEVICE_STATE) record.code = TakeBlockCode(wParam);
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(record);
      return os::Lresult{0};
    };
  };
  os::WindowCreateParams main;
  main.className = kMainWindowClass;
  main.title = kMainWindowTitle;
  main.proc = recorder(false);
  main_ = os::CreateWindowW(main);
  if (withSettingsWindow) {
    os::WindowCreateParams settings;
    settings.className = kSettingsWindowClass;
    settings.proc = recorder(true);
    settings_ = os::CreateWindowW(settings);
  }
}

RecordedWindows::~RecordedWindows() {
  if (settings_) os::DestroyWindow(settings_);
  os::DestroyWindow(main_);
}

std::vector<RecordedWindows::Message> RecordedWindows::Messages() {
  os::RunUntilIdle();
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool RecordedWindows::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return testsupport::PumpUntil(done, timeout);
}

bool RecordedWindows::WaitFor(unsigned message, std::int32_t code, bool toSettings) {
  const Message wanted{toSettings, message, code};
  return PumpUntil([&] {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Message& m : messages_) {
      if (m == wanted) return true;
    }
    return false;
  });
}

void RecordedWindows::Clear() {
  os::RunUntilIdle();
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

void RecordingDeviceTimers::StartDeviceTimer1(int periodMs) { Record("StartDeviceTimer1 " + std::to_string(periodMs)); }
void RecordingDeviceTimers::StopDeviceTimer1() { Record("StopDeviceTimer1"); }
void RecordingDeviceTimers::StartDeviceTimer110(int periodMs) {
  Record("StartDeviceTimer110 " + std::to_string(periodMs));
}
void RecordingDeviceTimers::StopDeviceTimer110() { Record("StopDeviceTimer110"); }
void RecordingDeviceTimers::StartDeviceTimer130(int periodMs) {
  Record("StartDeviceTimer130 " + std::to_string(periodMs));
}
void RecordingDeviceTimers::StartDeviceTimer300(int periodMs) {
  Record("StartDeviceTimer300 " + std::to_string(periodMs));
}
void RecordingDeviceTimers::StopDeviceTimer300() { Record("StopDeviceTimer300"); }
void RecordingDeviceTimers::StartDeviceTimer500(int periodMs) {
  Record("StartDeviceTimer500 " + std::to_string(periodMs));
}
void RecordingDeviceTimers::StopDeviceTimer500() { Record("StopDeviceTimer500"); }

void RecordingKeyDispatch::DispatchReceiverCode(os::WindowHandle, ReceiverKind receiver, std::uint8_t code) {
  Record(std::string("DispatchReceiverCode ") + KindName(receiver) + " " + Hex(code));
}
void RecordingKeyDispatch::DispatchTeLinkKeyEvent(os::WindowHandle, std::uint8_t key, std::uint8_t pressEvent,
                                                  std::uint8_t sequence) {
  Record("DispatchTeLinkKeyEvent " + std::to_string(key) + " " + std::to_string(pressEvent) + " " +
         std::to_string(sequence));
}

void RecordingAudioReports::OnReceiverAudioReport(CMainWnd* window, const ReportBuffer&) {
  if (g_audioRaisesActive) ReceiverAudioActive = 100;
  Record("OnReceiverAudioReport", window);
}
void RecordingAudioReports::OnReceiverAudioEnd(CMainWnd* window) {
  ReceiverAudioActive = 0;
  Record("OnReceiverAudioEnd", window);
}
void RecordingAudioReports::OnTeLinkAudioReport(CMainWnd* window, const ReportBuffer&, int family) {
  Record("OnTeLinkAudioReport " + std::to_string(family), window);
}

bool RecordingSpeechTokenRequest::RequestSpeechTokenAsync(const std::string& text) {
  Record("RequestSpeechTokenAsync '" + text + "'");
  return true;
}

}  // namespace readertest
