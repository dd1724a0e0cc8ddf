// What picking an entry in a combo of the settings window does: the entry's
// control name is the code it stands for; the handler stores it, sends the
// device frame, picks the engine and tells the windows concerned. The key
// rows of the mouse page come last (set_wnd_key_selection.cpp).
#include <cwchar>
#include <map>
#include <string>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/command_frames.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "ui/settings_shell.h"
#include "uilib/combo_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "voice/capture_devices.h"

namespace {

constexpr const wchar_t* kSearchWindowClass = L"SearchWnd";

struct UiLanguageFile {
  const wchar_t* code;
  const wchar_t* name;  // the resource manager's language name
  const wchar_t* file;
};

constexpr UiLanguageFile kUiLanguageFiles[] = {
    {L"JA_JP", L"jp", L"lan_jp.xml"},    {L"EN_US", L"en", L"lan_en.xml"},    {L"ZH_TW", L"cht", L"lan_cht.xml"},
    {L"ZH_CN", L"cn_zh", L"lan_cn.xml"}, {L"VI_VN", L"vi_vn", L"lan_vi.xml"}, {L"RU_RU", L"ru_ru", L"lan_ru.xml"},
    {L"KO_KR", L"ko_kr", L"lan_ko.xml"}, {L"ID_ID", L"id_id", L"lan_id.xml"}, {L"TR_TR", L"tr_tr", L"lan_tr.xml"},
};
// Any other code shows the English texts.
constexpr UiLanguageFile kEnglishFile = kUiLanguageFiles[1];

const UiLanguageFile& LanguageFileOf(const std::wstring& code) {
  for (const UiLanguageFile& language : kUiLanguageFiles) {
    if (CDuiString(code).CompareNoCase(language.code) == 0) return language;
  }
  return kEnglishFile;
}

// The receivers whose speech goes through the PC microphone engine.
bool UsesLocalMicEngine(const std::wstring& vid, const std::wstring& pid) {
  return (vid == L"10D6" && (pid == L"B00B" || pid == L"B010")) || (vid == L"248A" && pid == L"8373");
}

void PostToMainWindow(unsigned message) {
  if (const os::WindowHandle main = FindMainWindow()) os::PostMessageW(main, message, 0, 0);
}

void PostLanguageChangedToMainWindow() { PostParamBlock(FindMainWindow(), UM_RECOGNITION_LANGUAGE_CHANGED, 0); }

// The code read as a decimal integer as the system's own reader does:
// leading digits count, a text that starts with none is 0.
int DecimalOf(const std::wstring& code) {
  const long value = std::wcstol(code.c_str(), nullptr, 10);
  return static_cast<int>(value);
}

}  // namespace

void CSetWnd::OnItemSelect(TNotifyUI& msg) {
  const CDuiString name = SenderName(msg);
  auto* combo = msg.pSender != nullptr ? static_cast<CComboUI*>(msg.pSender->GetInterface(L"Combo")) : nullptr;
  CControlUI* entry = combo != nullptr ? combo->GetItemAt(combo->GetCurSel()) : nullptr;
  if (entry == nullptr) return;
  if (RouteComboSelection(name, entry->GetName().str())) return;
  RouteKeySelection(name, combo->GetUserData().str(), entry->GetUserData().str(), static_cast<int>(entry->GetTag()));
}

bool CSetWnd::RouteComboSelection(const CDuiString& name, const std::wstring& code) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string stored = EscapeUnicode(code);
  if (name == L"dpi_combo") {
    config->SetAppDpi(DecimalOf(code));
    CPaintManagerUI::SetAllDPI(config->GetScreenDpi());
  } else if (name == L"combo_tranlate_lan") {
    config->SetTranslateTarget(stored);
  } else if (name == L"combo_ui_langs") {
    SwitchUiLanguage(code);
  } else if (name == L"combo_recognition_lan") {
    config->SetLanguage(stored);
    FillLanguageCombos(L"combo_tranlate_input_lan");
    PostLanguageChangedToMainWindow();
  } else if (name == L"combo_search") {
    config->SetSearchEngine(stored);
  } else if (name == L"combo_dpi") {
    config->SetMouseDpi(stored);
    config->SetMouseDpi(DeviceDpiLevel{stored});
  } else if (name == L"combo_rate") {
    config->SetMouseReportRate(stored);
  } else if (name == L"combo_getword_trans_langs") {
    config->SetGetwordTarget(stored);
    GetSettingsShell().SetSearchPlayState(stored);
    if (const os::WindowHandle search = os::FindWindowW(kSearchWindowClass, nullptr)) {
      os::PostMessageW(search, UM_LANGUAGES_CHANGED, 0, 0);
    }
  } else if (name == L"combo_getword_trans_input_langs") {
    config->SetGetwordInputLan(stored);
  } else if (name == L"combo_type") {
    SelectPasteType(code);
  } else if (name == L"combo_default_mic") {
    GetCaptureDeviceList()->SetDefaultByName(code);
  } else if (name == L"combo_screen_trans_langs") {
    config->SetScreenTargetLan(stored);
  } else if (name == L"combo_screen_trans_input_langs") {
    config->SetScreenInputLan(stored);
  } else if (name == L"hot_key_combo") {
    config->SetWakeupHotKey(code);
    PostToMainWindow(UM_INSTALL_INPUT_HOOKS);
  } else {
    return false;
  }
  return true;
}

void CSetWnd::SelectPasteType(const std::wstring& code) {
  CAppConfig* config = CAppConfig::Instance();
  std::map<int, std::string> engines = config->GetRecognitionEngineNames();
  const auto storeMode = [config](const std::string& mode) {
    config->SetTypeMode(mode);
    config->m_userTypeMode.Set(mode);
  };
  if (code == L"type3") {
    // Both ways at once is typing through the dictation engine.
    storeMode("type1");
    config->SetRecognitionEngine(engines[0]);
    if (!config->GetFirmwareVersion().empty()) PostToMainWindow(UM_USE_XF_ENGINE);
    return;
  }
  if (code == L"type2") {
    storeMode("type2");
    PostLanguageChangedToMainWindow();
    return;
  }
  storeMode(EscapeUnicode(code));
  const bool localMic = UsesLocalMicEngine(config->GetVid(), config->GetPid());
  config->SetRecognitionEngine(engines[localMic ? 7 : 6]);
  PostLanguageChangedToMainWindow();
  if (localMic) PostToMainWindow(UM_USE_WS_ENGINE);
}

void CSetWnd::SwitchUiLanguage(const std::wstring& code) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetDisplayLanguage(EscapeUnicode(code));
  const UiLanguageFile& language = LanguageFileOf(code);
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->SetLanguage(language.name);
  resources->LoadLanguage(language.file);
  // The language names of every list come in the new language.
  FillLanguageCombosByKind(2);
  if (!config->m_serverAppKey.Get().empty()) GetSettingsShell().NavigateChatTab(true);
  RefreshDevicePanel(true);
  ShowMousePicture();
  resources->ReloadText();
  m_pm.Invalidate();
  m_pm.NeedUpdate();
}
