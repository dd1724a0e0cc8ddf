#include "config/app_config.h"

#include <algorithm>

#include "config/protected_text.h"
#include "config/text_helpers.h"
#include "os/ini_file.h"
#include "os/paths.h"

namespace {

// A protected value is Base64 of a cipher text, so it is longer than the
// plain value; it is read whole and only the plain value is cut.
constexpr std::size_t kProtectedReadChars = 64 * 1024;

// The system's reads cut a value to the buffer less one character.
std::string CutToBuffer(std::string value, std::size_t bufferChars) {
  if (bufferChars == 0) return {};
  if (value.size() > bufferChars - 1) value.resize(bufferChars - 1);
  return value;
}

}  // namespace

CAppConfig* CAppConfig::Instance() {
  // Never freed: worker threads may still use it while the process ends.
  static CAppConfig* const instance = new CAppConfig();
  return instance;
}

CAppConfig::CAppConfig() {
  // An installed copy keeps the user's settings in the user's folder; the
  // language lists are only ever read where they were shipped.
  const std::filesystem::path customIni = os::ProgramFileForWriting("custom.ini");
  m_customIniPathW = os::PathToWide(customIni);
  m_customIniPathA = os::PathToAnsi(customIni);
  m_languagesIniPathA = os::PathToAnsi(os::ProgramFolder() / "languages.ini");
  LoadSettings();
}

void CAppConfig::LoadSettings() {
  os::MutexLock lock(m_mutex);
  m_markMode = ReadNarrow("smartpen", "markmode", 256);
  m_markColorHuabi = GetPenColor(ReadIntNow("smartpen", "markcolor_huabi", 50));
  m_markColorShuma = GetPenColor(ReadIntNow("smartpen", "markcolor_shuma", 50));
  m_markSizeTuchu = ReadIntNow("smartpen", "marksize_tuchu", 100);
  m_markSizeShuma = ReadIntNow("smartpen", "marksize_shuma", 20);
  m_markSizeFangdajing = ReadIntNow("smartpen", "marksize_fangdajing", 100);
  m_markSizeHuabi = ReadIntNow("smartpen", "marksize_huabi", 4);
  m_markLight = ReadIntNow("smartpen", "marklight", 100);
  m_startup = ReadNarrow("startup", "startup", 200);
  m_isFirst = os::IniReadInt(m_customIniPathW, L"firstStartup", L"isFirst", 0);
  m_translateSwitch = ReadNarrow("translate", "switch", 200);
  m_language = ReadNarrow("language", "language", 20);
  m_translateTarget = ReadNarrow("translate", "target", 20);
  m_mainVer = ReadNarrow("mainver", "mainver", 20);
  m_channel = ReadNarrow("channel", "channel", 20);
  m_searchEngine = ReadNarrow("search_engine", "engine", 20);
  m_recognitionEngine = ReadNarrow("recognition_engine", "engine", 200);
  m_translateEngine = ReadNarrow("translate_engine", "translate_engine", 200);
  m_displayLanguage = ReadWide(L"display_language", L"dlanguage", 200);
  m_getwordTarget = ReadNarrow("getword_translate", "target", 200);
  m_getwordInputLan = ReadNarrow("getword_translate", "input_lan", 200);
  m_getwordSwitch = ReadNarrow("getword_translate", "switch", 200);
  m_mouseDpi = ReadNarrow("mouse_dpi", "dpi", 200);
  m_mouseRate = ReadNarrow("device", "mouse_rate", 200);
  m_pid = ReadWide(L"device", L"pid", 200);
  m_vid = ReadWide(L"device", L"vid", 200);
  m_sn = ReadWide(L"device", L"sn", 200);
  m_deviceType = ReadNarrow("device", "device_type", 20);
  m_micState = ReadNarrow("device", "micState", 20);
  m_asrPtt = ReadNarrow("asr_ptt", "asr_ptt", 20);
  m_asrLang = ReadNarrow("asr_lang", "asr_lang", 20);
  m_testMic = ReadNarrow("device", "test_mic", 20);
  m_lightingEffect = ReadNarrow("lightingEffect", "effect", 20);
  m_typeMode = ReadNarrow("type_mode", "mode", 20);
  m_mouseType = ReadNarrow("device", "mouse_type", 256);
  m_token = ReadProtected("token", 1024);
  m_deviceSn = ReadNarrow("device", "device_sn", 256);
  m_authData = ReadProtected("authData", 256);
  m_screenTargetLan = ReadNarrow("screen", "target_lan", 20);
  if (m_screenTargetLan.empty()) m_screenTargetLan = "EN_US";
  m_screenInputLan = ReadNarrow("screen", "input_lan", 20);
  if (m_screenInputLan.empty()) m_screenInputLan = "ZH_CN";
  m_screenSwitch = ReadNarrow("screen", "switch", 20);
  m_gptContext = ReadNarrow("gpt_context", "gpt_context", 20);
  m_saveData = ReadNarrow("device", "save_data", 20);
}

