// The getters and setters of custom.ini. Every setter assigns its member (if
// the key has one) and writes the key at once.
#include <cstdlib>

#include "config/api_app_key.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/ini_file.h"

namespace {

constexpr int kVkMButton = 4;
constexpr int kVkControl = 17;
constexpr int kVkF1 = 112;

// A hot-key section: the prefix, then "_" and the name unless it is empty.
std::wstring HotKeySection(const wchar_t* prefix, const CDuiString& name) {
  std::wstring section = prefix;
  if (!name.IsEmpty()) section += L"_" + name.str();
  return section;
}

// The leading decimal number of a text, as the runtime's atoi reads it.
int LeadingNumber(const std::wstring& text) { return std::atoi(WideToAnsi(text).c_str()); }

}  // namespace

// ---- [smartpen] --------------------------------------------------------------

std::string CAppConfig::GetMarkMode() {
  os::MutexLock lock(m_mutex);
  return m_markMode;
}
void CAppConfig::SetMarkMode(const std::string& value) {
  os::MutexLock lock(m_mutex);
  AssignNarrow(m_markMode, "smartpen", "markmode", value);
}

int CAppConfig::GetMarkColorHuabi() {
  os::MutexLock lock(m_mutex);
  return m_markColorHuabi;
}
void CAppConfig::SetMarkColorHuabi(int colorIndex) {
  os::MutexLock lock(m_mutex);
  m_markColorHuabi = GetPenColor(colorIndex);  // the member holds the colour, the file the index
  WriteIntNow("smartpen", "markcolor_huabi", colorIndex);
}

int CAppConfig::GetMarkColorShuma() {
  os::MutexLock lock(m_mutex);
  return m_markColorShuma;
}
void CAppConfig::SetMarkColorShuma(int colorIndex) {
  os::MutexLock lock(m_mutex);
  m_markColorShuma = GetPenColor(colorIndex);
  WriteIntNow("smartpen", "markcolor_shuma", colorIndex);
}

#define TALVEX_INT_SETTING(Name, member, key)        \
  int CAppConfig::Get##Name() {                      \
    os::MutexLock lock(m_mutex);                     \
    return member;                                   \
  }                                                  \
  void CAppConfig::Set##Name(int value) {            \
    os::MutexLock lock(m_mutex);                     \
    AssignInt(member, "smartpen", key, value);       \
  }

TALVEX_INT_SETTING(MarkSizeTuchu, m_markSizeTuchu, "marksize_tuchu")
TALVEX_INT_SETTING(MarkSizeShuma, m_markSizeShuma, "marksize_shuma")
TALVEX_INT_SETTING(MarkSizeFangdajing, m_markSizeFangdajing, "marksize_fangdajing")
TALVEX_INT_SETTING(MarkSizeHuabi, m_markSizeHuabi, "marksize_huabi")
TALVEX_INT_SETTING(MarkLight, m_markLight, "marklight")
#undef TALVEX_INT_SETTING

int CAppConfig::GetPenTime() {
  os::MutexLock lock(m_mutex);
  return ReadIntNow("smartpen", "time", 0);
}
void CAppConfig::SetPenTime(int minutes) {
  os::MutexLock lock(m_mutex);
  WriteIntNow("smartpen", "time", minutes);
}

// Flags read from the file on every call: true when the number is not 0.
#define TALVEX_FLAG_SETTING(Name, section, key)              \
  bool CAppConfig::Get##Name() {                             \
    os::MutexLock lock(m_mutex);                             \
    return ReadIntNow(section, key, 0) != 0;                 \
  }                                                          \
  void CAppConfig::Set##Name(bool on) {                      \
    os::MutexLock lock(m_mutex);                             \
    WriteFlagNow(section, key, on);                          \
  }

TALVEX_FLAG_SETTING(Daojishi, "smartpen", "daojishi")
TALVEX_FLAG_SETTING(Fangdajing, "smartpen", "fangdajing")
TALVEX_FLAG_SETTING(Huabi, "smartpen", "huabi")
TALVEX_FLAG_SETTING(Mic, "smartpen", "mic")
TALVEX_FLAG_SETTING(Shuma, "smartpen", "shuma")
TALVEX_FLAG_SETTING(Tuchu, "smartpen", "tuchu")
TALVEX_FLAG_SETTING(LightingEffects, "device", "lighting_effects")
#undef TALVEX_FLAG_SETTING

// ---- narrow text settings ----------------------------------------------------

#define TALVEX_TEXT_GETTER(Name, member) \
  std::string CAppConfig::Get##Name() {  \
    os::MutexLock lock(m_mutex);         \
    return member;                       \
  }
