#include "device/receiver_reader.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/device_audio.h"
#include "device/device_replies.h"
#include "device/device_timers.h"
#include "device/hid_transport.h"
#include "device/reader_wake.h"
#include "device/report_dispatch.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/paths.h"
#include "os/window_system.h"

namespace {

constexpr int kLinkMonitorMs = 5000;
constexpr int kDeviceReadyWaitMs = 1000;
constexpr int kInfoRefreshMs = 180000;
constexpr int kTeLinkInfoPollMs = 1000;
constexpr int kAudioActive = 100;

constexpr std::uint8_t kM = 'M';

// The link query written once after the 8373 receiver was opened; byte 0 is
// the report id 0.
constexpr std::array<std::uint8_t, 8> k8373LinkQuery = {0x00, 0x0D, 0xA5, 0x4D, 0x04, 0x69, 0x4C, 0x00};

std::atomic<bool> g_stopRequested{false};

// Woken by a stop request and by whoever takes the link from the reader.
const ReaderWake& Wake() {
  static const ReaderWake* const wake = new ReaderWake();
  return *wake;
}

// What one reader thread holds; the read buffer lives on its stack.
struct Reader {
  CMainWnd* window = nullptr;
  const SupportedDevice* row = nullptr;  // its receiverLoop is set
  HidDevicePtr device;
  ReplyContext context;
  ReportBuffer buffer{};
  int lastRead = 0;
};

CAppConfig& Config() { return *CAppConfig::Instance(); }

bool ReceiverStillHeld() { return !g_stopRequested.load() && Config().m_hidReceiver.IsOpen(); }

// Zeroes the buffer, presets the report id and reads, waiting up to waitMs
// for a report (and less when woken); a short or empty read leaves the rest
// zero.
int ReadReport(Reader& reader, int waitMs) {
  reader.buffer.fill(0);
  reader.buffer[0] = reader.row->receiverLoop->presetId;
  reader.lastRead =
      Wake().Read(reader.device.get(), reader.buffer.data(), reader.row->receiverLoop->readLength, waitMs);
  return reader.lastRead;
}

// The pause after a report; a stop or take-over ends it early.
void Pause(const Reader& reader, bool (*stillHeld)()) {
  Wake().Pause(os::Milliseconds(reader.row->receiverLoop->pauseMs), stillHeld);
}

// The family-2 and 8373 loops stream audio without pausing.
void PauseUnlessStreaming(const Reader& reader) {
  if (ReceiverAudioActive.load() == kAudioActive && reader.lastRead > 0) return;
  Pause(reader, ReceiverStillHeld);
}

void ApplyUpgradeReply(const UpgradeReplyAction& action, const ReplyContext& context) {
  if (action.deleteFile) {
    std::error_code ignored;
    std::filesystem::remove(os::ProgramFileForWriting(action.deleteFile), ignored);
  }
  if (action.message == 0) return;
  PostZero(action.toSettingsWindow ? FindSettingsWindow() : context.mainWindow,
           action.message);
}

// ---- family-2 receiver ----

void OpenFamily2() {
  // Key look-ups find no keys until this device's configuration is loaded.
  CModelConfig::Instance()->ClearKeysAndLanguages();
  StartDeviceTimer1(kLinkMonitorMs);
  Config().QueryMouseInfo();
  StartDeviceTimer110(kDeviceReadyWaitMs);
  StartDeviceTimer130(kInfoRefreshMs);
}

void HandleFamily2Report(Reader& reader) {
  const ReportBuffer& report = reader.buffer;
  switch (ClassifyReceiverReport(report)) {
    case Family2Report::ReceiverUpgradeReply:
    case Family2Report::MouseUpgradeReply:
      ApplyUpgradeReply(UpgradeReplyActionFor(report), reader.context);
      break;
    case Family2Report::Command:
      Config().SendHeartbeat();
      if (!HandleReceiverReplyCode(report, reader.context))
        DispatchReceiverCode(reader.context.mainWindow, ReceiverKind::Family2, report[3]);
      break;
    case Family2Report::Audio:
      OnReceiverAudioReport(reader.window, report);
      break;
    case Family2Report::AudioEnd:
      OnReceiverAudioEnd(reader.window);
      break;
    case Family2Report::Ignored:
      break;
  }
}

void OnFamily2ReadFailure(const Reader& reader) {
  CAppConfig& config = Config();
  config.m_hidReceiver.store(nullptr);
  if (config.m_deviceFamily != FamilyReceiver) return;
  config.m_deviceFamily = FamilyDisconnected;
  config.m_deviceConnected = false;
  PostDeviceState(reader.context.mainWindow, DeviceDisconnected);
}

// A pass that reads nothing waits in its read: an empty read matches no
// report, so it has nothing to handle and no pause to take.
void RunFamily2Loop(Reader& reader) {
  while (ReceiverStillHeld()) {
    const int read = ReadReport(reader, kIdleReadBoundMs);
    if (read < 0) {
      OnFamily2ReadFailure(reader);
      return;
    }
    if (read == 0) continue;
    HandleFamily2Report(reader);
    PauseUnlessStreaming(reader);
  }
}

// ---- TeLink receiver ----

void OpenTeLink() {
  CAppConfig& config = Config();
  config.QueryMouseInfoTeLink();
  if (config.m_deviceFamily == FamilyTeLinkBluetooth) return;
  config.m_deviceFamily = FamilyTeLinkReceiver;
  StartDeviceTimer500(kTeLinkInfoPollMs);
}

void OnTeLinkReadFailure(const Reader& reader) {
  CAppConfig& config = Config();
  config.m_mouseLinked = false;
  StopDeviceTimer1();
  config.m_hidReceiver.store(nullptr);
  if (config.m_deviceFamily != FamilyTeLinkReceiver) return;
  config.m_deviceFamily = FamilyDisconnected;
  config.m_deviceConnected = false;
  PostDeviceState(reader.context.mainWindow, DeviceDisconnected);
}

// Family 11: the Bluetooth reader has taken over; the handle stays as it is.
bool TeLinkReceiverStillHeld() { return ReceiverStillHeld() && Config().m_deviceFamily != FamilyTeLinkBluetooth; }

void RunTeLinkLoop(Reader& reader) {
  while (TeLinkReceiverStillHeld()) {
    const int read = ReadReport(reader, kIdleReadBoundMs);
    if (read < 0) {
      OnTeLinkReadFailure(reader);
      return;
    }
    // A pass that read nothing waited in its read instead of pausing.
    if (read == 0) continue;
    switch (ClassifyTeLinkReport(reader.buffer, reader.lastRead)) {
      case TeLinkReport::Audio:
        OnTeLinkAudioReport(reader.window, reader.buffer, FamilyTeLinkReceiver);
        continue;
      case TeLinkReport::Frame:
        HandleTeLinkFrame(reader.buffer, reader.context);
        break;
      case TeLinkReport::Other:
        break;
    }
    Pause(reader, TeLinkReceiverStillHeld);
  }
}

// ---- 8373 receiver ----

void Open8373(Reader& reader) {
  CModelConfig::Instance()->ClearKeysAndLanguages();
  hid_write(reader.device.get(), k8373LinkQuery.data(), k8373LinkQuery.size());
  ReceiverIdentity8373(reader.context);
}

// Every pass sends a heartbeat, an empty one included, so an idle pass waits
// in its read only as long as the pause it replaces.
void Run8373Loop(Reader& reader) {
  while (ReceiverStillHeld()) {
    if (ReadReport(reader, reader.row->receiverLoop->pauseMs) < 0) {
      Config().m_hidReceiver.store(nullptr);
      return;
    }
    const std::uint8_t code = reader.buffer[2];
    if (Receiver8373WantsHeartbeat(code)) Config().SendHeartbeat();
    // An empty read carries no key.
    if (reader.lastRead == 0) continue;
    DispatchReceiverCode(reader.context.mainWindow, ReceiverKind::Receiver8373, code);
    PauseUnlessStreaming(reader);
  }
}

}  // namespace

