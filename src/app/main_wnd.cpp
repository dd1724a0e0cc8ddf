// The main window: start-up, the message hub, timers, the tray, word capture
// and the settings window. Its device cases, presentation tools, voice flow
// and text output are in the main_wnd_*.cpp files beside this one.
#include "app/main_wnd.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <thread>

#include "app/connection_state.h"
#include "app/main_wnd_parts.h"
#include "app/ota_steps.h"
#include "app/tray_menu.h"
#include "app/update.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "commands/command_manager.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "cloud/model_config.h"
#include "device/reader_threads.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/dialogs.h"
#include "translate/scr_capture_wnd.h"
#include "translate/word_capture.h"
#include "ui/function_tip.h"
#include "ui/set_wnd.h"
#include "uilib/list_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"
#include "voice/ws_engine.h"
#include "voice/xf_engine.h"

namespace {

using namespace mainwnd;

constexpr UINT kTrayIconConnected = 101;
constexpr UINT kTrayIconDisconnected = 102;
constexpr int kProcessingTip = 3;
constexpr int kWordCaptureDelay = 300;
constexpr std::chrono::milliseconds kReaderStopTimeout{3000};

// Popup, clipping siblings and children, caption, system menu, sizing frame.
constexpr DWORD kSettingsWindowStyle = 0x86CC0000;
constexpr DWORD kSettingsWindowExStyle = 0x00000100;  // window edge
constexpr DWORD kTrayMenuStyle = os::WS_POPUP | os::WS_VISIBLE;
constexpr DWORD kTrayMenuExStyle = os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST;
// The tray menu's size at 96 DPI, for placing it above the cursor.
constexpr int kTrayMenuWidth = 210;
constexpr int kTrayMenuHeight = 294;
constexpr int kTrayMenuEdgeGap = 20;

constexpr int kScrTransOcrMode = 5;
constexpr std::uint32_t kInstalledAppTextColor = 0xFF333333;
constexpr const char* kMouseFirmwareFile = "Talvex_Mouse_FM.dat";
constexpr const char* kReceiverFirmwareFile = "Talvex_Dongle_FM.dat";

// The main window while it exists: set by InitWindow, cleared by OnDestroy
// (both on the UI thread); read by the capture library's callback.
std::atomic<CMainWnd*> g_mainWnd{nullptr};

struct UiLanguage {
  const wchar_t* displayLanguage;
  const wchar_t* name;
  const wchar_t* file;
};

constexpr UiLanguage kUiLanguages[] = {
    {L"JA_JP", L"jp", L"lan_jp.xml"},       {L"EN_US", L"en", L"lan_en.xml"},
    {L"ZH_TW", L"cht", L"lan_cht.xml"},     {L"ZH_CN", L"cn_zh", L"lan_cn.xml"},
    {L"VI_VN", L"vi_vn", L"lan_vi.xml"},    {L"RU_RU", L"ru_ru", L"lan_ru.xml"},
    {L"KO_KR", L"ko_kr", L"lan_ko.xml"},    {L"ID_ID", L"id_id", L"lan_id.xml"},
    {L"TR_TR", L"tr_tr", L"lan_tr.xml"},
};

// The object behind a window of the settings class; null when the window is
// not a settings window of this program.
CSetWnd* SettingsWindowObject(HWND window) {
  auto* object = static_cast<CWindowWnd*>(os::GetWindowUserData(window));
  return dynamic_cast<CSetWnd*>(object);
}

// A new settings window, hidden or shown. The window object deletes itself
// when its window goes, a failed creation included.
CSetWnd* CreateSettingsWindow(HWND parent, bool show) {
  if (parent != nullptr && !os::IsWindow(parent)) parent = nullptr;
  auto* settings = new CSetWnd();
  if (settings->Create(parent, L"NorbrookMouse", kSettingsWindowStyle, kSettingsWindowExStyle) == nullptr) {
    return nullptr;  // its window's last message has deleted it
  }
  settings->CenterWindow();
  settings->ShowWindow(show, true);
  return settings;
}

void RefreshSettingsPages(CSetWnd& settings) {
  settings.ShowVersionInfo();
  settings.InitSwitches();
  settings.ShowLightingPage();
  settings.LoadCustomCommands();
  settings.LoadReciteWords();
  settings.LoadSoftwareList();
  settings.FillReportRateCombo();
  settings.ShowLogo();
}

// The settings tab a tray click opens.
CDuiString TrayClickTab() {
  return CAppConfig::Instance()->GetMouseType() == "202" ? L"tab_pen" : L"tab_jichu";
}

}  // namespace