#define TALVEX_TEXT_SETTING(Name, member, section, key)  \
  TALVEX_TEXT_GETTER(Name, member)                       \
  void CAppConfig::Set##Name(const std::string& value) { \
    os::MutexLock lock(m_mutex);                         \
    AssignNarrow(member, section, key, value);           \
  }

TALVEX_TEXT_SETTING(Startup, m_startup, "startup", "startup")
TALVEX_TEXT_SETTING(TranslateSwitch, m_translateSwitch, "translate", "switch")
TALVEX_TEXT_SETTING(Language, m_language, "language", "language")
TALVEX_TEXT_SETTING(TranslateTarget, m_translateTarget, "translate", "target")
TALVEX_TEXT_GETTER(MainVer, m_mainVer)
TALVEX_TEXT_GETTER(Channel, m_channel)
TALVEX_TEXT_SETTING(SearchEngine, m_searchEngine, "search_engine", "engine")
TALVEX_TEXT_SETTING(RecognitionEngine, m_recognitionEngine, "recognition_engine", "engine")
TALVEX_TEXT_GETTER(TranslateEngine, m_translateEngine)
TALVEX_TEXT_SETTING(GetwordTarget, m_getwordTarget, "getword_translate", "target")
TALVEX_TEXT_SETTING(GetwordInputLan, m_getwordInputLan, "getword_translate", "input_lan")
TALVEX_TEXT_SETTING(GetwordSwitch, m_getwordSwitch, "getword_translate", "switch")
TALVEX_TEXT_SETTING(MouseDpi, m_mouseDpi, "mouse_dpi", "dpi")
TALVEX_TEXT_SETTING(MouseRate, m_mouseRate, "device", "mouse_rate")
TALVEX_TEXT_SETTING(DeviceType, m_deviceType, "device", "device_type")
TALVEX_TEXT_SETTING(MicState, m_micState, "device", "micState")
TALVEX_TEXT_SETTING(AsrPtt, m_asrPtt, "asr_ptt", "asr_ptt")
TALVEX_TEXT_SETTING(AsrLang, m_asrLang, "asr_lang", "asr_lang")
TALVEX_TEXT_SETTING(LightingEffect, m_lightingEffect, "lightingEffect", "effect")
TALVEX_TEXT_SETTING(TypeMode, m_typeMode, "type_mode", "mode")
TALVEX_TEXT_SETTING(DeviceSn, m_deviceSn, "device", "device_sn")
TALVEX_TEXT_SETTING(ScreenTargetLan, m_screenTargetLan, "screen", "target_lan")
TALVEX_TEXT_SETTING(ScreenInputLan, m_screenInputLan, "screen", "input_lan")
TALVEX_TEXT_SETTING(ScreenSwitch, m_screenSwitch, "screen", "switch")
TALVEX_TEXT_SETTING(GptContext, m_gptContext, "gpt_context", "gpt_context")
TALVEX_TEXT_SETTING(SaveData, m_saveData, "device", "save_data")
#undef TALVEX_TEXT_SETTING
#undef TALVEX_TEXT_GETTER

void CAppConfig::SetIsFirst(int value) {
  os::MutexLock lock(m_mutex);
  m_isFirst = value;
  WriteWide(L"firstStartup", L"isFirst", std::to_wstring(value));
}

std::wstring CAppConfig::GetDisplayLanguage() {
  os::MutexLock lock(m_mutex);
  return m_displayLanguage;
}
void CAppConfig::SetDisplayLanguage(const std::string& value) {
  os::MutexLock lock(m_mutex);
  m_displayLanguage = AnsiToWide(value);
  WriteNarrow("display_language", "dlanguage", value);
}

std::string CAppConfig::GetLanguagesIniPath() { return m_languagesIniPathA; }

// Read on demand: a host configured while the program runs takes effect at
// the next connection.
#define TALVEX_HOST_SETTING(Name, section, key)          \
  std::string CAppConfig::Get##Name() {                  \
    os::MutexLock lock(m_mutex);                         \
    return ReadNarrow(section, key, 512);                \
  }                                                      \
  void CAppConfig::Set##Name(const std::string& value) { \
    os::MutexLock lock(m_mutex);                         \
    WriteNarrow(section, key, value);                    \
  }

TALVEX_HOST_SETTING(SpeechLiveHost, "speech_service", "live_host")
TALVEX_HOST_SETTING(SpeechTestHost, "speech_service", "test_host")
TALVEX_HOST_SETTING(ApiLiveHost, "server", "live_host")
TALVEX_HOST_SETTING(ApiTestHost, "server", "test_host")
TALVEX_HOST_SETTING(UpdateSite, "update", "site")
TALVEX_HOST_SETTING(UpdatePublicKey, "update", "public_key")
#undef TALVEX_HOST_SETTING