// ---- classification -----------------------------------------------------------------

Family2Report ClassifyReceiverReport(const ReportBuffer& report) {
  if (report[0] != 0x0D) return Family2Report::Ignored;
  if (report[1] == 0xAB && report[2] >= 0xC0 && report[2] <= 0xC2) return Family2Report::ReceiverUpgradeReply;
  if ((report[1] == 0x6A || report[1] == 0x5A) && report[2] == kM && report[3] >= 0x70 && report[3] <= 0x74)
    return Family2Report::MouseUpgradeReply;
  if (report[1] != 0x5A) return Family2Report::Ignored;
  if (report[2] == kM) return report[3] != 0 ? Family2Report::Command : Family2Report::AudioEnd;
  if (report[2] == '?' && report[3] == 0x02) return Family2Report::Audio;
  return Family2Report::Ignored;
}

UpgradeReplyAction UpgradeReplyActionFor(const ReportBuffer& report) {
  const bool accepted = report[4] == 0;
  switch (ClassifyReceiverReport(report)) {
    case Family2Report::ReceiverUpgradeReply:
      switch (report[2]) {
        case 0xC0:
          return accepted ? UpgradeReplyAction{UM_RECEIVER_OTA_START_ACK} : UpgradeReplyAction{};
        case 0xC1:
          return {UM_RECEIVER_OTA_DATA_ACK};
        default:
          return {UM_RECEIVER_OTA_FINISHED, true, "Talvex_Dongle_FM.dat"};
      }
    case Family2Report::MouseUpgradeReply:
      switch (report[3]) {
        case 0x70:
          return accepted ? UpgradeReplyAction{UM_MOUSE_OTA_START_ACK} : UpgradeReplyAction{};
        case 0x71:
          return {accepted ? UM_MOUSE_OTA_DATA_ACK : UM_MOUSE_OTA_DATA_DONE};
        case 0x72:
          return {UM_MOUSE_OTA_FINISHED, true, "Talvex_Mouse_FM.dat"};
        case 0x73:
          return {};
        default:
          return {UM_MOUSE_OTA_CANCEL};
      }
    default:
      return {};
  }
}