namespace mainwnd {

std::wstring TipText(int code) {
  const std::map<int, std::wstring> texts = CAppConfig::Instance()->GetTipTextTable();
  const auto found = texts.find(code);
  return found != texts.end() ? found->second : std::wstring();
}

void PopupFunctionTip(int kind) {
  if (IFunctionTip* tip = ShowFunctionTip(nullptr)) tip->Popup(kind, "");
}

void StartDetached(unsigned (*body)(void*), void* parameter) { std::thread(body, parameter).detach(); }

}  // namespace mainwnd

// ---- construction and destruction --------------------------------------------

CMainWnd::CMainWnd() {
  CAppConfig* config = CAppConfig::Instance();
  if (config->GetRecognitionEngine() == kLocalMicEngineName) {
    m_engine = std::make_shared<CWSEngine>();
  } else {
    m_engine = std::make_shared<XFEngine>();
  }
  m_translateEngine = std::make_unique<TranslateEngine>();
}

CMainWnd::~CMainWnd() {
  CMenuWnd::DestroyMenu();
  delete m_contextMenu;
  m_contextMenu = nullptr;
  std::shared_ptr<ISpeechRecognizerEngine> engine;
  {
    os::MutexLock lock(m_engineMutex);
    engine.swap(m_engine);
  }
  engine.reset();  // outside the lock: a reader thread may still hold it
  m_translateEngine.reset();
  m_resultQueue.clear();
  // The resource manager must not ask a window that is gone for texts.
  CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
}

std::shared_ptr<ISpeechRecognizerEngine> CMainWnd::GetRecognizer() {
  os::MutexLock lock(m_engineMutex);
  return m_engine;
}

// ---- start-up ------------------------------------------------------------------

void CMainWnd::InitWindow() {
  CAppConfig* config = CAppConfig::Instance();
  ResetLiveState();
  g_mainWnd = this;
  os::SetWindowTextW(m_hWnd, L"TalvexMain");
  config->m_voiceIdle = 1;
  CResourceManager::GetInstance()->SetTextQueryInterface(this);
  LoadUiLanguage();
  CreateTrayIcon();
  CWindowManager* windows = CWindowManager::GetInstance();
  windows->CreateAllWindows(m_hWnd);
  windows->SetMainWindow(m_hWnd);
  m_translateEngine->SetCallback(this);
  GetSettingsWindow(nullptr);
  StartReceiverReader(this);
  StartDetached(BluetoothReaderThread, this);
  StartDeviceMonitor();
  CPaintManagerUI::SetAllDPI(config->GetScreenDpi());
  if (config->GetGetwordSwitch() == "on") StartWordCapture();
  RegisterStartupHotKeys();
  windows->InstallDialogHook();
}

void CMainWnd::ResetLiveState() {
  CAppConfig* config = CAppConfig::Instance();
  config->m_sessionEnded = true;
  config->m_captureActive = false;
  config->m_penKeyCount = 2;
  config->m_reportRateSupported = false;
  // The first presentation tool that is switched on decides.
  int mode = 6;
  if (config->GetShuma()) {
    mode = 2;
  } else if (config->GetTuchu()) {
    mode = 1;
  } else if (config->GetFangdajing()) {
    mode = 3;
  } else if (config->GetHuabi()) {
    mode = 4;
  }
  config->m_presentationMode = mode;
  config->m_voiceKeyStyleCount = 1;
  config->m_voiceKeyStyle = 0;
  config->m_modeCycleIndex = 1;
}