// ---- file access (callers hold m_mutex) ------------------------------------

std::string CAppConfig::ReadNarrow(const char* section, const char* key, std::size_t bufferChars,
                                   const char* def) {
  return os::IniReadString(m_customIniPathA, section, key, def, bufferChars);
}

std::wstring CAppConfig::ReadWide(const wchar_t* section, const wchar_t* key, std::size_t bufferChars,
                                  const wchar_t* def) {
  return os::IniReadString(m_customIniPathW, section, key, def, bufferChars);
}

void CAppConfig::WriteNarrow(const char* section, const char* key, const std::string& value) {
  // A failed write leaves the member set; the next load shows the old value.
  os::IniWriteString(m_customIniPathA, section, key, value);
}

void CAppConfig::WriteWide(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  os::IniWriteString(m_customIniPathW, section, key, value);
}

int CAppConfig::ReadIntNow(const char* section, const char* key, int def) {
  return os::IniReadInt(m_customIniPathA, section, key, def);
}

void CAppConfig::WriteIntNow(const char* section, const char* key, int value) {
  WriteNarrow(section, key, IntToString(value));
}

void CAppConfig::WriteFlagNow(const char* section, const char* key, bool on) {
  WriteNarrow(section, key, on ? "1" : "0");
}

std::string CAppConfig::ReadProtected(const char* key, std::size_t plainBufferChars, const char* section) {
  const std::string stored = ReadNarrow(section, key, kProtectedReadChars);
  if (stored.empty()) return stored;
  // A plain value of an earlier version reads as it stands; the next setter
  // call stores it protected.
  return CutToBuffer(UnprotectStored(stored), plainBufferChars);
}

void CAppConfig::WriteProtected(const char* key, const std::string& plain, const char* section) {
  if (plain.empty()) {
    WriteNarrow(section, key, plain);
    return;
  }
  const std::optional<std::string> stored = ProtectForStorage(plain);
  // Without the per-user key the value is not written at all: a secret never
  // goes to the file in the clear.
  if (!stored) return;
  WriteNarrow(section, key, *stored);
}

// ---- member assignment (callers hold m_mutex) ------------------------------

void CAppConfig::AssignNarrow(std::string& member, const char* section, const char* key, const std::string& value) {
  member = value;
  WriteNarrow(section, key, value);
}

void CAppConfig::AssignInt(int& member, const char* section, const char* key, int value) {
  member = value;
  WriteIntNow(section, key, value);
}

void CAppConfig::AssignWide(std::wstring& member, const wchar_t* section, const wchar_t* key,
                            const std::wstring& value) {
  member = value;
  WriteWide(section, key, value);
}

void CAppConfig::WriteKeyEvent(const wchar_t* key, const std::wstring& value) {
  os::MutexLock lock(m_mutex);
  WriteWide(L"device_key_event", key, value);
}