TeLinkReport ClassifyTeLinkReport(const ReportBuffer& report, int readResult) {
  if (readResult <= 0) return TeLinkReport::Other;
  if (report[0] == 0x1B) return TeLinkReport::Audio;
  if (report[0] == 0x0C) return TeLinkReport::Frame;
  return TeLinkReport::Other;
}

bool TeLinkFrameWantsHeartbeat(const ReportBuffer& report) { return report[1] == kM && report[2] == 4; }

bool IsTeLinkKeyEventFrame(const ReportBuffer& report) {
  return report[0] == 0x0C && report[1] == kM && report[2] == 7 && report[3] == 0x11;
}

void AnswerTeLinkHeartbeat(const ReportBuffer& report) {
  if (!TeLinkFrameWantsHeartbeat(report)) return;
  const std::string type = Config().GetMouseType();
  if (type == "113" || type == "251") Config().SendHeartbeat();
}

void HandleTeLinkFrame(const ReportBuffer& report, const ReplyContext& context) {
  AnswerTeLinkHeartbeat(report);
  if (IsTeLinkKeyEventFrame(report)) DispatchTeLinkKeyEvent(context.mainWindow, report[4], report[5], report[6]);
  // Only a receiver reports its mouse gone; the Bluetooth mouse simply stops answering.
  if (context.teLinkFamily == FamilyTeLinkReceiver && IsTeLinkMouseNotLinkedFrame(report))
    OnTeLinkMouseNotLinked(context);
  if (IsSpeechChipFrame(report)) OnSpeechChipPiece(report);
  // Every 0x0C frame, whatever its form, is also taken by its byte 3.
  if (!HandleTeLinkReplyCode(report, context))
    DispatchReceiverCode(context.mainWindow, ReceiverKind::TeLink, report[3]);
}

bool Receiver8373WantsHeartbeat(std::uint8_t code) { return code != 0x69 && code != 0x10; }

void RequestReceiverReaderStop() {
  g_stopRequested = true;
  Wake().Signal();
}
void WakeReceiverReader() { Wake().Signal(); }
bool ReceiverReaderStopRequested() { return g_stopRequested.load(); }
void ClearReceiverReaderStop() { g_stopRequested = false; }

// ---- the thread -----------------------------------------------------------------------

namespace {

// Chooses the receiver kind, opens it into m_hidReceiver and prepares it as
// its kind asks; false when no kind matches, the open fails or another
// reader holds the receiver.
bool OpenReceiver(Reader& reader) {
  CAppConfig& config = Config();
  if (config.m_hidReceiver.IsOpen()) return false;  // another reader holds the receiver

  reader.context.mainWindow = FindMainWindow();
  reader.context.engineNames = config.GetRecognitionEngineNames();
  reader.row = FindReceiverBySettings(config.GetVid(), config.GetPid());
  if (!reader.row) return false;

  const SupportedDevice& row = *reader.row;
  reader.device = ShareHidDevice(
      hid_open_ext(row.vendorId, row.productId, -1, -1, -1, row.usagePage, row.usage));
  config.m_hidReceiver.store(reader.device);
  if (!reader.device) return false;
  hid_set_nonblocking(reader.device.get(), 1);

  switch (row.receiverLoop->kind) {
    case ReceiverKind::Family2:
      OpenFamily2();
      break;
    case ReceiverKind::TeLink:
      OpenTeLink();
      break;
    case ReceiverKind::Receiver8373:
      Open8373(reader);
      break;
  }
  return true;
}

}  // namespace

unsigned ReceiverReaderThread(void* mainWindow) {
  Reader reader;
  reader.window = static_cast<CMainWnd*>(mainWindow);
  if (!OpenReceiver(reader)) return 0;
  switch (reader.row->receiverLoop->kind) {
    case ReceiverKind::Family2:
      RunFamily2Loop(reader);
      break;
    case ReceiverKind::TeLink:
      RunTeLinkLoop(reader);
      break;
    case ReceiverKind::Receiver8373:
      Run8373Loop(reader);
      break;
  }
  return 0;
}