void CMainWnd::LoadUiLanguage() {
  const std::wstring display = CAppConfig::Instance()->GetDisplayLanguage();
  for (const UiLanguage& language : kUiLanguages) {
    if (display != language.displayLanguage) continue;
    CResourceManager* resources = CResourceManager::GetInstance();
    resources->SetLanguage(language.name);
    resources->LoadLanguage(language.file);
    return;
  }
  // Any other value keeps the library's default texts.
}

void CMainWnd::CreateTrayIcon() {
  CAppConfig* config = CAppConfig::Instance();
  if (config->m_deviceConnected) {
    const std::wstring channel = AnsiToWide(config->GetChannel());
    m_trayIcon.CreateTrayIcon(m_hWnd, kTrayIconConnected, channel.c_str(), UM_TRAY_ICON);
  } else {
    m_trayIcon.CreateTrayIcon(m_hWnd, kTrayIconDisconnected, L"device disconnect", UM_TRAY_ICON);
  }
  m_trayIcon.SetShowIcon();
}

void CMainWnd::RegisterStartupHotKeys() {
  CWindowManager* windows = CWindowManager::GetInstance();
  if (CAppConfig::Instance()->GetScreenSwitch() == "on") windows->RegisterHotKey(L"scrtrans");
  windows->RegisterHotKey(L"input");
  windows->RegisterHotKey(L"trans");
  windows->RegisterHotKey(L"search");
}

// ---- notifications ---------------------------------------------------------------

void CMainWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender != nullptr) {
    if (msg.pSender->GetName().CompareNoCase(L"closebtn") == 0) {
      os::DestroyWindow(m_hWnd);  // ends the program through OnDestroy
      return;
    }
    OnMenuButton(msg.pSender);
  }
  WindowImplBase::Notify(msg);
}

void CMainWnd::OnMenuButton(CControlUI* control) {
  if (control == nullptr) return;
  const CDuiString name = control->GetName();
  CWindowManager* windows = CWindowManager::GetInstance();
  if (name.CompareNoCase(L"menubtn") == 0) {
    OpenContextMenu();
  } else if (name == L"btn_show_trans") {
    const os::Point cursor = os::GetCursorPos();
    const int x = static_cast<int>(cursor.x);
    const int y = static_cast<int>(cursor.y);
    windows->ShowTransSource(m_hWnd, x, y, L"测试测试-Trans");
    windows->ShowScrTransResult(m_hWnd, x, y, L"测试测试-ScrTrans");
    windows->ShowSearchWnd(m_hWnd, x, y, L"测试测试-Search");
  } else if (name == L"btn_scan_soft") {
    windows->InstallDialogHook();
  }
}

void CMainWnd::OpenContextMenu() {
  CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&m_menuCheckInfo);
  delete m_contextMenu;
  m_contextMenu = new CMenuWnd();
  const os::Point cursor = os::GetCursorPos();
  m_contextMenu->Init(nullptr, L"menu.xml", CDuiPoint(cursor.x, cursor.y), &m_pm, nullptr,
                      eMenuAlignment_Left | eMenuAlignment_Top);
}

