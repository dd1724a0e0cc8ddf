#include "app/main_wnd.h"

#include <atomic>
#include <thread>

#include "app/tray_menu.h"
#include "app/update.h"
#include "app/window_manager.h"
#include "app/window_messages.h"
#include "commands/command_manager.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/reader_threads.h"
#include "os/codepage.h"
#include "translate/word_capture.h"
#include "ui/set_wnd.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "voice/voice_tips.h"
#include "voice/ws_engine.h"
#include "voice/xf_engine.h"

namespace {

constexpr UINT kTrayIconConnected = 101;
constexpr UINT kTrayIconDisconnected = 102;
constexpr int kProcessingTip = 3;
constexpr int kWordCaptureDelay = 300;

// Popup, clipping siblings and children, caption, system menu, sizing frame.
constexpr DWORD kSettingsWindowStyle = 0x86CC0000;
constexpr DWORD kSettingsWindowExStyle = 0x00000100;  // window edge
constexpr DWORD kTrayMenuStyle = os::WS_POPUP | os::WS_VISIBLE;
constexpr DWORD kTrayMenuExStyle = os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST;
// The tray menu's size at 96 DPI, for placing it above the cursor.
constexpr int kTrayMenuWidth = 210;
constexpr int kTrayMenuHeight = 294;
constexpr int kTrayMenuEdgeGap = 20;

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

void StartDetached(unsigned (*body)(void*), void* parameter) { std::thread(body, parameter).detach(); }

}  // namespace

// ---- construction and destruction --------------------------------------------

CMainWnd::CMainWnd() {
  CAppConfig* config = CAppConfig::Instance();
  if (config->GetRecognitionEngine() == config->GetRecognitionEngineNames()[7]) {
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
    std::lock_guard<std::mutex> lock(m_engineMutex);
    engine.swap(m_engine);
  }
  engine.reset();  // outside the lock: a reader thread may still hold it
  m_translateEngine.reset();
  m_resultQueue.clear();
  // The resource manager must not ask a window that is gone for texts.
  CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
}

std::shared_ptr<ISpeechRecognizerEngine> CMainWnd::GetRecognizer() {
  std::lock_guard<std::mutex> lock(m_engineMutex);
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
  StartDetached(ReceiverReaderThread, this);
  StartDetached(BluetoothReaderThread, this);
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
  switch (uMsg) {
    // Messages that mark themselves handled.
    case UM_VOICE_KEY_DOWN:
    case UM_SHOW_TIP_TEXT:
      TakeParamBlock(wParam).reset();
      bHandled = true;
      break;
    case UM_VOICE_KEY_UP:
      bHandled = true;
      break;
    case UM_TRAY_MENU_COMMAND:
      TakeTrayMenuCommand(wParam).reset();
      bHandled = true;
      break;

    // Messages carrying a block that is freed here whatever the case does.
    case UM_DEVICE_STATE:
    case UM_RECOGNITION_LANGUAGE_CHANGED:
      TakeParamBlock(wParam).reset();
      break;
    case UM_ENGINE_RESULT:
      TakeRecognitionResult(wParam).reset();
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
      CWindowManager::GetInstance()->SetRelaunch();
      break;

    // Messages without a block, acted on by the voice flow, the device link,
    // the presentation tools and the screen capture.
    case UM_RECORDING_ENDED:
    case UM_RECEIVER_RECORDING_ENDED:
    case UM_SHOW_SCREEN_CAPTURE:
    case UM_OCR_RESULT:  // the text stays the sender's
    case UM_ENGINE_STOPPED:
    case UM_KEY_CONFIG_RELOAD:
    case UM_USE_XF_ENGINE:
    case UM_USE_WS_ENGINE:
    case UM_MOUSE_OTA_START_ACK:
    case UM_MOUSE_OTA_DATA_ACK:
    case UM_MOUSE_OTA_DATA_DONE:
    case UM_MOUSE_OTA_CANCEL:
    case UM_RECEIVER_OTA_START_ACK:
    case UM_RECEIVER_OTA_DATA_ACK:
    case UM_INSTALL_INPUT_HOOKS:
    case UM_INSTALLED_APPS_READY:
    case UM_RESTART_RECEIVER_READER:
    case UM_USER_WORDS_UPDATED:
    case os::WM_TIMER:
    case os::WM_HOTKEY:
    case os::WM_DEVICECHANGE:
    case os::WM_DPICHANGED:
    default:
      break;
  }
  return 0;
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
    // Showing the tip at the caret needs the voice tip's status display,
    // which the voice tips do not offer yet.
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
  const auto focusWindow = reinterpret_cast<os::WindowHandle>(static_cast<std::uintptr_t>(value));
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
