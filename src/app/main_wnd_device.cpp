// The main window's device cases: the device-state codes the readers post,
// the double-press timer of the trigger keys, and the device-change notice
// with the udev monitor behind it.
#include <chrono>
#include <cstdint>

#include "app/connection_state.h"
#include "app/main_wnd.h"
#include "app/main_wnd_parts.h"
#include "app/window_manager.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/reader_threads.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/device_monitor.h"
#include "os/window_system.h"
#include "voice/speech_service.h"
#include "voice/tip_windows.h"

namespace {

using namespace mainwnd;

constexpr int kSmartTipHideMs = 500;
constexpr int kBluetoothLostTipHideMs = 100;
constexpr int kReaderHandBackPauseMs = 100;
constexpr int kDeviceChangePauseMs = 2000;
constexpr int kLowBatteryLevel = 25;
constexpr int kLowBatteryMessageMs = 1500;
constexpr int kRepeatDeletePeriodMs = 100;

// The key whose action a trigger source runs; null for the keyboard.
const wchar_t* TriggerKeyName(int source) {
  switch (source) {
    case 0: return L"center_key";
    case 1: return L"left_key";
    case 2: return L"right_key";
    default: return nullptr;
  }
}

int PositiveModulo(int value, int divisor) {
  const int rest = value % divisor;
  return rest < 0 ? rest + divisor : rest;
}

void StartSmartTipHide(HWND parent, int ms) {
  if (ISmartTip* tip = GetSmartTipWnd(parent)) tip->StartHideTimer(ms);
}

void PostBatteryState() {
  if (const HWND settings = FindSettingsWindow()) os::PostMessageW(settings, UM_SET_BATTERY_STATE, 0, 0);
}

// New main windows watch udev unless tests turned it off.
std::atomic<bool> g_deviceMonitorEnabled{true};

}  // namespace

// ---- device events -----------------------------------------------------------------

void CMainWnd::OnDeviceState(std::int32_t code) {
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  switch (code) {
    case SessionClosed:
      config->m_voiceIdle = 1;
      StartSmartTipHide(m_hWnd, kSmartTipHideMs);
      break;
    case DeviceReady:
      config->SendDeviceToggleFG();
      config->m_deviceConnected = true;
      WsAsrSetCallback(this);
      StartDetached(FetchCommonCommandsThread, this);
      UpdateConnectionStateUi(this);
      break;
    case PresentationKey: {
      const int count = ++config->m_penKeyCount;
      windows->RecreateDrawingOverlay();
      const int tools = static_cast<int>(config->m_penToolList.Get().size());
      if (tools == 0) {
        config->m_presentationMode = 6;
        break;
      }
      SwitchPresentationMode(PositiveModulo(count - 1, tools));
      break;
    }
    case PenKeyDown:
      OnPenKey(true);
      break;
    case PenKeyUp:
      OnPenKey(false);
      break;
    case VoiceKeyStyleToggle: {
      const int count = ++config->m_voiceKeyStyleCount;
      windows->HideTransWnd();
      const bool odd = (count % 2) != 0;
      config->m_voiceKeyStyle = odd ? 0 : 1;
      PopupFunctionTip(odd ? 5 : 6);
      break;
    }
    case RebuildDrawingOverlay:
      windows->HideDrawingOverlay();
      windows->RecreateDrawingOverlay();
      windows->ShowDrawingOverlay();
      break;
    case ModeKey: {
      const int count = ++config->m_modeCycleIndex;
      const int modes = config->ResetModeCycle();
      if (modes <= 0) break;
      const int position = PositiveModulo(count - 1, modes);
      config->m_cycleMode = position;
      constexpr int kModeTips[] = {5, 6, 8, 7};
      if (position < 4) PopupFunctionTip(kModeTips[position]);
      break;
    }
    case DeviceDisconnected:
      config->SetMouseType("-1");
      config->SetSn(L"");
      config->SetVid(L"");
      config->SetPid(L"");
      config->SetFirmwareVersion(L"");
      config->m_deviceConnected = false;
      UpdateConnectionStateUi(this);
      PostBatteryState();
      break;
    case DeviceInfoUpdated:
      config->m_deviceConnected = true;
      UpdateConnectionStateUi(this);
      PostBatteryState();
      if (config->GetBatteryLevel() < kLowBatteryLevel) {
        windows->ShowGeneralMessage(TipText(kTipNoElectricity), kLowBatteryMessageMs);
      }
      break;
    case MouseNotLinked:
      config->SetVid(L"");
      config->SetPid(L"");
      config->m_deviceConnected = false;
      UpdateConnectionStateUi(this);
      PostBatteryState();
      break;
    case BluetoothLost:
      // The Bluetooth link is gone: the receiver reader takes the device
      // link back.
      config->m_hidReceiver.store(nullptr);
      StartSmartTipHide(m_hWnd, kBluetoothLostTipHideMs);
      config->SetMouseType("-1");
      config->SetSn(L"");
      config->SetVid(L"");
      config->SetPid(L"");
      config->m_deviceConnected = false;
      UpdateConnectionStateUi(this);
      PostParamBlock(os::FindWindowW(kMainWindowClass, nullptr), UM_DEVICE_STATE, RebuildDrawingOverlay);
      os::Sleep(std::chrono::milliseconds(kReaderHandBackPauseMs));
      StartReceiverReader(this);
      break;
    default:
      break;
  }
}

void CMainWnd::OnDoublePressTimer() {
  os::KillTimer(m_hWnd, kDoublePressTimer);
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  const bool held = windows->m_triggerPending;
  if (!held) windows->m_shortPressSeen = 1;
  if (config->m_voiceIdle == 0) {
    // Either press ends the running voice session.
    config->SetMicrophone(false);
    os::PostMessageW(m_hWnd, UM_VOICE_KEY_UP, 0, 0);
    return;
  }
  const wchar_t* key = TriggerKeyName(windows->m_triggerSource);
  if (key == nullptr) return;  // the keyboard trigger runs nothing
  CModelConfig* model = CModelConfig::Instance();
  // A long press of a side button runs its short-press action; the centre
  // button has long-press actions of its own.
  if (held && windows->m_triggerSource == 0) {
    if (model->GetKeyAction(key, L"lk") == L"DEL_OPT") {
      model->StartRepeatDelete(kRepeatDeletePeriodMs);
    } else {
      model->ExecuteKeyAction(key, L"lk");
    }
    return;
  }
  model->ExecuteKeyAction(key, L"sk");
}

// ---- device changes ------------------------------------------------------------------

void CMainWnd::OnDeviceChange() {
  CAppConfig* config = CAppConfig::Instance();
  config->m_deviceConnected = config->DetectUsbDevice();
  if (config->m_hidReceiver.IsOpen()) return;
  const std::wstring pid = config->m_detectedPid.Get();
  if (config->m_detectedVid.Get() == L"10D6" && (pid == L"B00B" || pid == L"B010")) {
    UpdateConnectionStateUi(this);
  }
  if (config->m_deviceConnected) StartReceiverReader(this);
  os::Sleep(std::chrono::milliseconds(kDeviceChangePauseMs));
}

void CMainWnd::SetDeviceMonitorEnabled(bool enabled) { g_deviceMonitorEnabled = enabled; }

void CMainWnd::StartDeviceMonitor() {
  if (!g_deviceMonitorEnabled) return;
  const HWND window = m_hWnd;
  // A notice after the window has gone fails to post and is dropped.
  m_deviceMonitor.Start(os::OpenUdevDeviceEvents(),
                        [window] { os::PostMessageW(window, os::WM_DEVICECHANGE, 0, 0); });
}