// ---- the message hub --------------------------------------------------------------

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  switch (uMsg) {
    // Messages that mark themselves handled.
    case UM_VOICE_KEY_DOWN:
      OnVoiceKeyDown(wParam, lParam);  // frees the block
      bHandled = true;
      break;
    case UM_SHOW_TIP_TEXT: {
      ParamBlockPtr block = TakeParamBlock(wParam);
      const std::int32_t code = block != nullptr ? block->code : -1;
      block.reset();
      if (code == kShowNetworkErrorTip) windows->ShowTipMessage(TipText(kTipNetworkError));
      bHandled = true;
      break;
    }
    case UM_VOICE_KEY_UP:
      OnVoiceKeyUp();
      bHandled = true;
      break;
    case UM_TRAY_MENU_COMMAND: {
      const TrayMenuCommandPtr command = TakeTrayMenuCommand(wParam);  // freed on leaving
      bHandled = true;
      if (command != nullptr) OnTrayMenuCommand(*command);
      break;
    }

    // Messages carrying a block that is freed here whatever the case does.
    case UM_DEVICE_STATE: {
      ParamBlockPtr block = TakeParamBlock(wParam);
      if (block == nullptr) break;
      const std::int32_t code = block->code;
      block.reset();
      OnDeviceState(code);
      break;
    }
    case UM_RECOGNITION_LANGUAGE_CHANGED:
      OnRecognitionLanguageChanged(wParam);  // frees the block
      break;
    case UM_ENGINE_RESULT:
      OnEngineResult(wParam);  // queues or frees the block
      break;
    case UM_WORD_CAPTURE_SWITCH: {
      ParamBlockPtr block = TakeParamBlock(wParam);
      if (block == nullptr) break;
      const std::int32_t code = block->code;
      block.reset();
      if (code == kSwitchOn) StartWordCapture();
      if (code == kSwitchOff) DisableWordCapture();
      PostParamBlock(FindSettingsWindow(), UM_WORD_CAPTURE_SWITCH, code);
      break;
    }
    case UM_SCREEN_TRANS_SWITCH:
      ForwardParamBlock(wParam, FindSettingsWindow(), UM_SCREEN_TRANS_SWITCH);
      break;

    // Tray clicks (a second program instance sends the left click).
    case UM_TRAY_ICON:
      OnTrayIcon(lParam);
      break;
    case UM_RESTART_APP:
      os::DestroyWindow(m_hWnd);
      windows->SetRelaunch();
      break;

    case UM_SHOW_SCREEN_CAPTURE:
      ShowScreenCapture();
      break;
    case UM_OCR_RESULT:  // the text stays the sender's
      OnOcrResult(reinterpret_cast<const wchar_t*>(wParam));
      break;
    case UM_KEY_CONFIG_RELOAD:
      CModelConfig::Instance()->CopyRecognitionLanguagesToLanguages();
      break;

    // The firmware upgrade, driven by the device's acknowledgements.
    case UM_MOUSE_OTA_START_ACK:
      m_otaBlockIndex = 0;
      if (LoadOtaImage(kMouseFirmwareFile)) SendMouseOtaBlock();
      break;
    case UM_MOUSE_OTA_DATA_ACK:
      m_otaBlockIndex += 1;
      SendMouseOtaBlock();
      break;
    case UM_MOUSE_OTA_DATA_DONE:
      SendMouseOtaEnd();
      break;
    case UM_MOUSE_OTA_CANCEL:
      SendMouseOtaCancel();
      break;
    case UM_RECEIVER_OTA_START_ACK:
      m_otaBlockIndex = 1;
      if (LoadOtaImage(kReceiverFirmwareFile)) SendReceiverOtaBlock();
      break;
    case UM_RECEIVER_OTA_DATA_ACK:
      m_otaBlockIndex += 1;
      SendReceiverOtaBlock();
      break;

    case UM_INSTALL_INPUT_HOOKS:
      InstallInputHooks();
      break;
    case UM_INSTALLED_APPS_READY:
      FillInstalledApps();
      break;
    case UM_RESTART_RECEIVER_READER:
      RestartReceiverReader(this);
      break;

    case os::WM_TIMER:
      OnTimer(static_cast<std::uintptr_t>(wParam));
      break;
    case os::WM_HOTKEY: {
      const std::uint16_t scrTrans = windows->m_hotKeyScrTrans;
      if (scrTrans != 0 && (wParam & 0xFFFFu) == scrTrans && config->m_deviceConnected) ShowScreenCapture();
      OnVoiceHotKey(wParam);
      break;
    }
    case os::WM_DEVICECHANGE:
      OnDeviceChange();
      break;
    case os::WM_DPICHANGED:
      CPaintManagerUI::SetAllDPI(config->GetScreenDpi());
      break;

    // Messages without a block, acted on by the voice flow.
    case UM_RECORDING_ENDED:
      OnRecordingEnded(false);
      break;
    case UM_RECEIVER_RECORDING_ENDED:
      OnRecordingEnded(true);
      break;
    case UM_ENGINE_STOPPED:
      OnEngineStopped();
      break;
    case UM_USE_XF_ENGINE:
      UseXfEngine();
      break;
    case UM_USE_WS_ENGINE:
      UseWsEngine();
      break;
    case UM_USER_WORDS_UPDATED:
      OnUserWordsUpdated();
      break;
    default:
      break;
  }
  return 0;
}