std::string CAppConfig::GetApiAppKey() {
  os::MutexLock lock(m_mutex);
  return ReadApiAppKey(m_customIniPathA);
}

std::string CAppConfig::GetTestMic() {
  os::MutexLock lock(m_mutex);
  if (m_testMic.empty()) m_testMic = "off";
  return m_testMic;
}

std::string CAppConfig::GetMouseType() {
  os::MutexLock lock(m_mutex);
  if (m_mouseType.empty()) m_mouseType = "50";
  return m_mouseType;
}
void CAppConfig::SetMouseType(const std::string& value) {
  os::MutexLock lock(m_mutex);
  AssignNarrow(m_mouseType, "device", "mouse_type", value);
}

std::string CAppConfig::GetToken() {
  os::MutexLock lock(m_mutex);
  return m_token;
}
void CAppConfig::SetToken(const std::string& value) {
  os::MutexLock lock(m_mutex);
  m_token = value;
  WriteProtected("token", value);
}

std::string CAppConfig::GetAuthData() {
  os::MutexLock lock(m_mutex);
  return m_authData;
}
void CAppConfig::SetAuthData(const std::string& value) {
  os::MutexLock lock(m_mutex);
  m_authData = value;
  WriteProtected("authData", value);
}

// ---- wide device settings ----------------------------------------------------

#define TALVEX_WIDE_SETTING(Name, member, key)        \
  std::wstring CAppConfig::Get##Name() {              \
    os::MutexLock lock(m_mutex);                      \
    return member;                                    \
  }                                                   \
  void CAppConfig::Set##Name(const std::wstring& value) { \
    os::MutexLock lock(m_mutex);                      \
    AssignWide(member, L"device", key, value);        \
  }

TALVEX_WIDE_SETTING(Pid, m_pid, L"pid")
TALVEX_WIDE_SETTING(Vid, m_vid, L"vid")
TALVEX_WIDE_SETTING(Sn, m_sn, L"sn")
TALVEX_WIDE_SETTING(FirmwareVersion, m_firmwareVersion, L"fv")
#undef TALVEX_WIDE_SETTING

// ---- settings read on demand -------------------------------------------------

bool CAppConfig::IsGlFunctionOff() {
  os::MutexLock lock(m_mutex);
  return ReadIntNow("device", "gl_function", 0) == 0;
}
void CAppConfig::SetGlFunctionOff(bool off) {
  os::MutexLock lock(m_mutex);
  WriteNarrow("device", "gl_function", off ? "0" : "1");
}

int CAppConfig::GetAppDpi() {
  os::MutexLock lock(m_mutex);
  return ReadIntNow("App", "dpi", 0);
}
void CAppConfig::SetAppDpi(int percent) {
  os::MutexLock lock(m_mutex);
  WriteIntNow("App", "dpi", percent);
}

int CAppConfig::GetBatteryLevel() { return m_batteryLevel; }
void CAppConfig::SetBatteryLevel(int percent) { m_batteryLevel = percent; }

// ---- hot keys ----------------------------------------------------------------

int CAppConfig::GetCtrlKeyLanguage(const CDuiString& name) {
  os::MutexLock lock(m_mutex);
  return os::IniReadInt(m_customIniPathW, HotKeySection(L"ctrlkey", name), L"language", 0);
}

int CAppConfig::GetKeyLanguage(const CDuiString& name) {
  os::MutexLock lock(m_mutex);
  return os::IniReadInt(m_customIniPathW, HotKeySection(L"key", name), L"language", 0);
}

void CAppConfig::SetKeyLanguage(int modifiers, int virtualKey, const CDuiString& name) {
  os::MutexLock lock(m_mutex);
  WriteWide(HotKeySection(L"ctrlkey", name).c_str(), L"language", std::to_wstring(modifiers));
  WriteWide(HotKeySection(L"key", name).c_str(), L"language", std::to_wstring(virtualKey));
}

CDuiString CAppConfig::GetQuickKeyLanguage(const CDuiString& name) {
  os::MutexLock lock(m_mutex);
  return CDuiString(ReadWide(HotKeySection(L"quickkey", name).c_str(), L"language", 256, L"无"));
}

void CAppConfig::SetQuickKeyLanguage(const CDuiString& text, const CDuiString& name) {
  os::MutexLock lock(m_mutex);
  WriteWide(HotKeySection(L"quickkey", name).c_str(), L"language", text.str());
}

