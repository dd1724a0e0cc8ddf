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

class ThreadReaderBody final : public IReceiverReaderBody {
 public:
  unsigned Run(void* mainWindow) override { return ReceiverReaderThread(mainWindow); }
};

IReceiverReaderBody& DefaultReaderBody() {
  static ThreadReaderBody body;
  return body;
}

os::Seam<IReceiverReaderBody> g_readerBody(DefaultReaderBody);

}  // namespace

bool StartReceiverReader(CMainWnd* mainWindow) {
  if (g_readerRunning.exchange(true)) return false;
  IReceiverReaderBody* body = &GetReceiverReaderBody();
  std::thread([body, mainWindow] {
    body->Run(mainWindow);
    g_readerRunning = false;
  }).detach();
  return true;
}

bool IsReceiverReaderRunning() { return g_readerRunning; }

void StopDeviceReaders(std::chrono::milliseconds timeout) {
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
  GetCaptureDeviceList()->SetDefaultByName(L"Talvex");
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