// The device-state codes, the double-press timer and the device-change notice
// are in main_wnd_device.cpp; the presentation tools in main_wnd_presentation.cpp.

// ---- timers ------------------------------------------------------------------------

void CMainWnd::OnTimer(std::uintptr_t id) {
  CWindowManager* windows = CWindowManager::GetInstance();
  switch (id) {
    case kDoublePressTimer:
      OnDoublePressTimer();
      break;
    case kPenCountdownTimer:
      OnPenCountdownEnd();
      break;
    case kLaserTimer: {
      const os::Point cursor = os::GetCursorPos();
      windows->MoveLaserPointer(static_cast<int>(cursor.x), static_cast<int>(cursor.y));
      break;
    }
    case kMagnifierTimer: {
      const os::Point cursor = os::GetCursorPos();
      windows->MoveMagnifier(static_cast<int>(cursor.x), static_cast<int>(cursor.y));
      break;
    }
    case kSpotlightTimer: {
      const os::Point cursor = os::GetCursorPos();
      windows->MoveSpotlight(static_cast<int>(cursor.x), static_cast<int>(cursor.y));
      break;
    }
    case kResultPacingTimerId:
      OnResultPacingTimer();
      break;
    default:
      break;
  }
}

// ---- tray, capture and lists -----------------------------------------------------------

void CMainWnd::OnTrayMenuCommand(const TrayMenuCommand& command) {
  if (command.kind != 0) return;
  const CDuiString item(command.ItemName().c_str());
  CAppConfig* config = CAppConfig::Instance();
  if (item.CompareNoCase(L"menu_set") == 0) {
    ShowSettingsWindow(nullptr, TrayClickTab());
  } else if (item.CompareNoCase(L"menu_about") == 0) {
    os::MessageBoxW(m_hWnd, L"正在开发中。。。", L"关于", os::MB_OK);
  } else if (item.CompareNoCase(L"menu_reset") == 0) {
    os::PostMessageW(CWindowManager::GetInstance()->GetMainWindow(), UM_RESTART_APP, 0, 0);
  } else if (item.CompareNoCase(L"menu_upgrade") == 0) {
    CheckForUpdate(true);
  } else if (item.CompareNoCase(L"menu_help") == 0) {
    os::MessageBoxW(m_hWnd, L"正在开发中。。。", L"帮助", os::MB_OK);
  } else if (item.CompareNoCase(L"menu_exit") == 0) {
    config->SetMicrophone(false);
    UnloadWordCapture();
    m_wordCaptureLoaded = false;
    // The ordinary end: OnDestroy quits the loop and the program's shut-down
    // stops what still runs, rather than ending the process under live threads.
    os::DestroyWindow(m_hWnd);
  }
}