CDuiString CAppConfig::GetWakeupHotKey() {
  os::MutexLock lock(m_mutex);
  return CDuiString(ReadWide(L"weakup_hotkey", L"hotkey", 256, L"0"));
}

void CAppConfig::SetWakeupHotKey(const CDuiString& text) {
  os::MutexLock lock(m_mutex);
  WriteWide(L"weakup_hotkey", L"hotkey", text.str());
}

int CAppConfig::GetWakeupHotKeyVk() {
  const CDuiString text = GetWakeupHotKey();
  if (text.IsEmpty()) return 0;
  const int n = LeadingNumber(text.str());
  if (n >= 1 && n <= 12) return kVkF1 + n - 1;
  if (n == 13) return kVkControl;
  return kVkMButton;
}

// ---- [device_key_event] --------------------------------------------------------

#define TALVEX_KEY_EVENT(Name, key) \
  void CAppConfig::Set##Name(const std::wstring& value) { WriteKeyEvent(key, value); }

TALVEX_KEY_EVENT(VoiceSkEvent, L"voice_sk_event")
TALVEX_KEY_EVENT(VoiceSkEventCmdValue, L"voice_sk_event_cmd_value")
TALVEX_KEY_EVENT(VoiceLkEvent, L"voice_lk_event")
TALVEX_KEY_EVENT(VoiceLkEventCmdValue, L"voice_lk_event_cmd_value")
TALVEX_KEY_EVENT(SearchSkEvent, L"search_sk_event")
TALVEX_KEY_EVENT(SearchSkEventCmdValue, L"search_sk_event_cmd_value")
TALVEX_KEY_EVENT(SearchLkEvent, L"search_lk_event")
TALVEX_KEY_EVENT(SearchLkEventCmdValue, L"search_lk_event_cmd_value")
TALVEX_KEY_EVENT(TranslateSkEvent, L"translate_sk_event")
TALVEX_KEY_EVENT(TranslateSkEventCmdValue, L"translate_sk_event_cmd_value")
TALVEX_KEY_EVENT(TranslateLkEvent, L"translate_lk_event")
TALVEX_KEY_EVENT(TranslateLkEventCmdValue, L"translate_lk_event_cmd_value")
TALVEX_KEY_EVENT(MacroSkEvent, L"macro_sk_event")
TALVEX_KEY_EVENT(MacroSkEventCmdValue, L"macro_sk_event_cmd_value")
TALVEX_KEY_EVENT(MacroLkEvent, L"macro_lk_event")
TALVEX_KEY_EVENT(MacroLkEventCmdValue, L"macro_lk_event_cmd_value")
TALVEX_KEY_EVENT(AiSkEvent, L"ai_sk_event")
TALVEX_KEY_EVENT(AiSkEventCmdValue, L"ai_sk_event_cmd_value")
TALVEX_KEY_EVENT(AiLkEvent, L"ai_lk_event")
TALVEX_KEY_EVENT(AiLkEventCmdValue, L"ai_lk_event_cmd_value")
TALVEX_KEY_EVENT(RightSkEvent, L"right_sk_event")
TALVEX_KEY_EVENT(RightSkEventCmdValue, L"right_sk_event_cmd_value")
TALVEX_KEY_EVENT(RightLkEvent, L"right_lk_event")
TALVEX_KEY_EVENT(RightLkEventCmdValue, L"right_lk_event_cmd_value")
TALVEX_KEY_EVENT(LeftSkEventCmdValue, L"left_sk_event_cmd_value")
TALVEX_KEY_EVENT(LeftLkEvent, L"left_lk_event")
TALVEX_KEY_EVENT(LeftLkEventCmdValue, L"left_lk_event_cmd_value")
TALVEX_KEY_EVENT(CenterSkEvent, L"center_sk_event")
TALVEX_KEY_EVENT(CenterSkEventCmdValue, L"center_sk_event_cmd_value")
TALVEX_KEY_EVENT(CenterLkEvent, L"center_lk_event")
TALVEX_KEY_EVENT(CenterLkEventCmdValue, L"center_lk_event_cmd_value")
#undef TALVEX_KEY_EVENT

void CAppConfig::SetLeftSkEvent(const std::wstring& value) {
  os::MutexLock lock(m_mutex);
  m_leftSkEvent = value;
  WriteWide(L"device_key_event", L"left_sk_event", value);
}

std::wstring CAppConfig::GetLeftSkEvent() {
  os::MutexLock lock(m_mutex);
  return m_leftSkEvent;
}
