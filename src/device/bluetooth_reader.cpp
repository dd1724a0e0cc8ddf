#include "device/bluetooth_reader.h"

#include <atomic>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/device_audio.h"
#include "device/device_replies.h"
#include "device/device_timers.h"
#include "device/hid_transport.h"
#include "device/reader_threads.h"
#include "device/reader_wake.h"
#include "device/receiver_reader.h"
#include "device/supported_devices.h"
#include "os/clock.h"

namespace {

constexpr const SupportedDevice& kMouse = BluetoothMouseDevice();
constexpr std::uint8_t kPresetId = 0x0C;
constexpr std::uint8_t kAudioId = 0x1B;
constexpr int kDeviceReadyWaitMs = 1000;
constexpr auto kProbePause = os::Milliseconds(500);
constexpr auto kPassPause = os::Milliseconds(20);

std::atomic<bool> g_stopRequested{false};
std::atomic<int> g_runningReaders{0};

// Woken by a stop request: every wait of the reader polls it.
const ReaderWake& Wake() {
  static const ReaderWake* const wake = new ReaderWake();
  return *wake;
}

CAppConfig& Config() { return *CAppConfig::Instance(); }

bool Running() { return !g_stopRequested.load(); }

// A pause that a stop request ends at once.
void PauseUnlessStopped(os::Milliseconds pause) { Wake().Pause(pause, Running); }

// Opens the mouse into m_hidBluetooth (none when it is not there).
HidDevicePtr OpenMouse() {
  HidDevicePtr device =
      ShareHidDevice(hid_open_ext(kMouse.vendorId, kMouse.productId, -1, -1, -1, kMouse.usagePage, kMouse.usage));
  Config().m_hidBluetooth.store(device);
  return device;
}

// Takes the link over from any receiver and asks the mouse who it is.
void TakeOverLink(const HidDevicePtr& device, const ReplyContext& context) {
  CAppConfig& config = Config();
  StopDeviceTimer500();
  StopDeviceTimer1();
  config.SetVid(L"248A");
  config.SetPid(L"61AB");
  config.m_deviceConnected = true;
  config.m_deviceFamily = FamilyTeLinkBluetooth;
  hid_set_nonblocking(device.get(), 1);
  // Key look-ups find no keys until this device's configuration is loaded.
  CModelConfig::Instance()->ClearKeysAndLanguages();
  // The receiver reader stops using its handle when it finds it cleared;
  // woken, it finds it at once.
  config.m_hidReceiver.store(nullptr);
  WakeReceiverReader();
  config.QueryMouseInfoTeLink();
  StartDeviceTimer300(kDeviceReadyWaitMs);
  PostDeviceState(context.mainWindow, DeviceReady);
}

// The handle is dropped, not closed here; its last share closes it.
void OnMouseLost() {
  CAppConfig& config = Config();
  config.m_hidBluetooth.store(nullptr);
  config.m_deviceFamily = FamilyDisconnected;
  config.m_deviceConnected = false;
  PostDeviceState(FindMainWindow(), BluetoothLost);
}

// Reads until the mouse is lost (false) or its handle was dropped
// elsewhere or a stop was asked for (true).
bool RunReadLoop(CMainWnd* window, const HidDevicePtr& device, const ReplyContext& context) {
  ReportBuffer buffer{};
  while (Running() && Config().m_hidBluetooth.IsOpen()) {
    buffer.fill(0);
    buffer[0] = kPresetId;
    // A pass that finds no report waits in the read instead of pausing.
    const int read = Wake().Read(device.get(), buffer.data(), buffer.size(), kIdleReadBoundMs);
    if (read < 0) return false;
    if (read == 0) continue;
    if (buffer[0] == kAudioId) {
      OnTeLinkAudioReport(window, buffer, FamilyTeLinkBluetooth);
      continue;  // audio streams without a pause
    }
    if (buffer[0] == kPresetId) HandleTeLinkFrame(buffer, context);
    PauseUnlessStopped(kPassPause);
  }
  return true;
}

}  // namespace

void RequestBluetoothReaderStop() {
  g_stopRequested = true;
  Wake().Signal();
}
void ClearBluetoothReaderStop() { g_stopRequested = false; }
bool IsBluetoothReaderRunning() { return g_runningReaders.load() > 0; }

unsigned BluetoothReaderThread(void* mainWindow) {
  g_runningReaders += 1;
  struct Ended {
    ~Ended() { g_runningReaders -= 1; }
  } ended;
  auto* window = static_cast<CMainWnd*>(mainWindow);
  ReplyContext context;
  context.mainWindow = FindMainWindow();
  context.engineNames = Config().GetRecognitionEngineNames();
  context.teLinkFamily = FamilyTeLinkBluetooth;

  while (Running()) {
    const HidDevicePtr device = OpenMouse();
    if (!device) {
      PauseUnlessStopped(kProbePause);
      continue;
    }
    TakeOverLink(device, context);
    if (RunReadLoop(window, device, context)) continue;
    OnMouseLost();
    PauseUnlessStopped(kProbePause);
  }
  return 0;
}