void CMainWnd::ShowScreenCapture() {
  CAppConfig* config = CAppConfig::Instance();
  CScrCaptureWnd* capture = GetScrCaptureWnd();
  if (config->m_captureActive || capture == nullptr) return;
  config->m_captureActive = true;
  // An overlay whose window could not be made has deleted itself: only the
  // handle is used afterwards.
  const HWND overlay =
      capture->Create(nullptr, L"", os::WS_POPUP | os::WS_VISIBLE, os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW,
                      os::CW_USEDEFAULT, os::CW_USEDEFAULT, os::CW_USEDEFAULT, os::CW_USEDEFAULT);
  if (overlay != nullptr) {
    os::SetWindowPos(overlay, os::HWND_NOTOPMOST, 0, 0, 0, 0, os::SWP_NOSIZE | os::SWP_NOMOVE);
  }
}

void CMainWnd::OnOcrResult(const wchar_t* text) {
  const std::wstring copied = text != nullptr ? std::wstring(text) : std::wstring();
  CWindowManager* windows = CWindowManager::GetInstance();
  windows->SetScrTransMode(kScrTransOcrMode);
  windows->ShowScrTransResult(m_hWnd, 0, 0, copied.c_str());
}

void CMainWnd::FillInstalledApps() {
  auto* list = dynamic_cast<CListUI*>(m_pm.FindControl(L"soft_list"));
  if (list == nullptr) return;
  list->RemoveAll();
  for (const InstalledApp& app : CWindowManager::GetInstance()->GetInstalledAppList()) {
    auto* row = new CListTextElementUI();
    if (!list->Add(row)) {
      delete row;
      continue;
    }
    row->SetText(0, os::FromUtf16(std::u16string_view(app.name)).c_str());
    row->SetText(1, os::FromUtf16(std::u16string_view(app.path)).c_str());
    row->SetTextColor(kInstalledAppTextColor);
  }
}

void CMainWnd::OnTrayIcon(LPARAM mouseMessage) {
  if (mouseMessage == os::WM_LBUTTONUP) {
    ShowSettingsWindow(nullptr, TrayClickTab());
    return;
  }
  if (mouseMessage != os::WM_RBUTTONUP) return;
  // Above the cursor, kept 20 pixels inside the right edge of the screen.
  const os::Point cursor = os::GetCursorPos();
  const int width = m_pm.GetDPIObj()->Scale(kTrayMenuWidth);
  const int height = m_pm.GetDPIObj()->Scale(kTrayMenuHeight);
  int x = static_cast<int>(cursor.x);
  const int screenWidth = os::GetScreenWidth();
  if (x + width > screenWidth) x = screenWidth - width;
  ShowTrayMenu(m_hWnd, x - kTrayMenuEdgeGap, static_cast<int>(cursor.y) - height);
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  g_mainWnd = nullptr;
  m_deviceMonitor.Stop();
  // The speech service and the readers hold this window, which is freed
  // once its loop ends: they let go of it first.
  WsAsrSetCallback(nullptr);
  StopDeviceReaders(kReaderStopTimeout);
  m_trayIcon.DeleteTrayIcon();
  CWindowManager::GetInstance()->CloseAllWindows();
  os::PostQuitMessage(0);
  return 0;
}

// ---- small operations -------------------------------------------------------------

bool CMainWnd::OnTipState(int tipCode, bool hide, int ms) {
  if (hide) {
    GetVoiceTipWnd(m_hWnd)->StartHideTimer(ms);
  } else if (tipCode == kProcessingTip) {
    GetVoiceTipWnd(m_hWnd)->ShowStatusAtCaret(tipCode);
  }
  return true;
}

void CMainWnd::ShowTrayMenu(HWND parent, int x, int y) {
  if (parent != nullptr && !os::IsWindow(parent)) return;
  auto* menu = new CTrayMenu();
  if (menu->Create(parent, L"traymenu", kTrayMenuStyle, kTrayMenuExStyle, x, y) == nullptr) {
    return;  // its window's last message has deleted it
  }
  os::SetForegroundWindow(menu->GetHWND());
}

void CMainWnd::CheckForUpdate(bool manual) { StartUpdateCheck(manual); }

