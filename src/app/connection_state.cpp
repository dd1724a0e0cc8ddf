#include "app/connection_state.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/main_wnd.h"
#include "messages/window_messages.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/bluetooth_reader.h"
#include "device/reader_threads.h"
#include "device/receiver_reader.h"
#include "os/seam.h"
#include "voice/capture_devices.h"

namespace {

constexpr unsigned kTrayIconConnected = 101;
constexpr unsigned kTrayIconDisconnected = 102;

// Set from a start until the reader it started has returned.
std::atomic<bool> g_readerRunning{false};
// The start-up scan's result arrived while a reader ran: that reader may have
// found no ids, so its thread runs the reader once more when it returns.
std::atomic<bool> g_startAfterScan{false};

std::mutex g_windowMutex;  // guards g_readerWindow and g_readersStopped
CMainWnd* g_readerWindow = nullptr;  // the window readers are started with
bool g_readersStopped = false;       // the main window is going

class ThreadReaderBody final : public IReceiverReaderBody {
 public:
  unsigned Run(void* mainWindow) override { return ReceiverReaderThread(mainWindow); }
};

IReceiverReaderBody& DefaultReaderBody() {
  static ThreadReaderBody body;
  return body;
}

os::Seam<IReceiverReaderBody> g_readerBody(DefaultReaderBody);

// A scan result that came while the reader ran is taken by one more run,
// unless the window is going or a start elsewhere has taken it meanwhile.
bool RunAgainAfterScan() {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  if (g_readersStopped || !g_startAfterScan.load()) return false;
  return !g_readerRunning.exchange(true);
}

bool StartReaderThread(CMainWnd* mainWindow) {
  if (g_readerRunning.exchange(true)) return false;
  IReceiverReaderBody* body = &GetReceiverReaderBody();
  std::thread([body, mainWindow] {
    do {
      // The scan stores the ids before it asks, so a run from here sees them.
      g_startAfterScan = false;
      body->Run(mainWindow);
      g_readerRunning = false;
    } while (RunAgainAfterScan());
  }).detach();
  return true;
}

}  // namespace

bool StartReceiverReader(CMainWnd* mainWindow) {
  if (mainWindow != nullptr) {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    if (!g_readersStopped) g_readerWindow = mainWindow;
  }
  return StartReaderThread(mainWindow);
}

void StartReceiverReaderAfterScan() {
  CAppConfig* config = CAppConfig::Instance();
  if (!config->m_deviceConnected || config->m_hidReceiver.IsOpen()) return;
  // Under the lock, so the window cannot go between the test and the start.
  std::lock_guard<std::mutex> lock(g_windowMutex);
  if (g_readerWindow == nullptr || g_readersStopped) return;  // the window's own start finds the ids
  g_startAfterScan = true;
  StartReaderThread(g_readerWindow);
}

bool IsReceiverReaderRunning() { return g_readerRunning; }

void StopDeviceReaders(std::chrono::milliseconds timeout) {
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    g_readersStopped = true;
    g_readerWindow = nullptr;
  }
  RequestReceiverReaderStop();
  RequestBluetoothReaderStop();
  // Real time: a stopping reader ends within one pass of its own loop.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while ((IsReceiverReaderRunning() || IsBluetoothReaderRunning()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void RestartReceiverReader(CMainWnd* mainWindow) {
  CAppConfig* config = CAppConfig::Instance();
  if (!config->m_hidReceiver.IsOpen() && config->m_deviceConnected) StartReceiverReader(mainWindow);
  // The device's own microphone: the first listed capture device whose name
  // holds the product name, made default by that exact name.
  for (const CaptureDevice& device : GetCaptureDeviceList()->Devices()) {
    if (device.friendlyName.find(L"Talvex") == std::wstring::npos) continue;
    GetCaptureDeviceList()->SetDefaultByName(device.friendlyName);
    break;
  }
  if (mainWindow == nullptr) return;
  if (const std::shared_ptr<ISpeechRecognizerEngine> engine = mainWindow->GetRecognizer()) {
    engine->Cancel();
    engine->UnInit();
    engine->Init(mainWindow, false);
  }
}

void UpdateConnectionStateUi(CMainWnd* mainWindow) {
  CAppConfig* config = CAppConfig::Instance();
  if (const os::WindowHandle settings = FindSettingsWindow()) {
    os::PostMessageW(settings, UM_SET_CONNECTION_STATE, 0, 0);
  }
  if (mainWindow == nullptr) return;
  CTrayIcon& tray = mainWindow->GetTrayIcon();
  if (config->m_deviceConnected) {
    const std::wstring channel = AnsiToWide(config->GetChannel());
    tray.SetTooltipText(channel.c_str());
    tray.SetIcon(kTrayIconConnected);
  } else {
    tray.SetTooltipText(L"device disconnect");
    tray.SetIcon(kTrayIconDisconnected);
  }
  tray.SetShowIcon();
}

IReceiverReaderBody& GetReceiverReaderBody() { return g_readerBody.Get(); }
IReceiverReaderBody* InstallReceiverReaderBody(IReceiverReaderBody* body) { return g_readerBody.Install(body); }
