#include "app/program_seams.h"

#include <memory>

#include "app/main_wnd.h"
#include "app/tray_menu.h"
#include "app/update.h"
#include "app/window_manager.h"
#include "browser/context_menu_runner.h"
#include "chat/context_menu.h"
#include "cloud/event_log.h"
#include "cloud/key_action_executor.h"
#include "cloud/model_load_neighbours.h"
#include "cloud/timed_get.h"
#include "commands/add_command_wnd.h"
#include "commands/installed_apps.h"
#include "commands/installed_neighbours.h"
#include "commands/key_actions.h"
#include "config/session_services.h"
#include "device/device_audio.h"
#include "device/device_timers.h"
#include "device/presence_scan.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "translate/scr_capture_wnd.h"
#include "translate/search_wnd.h"
#include "ui/settings_hot_keys.h"
#include "ui/settings_shell.h"
#include "voice/speech_engine.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"
#include "voice/xf_engine.h"

namespace {

// The settings store's session check and usage report: the speech-service
// client, the tips and the usage-event log.
class ProgramSessionServices final : public ISessionServices {
 public:
  bool IsSpeechConnected() override { return WsAsrIsConnected(); }
  void DisconnectSpeech() override { WsAsrDisconnect(); }
  void SetSpeechFrameStatus(int status) override { WsAsrSetFrameStatus(status); }
  void ConnectSpeechAsync() override { WsAsrConnectAsync(); }
  void StartTipHideTimers(int ms) override {
    GetVoiceTipWnd(nullptr)->StartHideTimer(ms);
    GetSmartTipWnd(nullptr)->StartHideTimer(ms);
  }
  void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) override {
    ::PostEventLog(eventTypeId, eventText, secondText);
  }
};

// Device audio into the main window's current engine or the speech service.
class ProgramDeviceAudioSink final : public IDeviceAudioSink {
 public:
  void WriteToEngine(CMainWnd* mainWindow, const std::uint8_t* pcm, int bytes, bool end) override {
    const std::shared_ptr<ISpeechRecognizerEngine> engine =
        mainWindow != nullptr ? mainWindow->GetRecognizer() : nullptr;
    if (!engine) return;
    engine->WriteAudio(pcm, bytes, false);
    if (end) engine->Stop();
  }
  void SendFrame(const char* data, int length, bool rate8k) override { WsAsrSendFrame(data, length, rate8k); }
  void SetFrameStatus(int status) override { WsAsrSetFrameStatus(status); }
};

// The window manager's operations that the voice tips, the key actions,
// the dictation engine, the device-ready path and the voice commands reach.
class ProgramWindows final : public ICaretPen, public IFeatureWindows, public IChatPageReloader,
                             public IGeneralMessage, public IInstalledAppTable, public IScrCaptureNeighbours,
                             public ISearchWndNeighbours, public ICommandDialogText,
                             public ISettingsHotKeys, public ISettingsShell {
 public:
  void SetDialogText(const std::wstring& text) override {
    CWindowManager::GetInstance()->SetDialogText(CDuiString(text.c_str()));
  }
  std::vector<InstalledApp> GetInstalledAppList() override {
    return CWindowManager::GetInstance()->GetInstalledAppList();
  }
  void RegisterHotKey(const CDuiString& name) override { CWindowManager::GetInstance()->RegisterHotKey(name); }
  void UnregisterHotKey(const CDuiString& name) override { CWindowManager::GetInstance()->UnregisterHotKey(name); }
  void HideSearchIcon() override { CWindowManager::GetInstance()->HideSearchIcon(); }
  void HideScrTransWnd() override { CWindowManager::GetInstance()->HideScrTransWnd(); }
  void SetScrTransMode(int mode) override { CWindowManager::GetInstance()->SetScrTransMode(mode); }
  void ShowScrTransResult(os::WindowHandle window, int x, int y, const CDuiString& text) override {
    CWindowManager::GetInstance()->ShowScrTransResult(window, x, y, text);
  }
  void ReloadChatPage() override { CWindowManager::GetInstance()->ReloadChatPage(); }
  void ShowGeneralMessage(const std::wstring& text, int elapseMs) override {
    CWindowManager::GetInstance()->ShowGeneralMessage(text, elapseMs);
  }
  void ShowPenAtCaret() override { CWindowManager::GetInstance()->ShowPenAtCaret(); }
  void StopPenAnimation() override { CWindowManager::GetInstance()->StopPenAnimation(); }
  void SearchSelection() override { CWindowManager::GetInstance()->SearchSelection(); }
  void SendChatText(const std::wstring& text, bool maximize) override {
    CWindowManager::GetInstance()->SendChatText(text, maximize);
  }
  void NavigateChatTab(bool force) override { CWindowManager::GetInstance()->NavigateChatTab(force); }
  void ResetPresentationModes() override { CWindowManager::GetInstance()->ResetPresentationModes(); }
  void RestartPenCountdown() override { CWindowManager::GetInstance()->RestartPenCountdown(); }
  void StopPenCountdown() override { CWindowManager::GetInstance()->StopPenCountdown(); }
  void SetSearchPlayState(const std::string& language) override {
    CWindowManager::GetInstance()->SetSearchPlayState(language);
  }
  CDuiString GetDialogText() override { return CWindowManager::GetInstance()->GetDialogText(); }
  void StartUpdateCheck(bool manual) override { ::StartUpdateCheck(manual); }
  void RestartProgram() override {
    os::PostMessageW(CWindowManager::GetInstance()->GetMainWindow(), UM_RESTART_APP, 0, 0);
  }
};

}  // namespace

void InstallProgramSeams() {
  static ProgramSessionServices sessionServices;
  static ProgramDeviceAudioSink deviceAudioSink;
  // Never destroyed: a detached voice-command or worker thread may still
  // reach the windows while the process exits.
  static ProgramWindows& windows = *new ProgramWindows();
  // Never destroyed: the tray backend's thread may still ask it at exit.
  static CTrayMenuExport& trayMenu = *new CTrayMenuExport();
  // Never destroyed: the engine's UI thread may still open a menu at exit.
  static CChatContextMenuRunner& contextMenus = *new CChatContextMenuRunner();
  InstallSessionServices(&sessionServices);
  InstallDeviceAudioSink(&deviceAudioSink);
  InstallPresenceScanNeighbours(&ThePresenceScanNeighbours());
  InstallModelLoadNeighbours(&TheModelLoadNeighbours());
  InstallKeyActionExecutor(&TheKeyActionExecutor());
  InstallCaretPen(&windows);
  InstallFeatureWindows(&windows);
  InstallChatPageReloader(&windows);
  InstallGeneralMessage(&windows);
  InstallInstalledAppTable(&windows);
  InstallScrCaptureNeighbours(&windows);
  InstallSearchWndNeighbours(&windows);
  InstallTimedHttpGet(&TheTimedHttpGet());
  InstallCommandDialogText(&windows);
  InstallSettingsHotKeys(&windows);
  InstallSettingsShell(&windows);
  InstallTrayMenuModel(&trayMenu);
  cef_chromium::InstallContextMenuRunner(&contextMenus);
}