// ---- word capture ------------------------------------------------------------------

void CMainWnd::StartWordCapture() {
  m_wordCaptureLoaded = LoadWordCapture();
  if (!m_wordCaptureLoaded) return;
  WordCaptureFunctions& capture = WordCaptureTable();
  if (capture.SetDelay != nullptr) capture.SetDelay(kWordCaptureDelay);
  if (capture.SetHighlightReadyCallback != nullptr) capture.SetHighlightReadyCallback(&WordCaptureCallback);
  if (capture.EnableHighlightCapture != nullptr) capture.EnableHighlightCapture(1);
}

void CMainWnd::DisableWordCapture() {
  WordCaptureFunctions& capture = WordCaptureTable();
  if (capture.EnableHighlightCapture != nullptr) capture.EnableHighlightCapture(0);
  if (m_wordCaptureLoaded) UnloadWordCapture();
}

int CMainWnd::OnWordCaptured(std::uint32_t packedPoint, std::uint32_t value) {
  const os::Point cursor = os::GetCursorPos();
  WordCaptureFunctions& capture = WordCaptureTable();
  if (capture.GetHighlightText2 == nullptr) return 0;
  char16_t* text = nullptr;
  if (capture.GetHighlightText2(packedPoint & 0xFFFFu, packedPoint >> 16, &text) == 0) return 0;
  const std::wstring copied = text != nullptr ? os::FromUtf16(std::u16string_view(text)) : std::wstring();
  if (capture.FreeString != nullptr) capture.FreeString(&text);
  // The library carries the window as 32 bits: its id, not a truncated handle.
  const os::WindowHandle focusWindow = os::WindowFromId(value);
  CWindowManager::GetInstance()->ShowSearchIcon(focusWindow, static_cast<int>(cursor.x),
                                                static_cast<int>(cursor.y), copied);
  return 0;
}

int WordCaptureCallback(std::uint32_t packedPoint, std::uint32_t value) {
  CMainWnd* main = g_mainWnd;
  if (main == nullptr || !os::IsWindow(main->GetHWND())) return 0;
  const std::thread::id uiThread = os::GetWindowThread(main->GetHWND());
  if (uiThread == std::this_thread::get_id()) return main->OnWordCaptured(packedPoint, value);
  // The word handler belongs to the UI thread; the window may be gone by the
  // time the task runs there.
  os::PostThreadTask(uiThread, [packedPoint, value] {
    CMainWnd* current = g_mainWnd;
    if (current != nullptr && os::IsWindow(current->GetHWND())) current->OnWordCaptured(packedPoint, value);
  });
  return 0;
}

// ---- the settings window ------------------------------------------------------------

CSetWnd* GetSettingsWindow(HWND parent) {
  const HWND existing = FindSettingsWindow();
  if (existing != nullptr) return SettingsWindowObject(existing);
  return CreateSettingsWindow(parent, false);
}

void ShowSettingsWindow(HWND parent, const CDuiString& tabName) {
  const HWND existing = FindSettingsWindow();
  if (existing == nullptr) {
    CreateSettingsWindow(parent, true);
    return;
  }
  os::ShowWindow(existing, os::IsIconic(existing) ? os::SW_SHOWNORMAL : os::SW_SHOW);
  os::SetForegroundWindow(existing);
  if (CSetWnd* settings = SettingsWindowObject(existing)) RefreshSettingsPages(*settings);
  if (!tabName.IsEmpty()) {
    // Sent, so the text stays valid while the window selects the tab.
    os::SendMessageW(existing, UM_SET_SELECT_TAB, reinterpret_cast<WPARAM>(tabName.GetData()), 0);
  }
}

// ---- free functions ------------------------------------------------------------------

unsigned FetchCommonCommandsThread(void*) {
  CCommandManager::Instance()->FetchCommonCommands();
  return 0;
}

bool IsMouseModel209() { return CAppConfig::Instance()->GetMouseType() == "209"; }
