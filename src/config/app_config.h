// CAppConfig: the one settings and device-state object of the process.
//
// It knows where the INI files lie, holds the settings of custom.ini in
// members behind getters and write-through setters, and carries the live
// state that the device threads, the main window and the engines share.
//
// Locking: m_mutex guards every settings member and every string or list
// live member (those are LockedValue<> over m_mutex); getters and setters
// take it, so a setter's assignment and its INI write happen together.
// Scalar live members are atomics and need no lock. No other lock is taken
// while m_mutex is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config/locked_value.h"
#include "config/hid_handle.h"
#include "messages/voice_mode.h"
#include "os/thread_annotations.h"
#include "os/window_handle.h"
#include "uilib/dui_string.h"

struct DeviceDpiLevel;

// One credential set of the dictation service.
struct DictationCredentials {
  std::string appId;
  std::string apiKey;
  std::string apiSecret;
};

// Where device audio goes.
enum AsrBackendKind : int {
  kAsrBackendXfEngine = 1,      // the iFlytek dictation engine
  kAsrBackendLocalMic = 3,      // the PC microphone on the maker's service
  kAsrBackendDeviceStream = 4,  // device audio straight to the maker's service
};

// Kinds below the PC microphone: an engine fed with device audio, whose
// results come as JSON and wait in the queue for the pacing timer.
constexpr bool AsrBackendIsJsonEngine(int kind) { return kind < kAsrBackendLocalMic; }
// The PC microphone or below: an engine object runs the session (above it,
// device audio goes to the service without one).
constexpr bool AsrBackendUsesEngine(int kind) { return kind <= kAsrBackendLocalMic; }

// A chord the device types as a keyboard: the HID modifier byte and usage id.
struct HidKeyChord {
  int modifier;
  int usage;
};
// Left Ctrl + V: every paste the device types.
inline constexpr HidKeyChord kPasteChord{0x01, 0x19};

// Entry 7 of CAppConfig::GetRecognitionEngineNames: the PC-microphone engine.
inline constexpr const char* kLocalMicEngineName = "talvex_local_mic";

// Ids of the voice tips (keys of CAppConfig::GetTipTextTable).
enum TipCode : int {
  kTipStart = 1,
  kTipNoResult = 2,
  kTipProcessing = 3,
  kTipLetGoTooFast = 4,
  kTipNoElectricity = 5,
  kTipTimeout = 6,
  kTipServiceError = 7,
  kTipMismatchError = 8,
  kTipMouseClose = 9,
  kTipNetworkError = 10,
  kTipModeType = 11,
  kTipModeTrans = 12,
  kTipLetGoInvalid = 13,
  kTipDeviceDisconnect = 14,
  kTipDeviceConnect = 15,
  kTipMicState = 16,
  kTipMicInitState = 17,
  kTipLetGoInvalidAgain = 18,
  kTipServiceClose = 19,
};

// The channel of the branded edition whose voice-command sessions start
// with their own tip text.
inline constexpr const char* kVoiceCommandTipChannel = "talvex_cmd";

class CAppConfig {
 public:
  // The one object of the process, created on the first call, never freed.
  static CAppConfig* Instance();

  CAppConfig(const CAppConfig&) = delete;
  CAppConfig& operator=(const CAppConfig&) = delete;

  // ---- [smartpen] ----------------------------------------------------------
  std::string GetMarkMode();
  void SetMarkMode(const std::string& value);
  int GetMarkColorHuabi();  // ARGB colour
  void SetMarkColorHuabi(int colorIndex);
  int GetMarkColorShuma();  // ARGB colour
  void SetMarkColorShuma(int colorIndex);
  int GetMarkSizeTuchu();
  void SetMarkSizeTuchu(int value);
  int GetMarkSizeShuma();
  void SetMarkSizeShuma(int value);
  int GetMarkSizeFangdajing();
  void SetMarkSizeFangdajing(int value);
  int GetMarkSizeHuabi();
  void SetMarkSizeHuabi(int value);
  int GetMarkLight();
  void SetMarkLight(int value);
  // Read from the file on every call.
  int GetPenTime();
  void SetPenTime(int minutes);
  bool GetDaojishi();
  void SetDaojishi(bool on);
  bool GetFangdajing();
  void SetFangdajing(bool on);
  bool GetHuabi();
  void SetHuabi(bool on);
  bool GetMic();
  void SetMic(bool on);
  bool GetShuma();
  void SetShuma(bool on);
  bool GetTuchu();
  void SetTuchu(bool on);

  // ---- start-up, channel, versions -----------------------------------------
  std::string GetStartup();
  void SetStartup(const std::string& value);
  void SetIsFirst(int value);
  std::string GetMainVer();
  std::string GetChannel();

  // ---- languages and engines -----------------------------------------------
  std::string GetTranslateSwitch();
  void SetTranslateSwitch(const std::string& value);
  std::string GetLanguage();
  void SetLanguage(const std::string& value);
  std::string GetTranslateTarget();
  void SetTranslateTarget(const std::string& value);
  std::string GetSearchEngine();
  void SetSearchEngine(const std::string& value);
  std::string GetRecognitionEngine();
  void SetRecognitionEngine(const std::string& value);
  std::string GetTranslateEngine();
  std::wstring GetDisplayLanguage();
  void SetDisplayLanguage(const std::string& value);
  std::string GetGetwordTarget();
  void SetGetwordTarget(const std::string& value);
  std::string GetGetwordInputLan();
  void SetGetwordInputLan(const std::string& value);
  std::string GetGetwordSwitch();
  void SetGetwordSwitch(const std::string& value);
  std::string GetAsrPtt();
  void SetAsrPtt(const std::string& value);
  std::string GetAsrLang();
  void SetAsrLang(const std::string& value);
  std::string GetTypeMode();
  void SetTypeMode(const std::string& value);
  std::string GetScreenTargetLan();
  void SetScreenTargetLan(const std::string& value);
  std::string GetScreenInputLan();
  void SetScreenInputLan(const std::string& value);
  std::string GetScreenSwitch();
  void SetScreenSwitch(const std::string& value);
  std::string GetGptContext();
  void SetGptContext(const std::string& value);
  std::string GetLanguagesIniPath();
  // [speech_service]: the hosts of the maker's speech service, live and test
  // ("host[:port]", "ws://..." or "wss://..."); empty until configured. Read
  // from the file on every call.
  std::string GetSpeechLiveHost();
  void SetSpeechLiveHost(const std::string& value);
  std::string GetSpeechTestHost();
  void SetSpeechTestHost(const std::string& value);
  // [xf_dictation]: the dictation service's host and its credential sets
  // (numbered 1 to kDictationCredentialSlots; a set counts when all three
  // values are there, and sets are listed in slot order). The API secrets
  // are stored protected. Empty until configured; read on every call.
  static constexpr int kDictationCredentialSlots = 8;
  std::string GetDictationHost();
  void SetDictationHost(const std::string& value);
  std::vector<DictationCredentials> GetDictationCredentials();
  // slot 1 to kDictationCredentialSlots; empty values clear the slot.
  void SetDictationCredentials(int slot, const DictationCredentials& credentials);
  // [web_services]: the maker's other web services and its partners' (Baidu's
  // translation endpoint, the speech-output site, the chat hosts and their
  // domain, the personal centre, the help page and articles); [baidu] the
  // translation account (the secret stored protected). Empty until
  // configured, and nothing is sent then; read from the file on every call.
  enum class WebService {
    kBaiduHost, kSpeechOutputHost, kChatHost, kChatHost2, kChatHost3, kChatDomain,
    kPersonalCenter, kHelpPage, kHelpArticle1, kHelpArticle2,
    kMakerAiHost,  // the maker's AI host: program registration from the drive scan
    kSemanticParseHost, kSemanticParseEngineId,  // the semantic-parse service and its engine id
  };
  std::string GetWebService(WebService which);
  void SetWebService(WebService which, const std::string& value);
  struct BaiduAccount {
    std::string appId, salt, secretKey;
  };
  BaiduAccount GetBaiduAccount();
  void SetBaiduAccount(const BaiduAccount& account);
  // [partners]: the speech-token service (base address, the product id it
  // issued) and the AI-search partner (the engine key of its row in the
  // search-engine table, the host of its page, its certificate endpoint, the
  // access code it issued). Empty until configured: no request is sent and
  // the partner's row is left out of the table. The two credentials are
  // stored protected. Read from the file on every call.
  enum class Partner {
    kSpeechTokenHost, kSpeechTokenProductId, kAiSearchEngine, kAiSearchHost, kAiSearchCertificateUrl,
    kAiSearchAuthCode,
  };
  std::string GetPartnerSetting(Partner which);
  void SetPartnerSetting(Partner which, const std::string& value);
  // [data_push]: the device data-push service's address ("https://" only),
  // application id and secret (stored protected); empty until configured,
  // and nothing is pushed then.
  struct DataPushAccount {
    std::string host, appId, appSecret;
  };
  DataPushAccount GetDataPushAccount();
  void SetDataPushAccount(const DataPushAccount& account);
  // [server]: the hosts of the maker's HTTP API, live and test ("host[:port]",
  // "http://..." or "https://..."), beside app_key; empty until configured,
  // and nothing is sent then. Read from the file on every call.
  std::string GetApiLiveHost();
  void SetApiLiveHost(const std::string& value);
  std::string GetApiTestHost();
  void SetApiTestHost(const std::string& value);
  // [server] app_key: the app key the program is configured with, for
  // requests when the product supplies none (config/api_app_key.h).
  std::string GetApiAppKey();
  // [update] site: the HTTPS address of the download site of the
  // self-update (empty: no check); [update] public_key: the publisher's
  // Ed25519 public key in Base64 that the installer's signature must verify
  // with (empty: no installer is ever started).
  std::string GetUpdateSite();
  void SetUpdateSite(const std::string& value);
  std::string GetUpdatePublicKey();
  void SetUpdatePublicKey(const std::string& value);

  // ---- common.ini commands (app_config_common_ini.cpp) ---------------------
  // The narrow path of common.ini beside the program.
  std::string GetCommonIniPath();
  // [regex_match_key] regex_match_open_key, read from the file on every
  // call; empty by default.
  std::string GetRegexMatchOpenKey();
  // Opens the first common.ini target whose phrase matches the text (code
  // page 936): the type "folder", "file" or "website" searches that section
  // only, the empty type all three, any other type none. Without an opened
  // target, asks the semantic-parse service and opens what it names or
  // searches the web. True only when a common.ini target was opened.
  bool ExecuteCommonIniCommand(const std::string& type, const std::string& text);
  // The same over all three sections for a wide text.
  bool ExecuteCommonIniCommandW(const std::wstring& text);

  // ---- [device] and [mouse_dpi] --------------------------------------------
  std::string GetMouseDpi();
  void SetMouseDpi(const std::string& value);
  std::string GetMouseRate();
  void SetMouseRate(const std::string& value);
  std::wstring GetPid();
  void SetPid(const std::wstring& value);
  std::wstring GetVid();
  void SetVid(const std::wstring& value);
  std::wstring GetSn();
  void SetSn(const std::wstring& value);
  std::string GetDeviceType();
  void SetDeviceType(const std::string& value);
  std::string GetMicState();
  void SetMicState(const std::string& value);
  std::string GetTestMic();
  std::string GetLightingEffect();
  void SetLightingEffect(const std::string& value);
  std::string GetMouseType();
  void SetMouseType(const std::string& value);
  // Stored protected; the getters return the plain value.
  std::string GetToken();
  void SetToken(const std::string& value);
  std::string GetDeviceSn();
  void SetDeviceSn(const std::string& value);
  std::string GetAuthData();
  void SetAuthData(const std::string& value);
  std::string GetSaveData();
  void SetSaveData(const std::string& value);
  std::wstring GetFirmwareVersion();
  void SetFirmwareVersion(const std::wstring& value);
  // Read from the file on every call.
  bool GetLightingEffects();
  void SetLightingEffects(bool on);
  bool IsGlFunctionOff();
  void SetGlFunctionOff(bool off);
  int GetAppDpi();
  void SetAppDpi(int percent);
  // Kept in memory only.
  int GetBatteryLevel();
  void SetBatteryLevel(int percent);

  // ---- hot keys (read from the file on every call) -------------------------
  int GetCtrlKeyLanguage(const CDuiString& name);
  int GetKeyLanguage(const CDuiString& name);
  void SetKeyLanguage(int modifiers, int virtualKey, const CDuiString& name);
  CDuiString GetQuickKeyLanguage(const CDuiString& name);
  void SetQuickKeyLanguage(const CDuiString& text, const CDuiString& name);
  CDuiString GetWakeupHotKey();
  void SetWakeupHotKey(const CDuiString& text);
  int GetWakeupHotKeyVk();

  // ---- [device_key_event] (only written) -----------------------------------
  void SetVoiceSkEvent(const std::wstring& value);
  void SetVoiceSkEventCmdValue(const std::wstring& value);
  void SetVoiceLkEvent(const std::wstring& value);
  void SetVoiceLkEventCmdValue(const std::wstring& value);
  void SetSearchSkEvent(const std::wstring& value);
  void SetSearchSkEventCmdValue(const std::wstring& value);
  void SetSearchLkEvent(const std::wstring& value);
  void SetSearchLkEventCmdValue(const std::wstring& value);
  void SetTranslateSkEvent(const std::wstring& value);
  void SetTranslateSkEventCmdValue(const std::wstring& value);
  void SetTranslateLkEvent(const std::wstring& value);
  void SetTranslateLkEventCmdValue(const std::wstring& value);
  void SetMacroSkEvent(const std::wstring& value);
  void SetMacroSkEventCmdValue(const std::wstring& value);
  void SetMacroLkEvent(const std::wstring& value);
  void SetMacroLkEventCmdValue(const std::wstring& value);
  void SetAiSkEvent(const std::wstring& value);
  void SetAiSkEventCmdValue(const std::wstring& value);
  void SetAiLkEvent(const std::wstring& value);
  void SetAiLkEventCmdValue(const std::wstring& value);
  void SetRightSkEvent(const std::wstring& value);
  void SetRightSkEventCmdValue(const std::wstring& value);
  void SetRightLkEvent(const std::wstring& value);
  void SetRightLkEventCmdValue(const std::wstring& value);
  void SetLeftSkEvent(const std::wstring& value);
  void SetLeftSkEventCmdValue(const std::wstring& value);
  void SetLeftLkEvent(const std::wstring& value);
  void SetLeftLkEventCmdValue(const std::wstring& value);
  void SetCenterSkEvent(const std::wstring& value);
  void SetCenterSkEventCmdValue(const std::wstring& value);
  void SetCenterLkEvent(const std::wstring& value);
  void SetCenterLkEventCmdValue(const std::wstring& value);
  std::wstring GetLeftSkEvent();

  // ---- system settings and session checks ----------------------------------
  bool SetAutoStart();
  bool ClearAutoStart();
  std::string DetectUiLanguage();
  int GetScreenDpi();
  bool IsWindows7();
  bool CheckPreviousSession();
  bool DetectUsbDevice();  // the USB presence scan: records the first known receiver present

  // ---- device command senders (device/command_frames.cpp) ------------------
  // Each writes one frame in the style of the current device family on the
  // handle that family uses, only when that handle is open; write failures
  // are ignored. Integer arguments send their low byte.
  void SendHeartbeat();
  void SetKeyMapping(int key, int pressKind, int code);
  void SetMouseReportRate(const std::string& rate);  // also stores the text as [device] mouse_rate
  void SendKeyChord(int modifier, int usage);         // HID keyboard modifier byte and usage id
  void QueryMouseInfo();                              // family-2 request on the receiver handle
  void QueryMouseInfoTeLink();
  void SetMicrophone(bool open);
  void SendDeviceToggleFG();
  // Sends the level; SetMouseDpi (string) above stores the setting instead.
  void SetMouseDpi(const DeviceDpiLevel& level);
  void SendLinkCheck();  // the link monitor's request
  void SendTeLinkCmd71();
  void SendTimeSync();  // also stores the time sent in m_syncTime
  void QueryLightingMode();
  void SetLightingMode(int value);
  void QueryLightingBrightness();
  void SetLightingBrightness(int value);
  void QueryLightingSpeed();
  void SetLightingSpeed(int value);
  void QueryLightingColor();
  void SetLightingColor(int value);
  void SendRgbOn();
  void SendRgbOff();
  void SendPresentationMode(int mode);
  void SetMouseMode(bool enter);
  // The write result: bytes written, or -1 (also when nothing could be sent).
  int StartMouseOta();
  int StartReceiverOta();

  // ---- literal tables (a new map on every call) ----------------------------
  std::map<int, std::wstring> GetCommandErrorTexts();
  std::map<int, std::wstring> GetVersionPromptTexts();
  std::map<std::string, std::string> GetUiLocaleIds();
  int ResetModeCycle();
  std::map<std::wstring, int> GetActionIds();
  std::map<int, std::string> GetRecognitionEngineNames();
  std::map<int, std::wstring> GetTipTextTable();
  std::map<int, std::string> GetSearchEngineNames();
  std::map<std::string, std::string> GetAsrLanguageTable();
  AsrBackendKind GetAsrBackendKind();
  int GetLanguageFamily();

 private:
  CAppConfig();
  ~CAppConfig() = delete;  // lives until the process ends

  void LoadSettings();
  // Reads and writes of custom.ini through the path of the key's width; the
  // lock keeps a setter's assignment and its write together.
  std::string ReadNarrow(const char* section, const char* key, std::size_t bufferChars,
                         const char* def = "") REQUIRES(m_mutex);
  std::wstring ReadWide(const wchar_t* section, const wchar_t* key, std::size_t bufferChars,
                        const wchar_t* def = L"") REQUIRES(m_mutex);
  void WriteNarrow(const char* section, const char* key, const std::string& value) REQUIRES(m_mutex);
  void WriteWide(const wchar_t* section, const wchar_t* key, const std::wstring& value) REQUIRES(m_mutex);
  std::string ReadProtected(const char* key, std::size_t plainBufferChars, const char* section = "device")
      REQUIRES(m_mutex);
  void WriteProtected(const char* key, const std::string& plain, const char* section = "device")
      REQUIRES(m_mutex);
  // Member assignment and key write.
  void AssignNarrow(std::string& member, const char* section, const char* key, const std::string& value)
      REQUIRES(m_mutex);
  void AssignInt(int& member, const char* section, const char* key, int value) REQUIRES(m_mutex);
  void AssignWide(std::wstring& member, const wchar_t* section, const wchar_t* key, const std::wstring& value)
      REQUIRES(m_mutex);
  int ReadIntNow(const char* section, const char* key, int def) REQUIRES(m_mutex);
  void WriteIntNow(const char* section, const char* key, int value) REQUIRES(m_mutex);
  void WriteFlagNow(const char* section, const char* key, bool on) REQUIRES(m_mutex);
  void WriteKeyEvent(const wchar_t* key, const std::wstring& value);

  os::Mutex m_mutex;  // also the lock of the LockedValue live members

  // Paths, built once by the constructor.
  std::wstring m_customIniPathW;
  std::string m_customIniPathA;
  std::string m_languagesIniPathA;

  // Settings loaded at construction.
  std::string m_markMode GUARDED_BY(m_mutex);
  int m_markColorHuabi GUARDED_BY(m_mutex) = 0;
  int m_markColorShuma GUARDED_BY(m_mutex) = 0;
  int m_markSizeTuchu GUARDED_BY(m_mutex) = 0;
  int m_markSizeShuma GUARDED_BY(m_mutex) = 0;
  int m_markSizeFangdajing GUARDED_BY(m_mutex) = 0;
  int m_markSizeHuabi GUARDED_BY(m_mutex) = 0;
  int m_markLight GUARDED_BY(m_mutex) = 0;
  std::string m_startup GUARDED_BY(m_mutex);
  std::string m_translateSwitch GUARDED_BY(m_mutex);
  std::string m_language GUARDED_BY(m_mutex);
  std::string m_translateTarget GUARDED_BY(m_mutex);
  std::string m_mainVer GUARDED_BY(m_mutex);
  std::string m_channel GUARDED_BY(m_mutex);
  std::string m_searchEngine GUARDED_BY(m_mutex);
  std::string m_recognitionEngine GUARDED_BY(m_mutex);
  std::string m_translateEngine GUARDED_BY(m_mutex);
  std::wstring m_displayLanguage GUARDED_BY(m_mutex);
  std::string m_getwordTarget GUARDED_BY(m_mutex);
  std::string m_getwordInputLan GUARDED_BY(m_mutex);
  std::string m_getwordSwitch GUARDED_BY(m_mutex);
  std::string m_mouseDpi GUARDED_BY(m_mutex);
  std::string m_mouseRate GUARDED_BY(m_mutex);
  std::wstring m_pid GUARDED_BY(m_mutex);
  std::wstring m_vid GUARDED_BY(m_mutex);
  std::wstring m_sn GUARDED_BY(m_mutex);
  std::string m_deviceType GUARDED_BY(m_mutex);
  std::string m_micState GUARDED_BY(m_mutex);
  std::string m_asrPtt GUARDED_BY(m_mutex);
  std::string m_asrLang GUARDED_BY(m_mutex);
  std::string m_testMic GUARDED_BY(m_mutex);
  std::string m_lightingEffect GUARDED_BY(m_mutex);
  std::string m_typeMode GUARDED_BY(m_mutex);
  std::string m_mouseType GUARDED_BY(m_mutex);
  std::string m_token GUARDED_BY(m_mutex);
  std::string m_deviceSn GUARDED_BY(m_mutex);
  std::string m_authData GUARDED_BY(m_mutex);
  std::string m_screenTargetLan GUARDED_BY(m_mutex);
  std::string m_screenInputLan GUARDED_BY(m_mutex);
  std::string m_screenSwitch GUARDED_BY(m_mutex);
  std::string m_gptContext GUARDED_BY(m_mutex);
  std::string m_saveData GUARDED_BY(m_mutex);
  // Only written to the file; kept for the run.
  std::wstring m_firmwareVersion GUARDED_BY(m_mutex);
  std::wstring m_leftSkEvent GUARDED_BY(m_mutex);

 public:
  // ---- live state -----------------------------------------------------------
  std::atomic<int> m_voiceMode{kVoiceModeTyping};  // a VoiceMode
  std::atomic<int> m_voiceIdle{0};
  std::atomic<bool> m_sessionEnded{false};
  std::atomic<int> m_presentationMode{0};
  LockedValue<std::vector<int>> m_penToolList{m_mutex};
  std::atomic<int> m_penKeyCount{0};
  LockedValue<std::vector<int>> m_modeCycleList{m_mutex};
  std::atomic<int> m_modeCycleIndex{0};
  std::atomic<int> m_cycleMode{0};
  std::atomic<int> m_voiceKeyStyleCount{0};
  std::atomic<int> m_voiceKeyStyle{0};
  LockedValue<std::wstring> m_detectedVid{m_mutex};
  LockedValue<std::wstring> m_detectedPid{m_mutex};
  LockedValue<std::wstring> m_macAddress{m_mutex};
  std::atomic<bool> m_deviceConnected{false};
  std::atomic<int> m_deviceFamily{5};  // DeviceFamily: 5 = disconnected
  std::atomic<int> m_modelIndex{0};
  std::atomic<bool> m_mouseLinked{false};
  std::atomic<int> m_audioRateMode{0};
  // Opened and dropped by the reader threads; senders take a share for one
  // write, so a dropped device is closed only after its last write.
  HidHandleSlot m_hidReceiver;
  HidHandleSlot m_hidBluetooth;
  LockedValue<std::vector<std::uint8_t>> m_authDataBuffer{m_mutex};
  std::atomic<int> m_syncTime{0};
  std::atomic<int> m_batteryLevel{0};
  std::atomic<int> m_lightColor{0};
  std::atomic<int> m_lightSpeed{0};
  std::atomic<int> m_lightBrightness{0};
  std::atomic<int> m_lightMode{0};
  LockedValue<std::string> m_otaProgressText{m_mutex};
  std::atomic<bool> m_asrConnected{false};
  std::atomic<bool> m_captureActive{false};
  LockedValue<std::string> m_serverAppKey{m_mutex};
  LockedValue<std::string> m_pLevel{m_mutex};
  LockedValue<std::string> m_lives{m_mutex};
  LockedValue<std::string> m_chatIeUrl{m_mutex};
  LockedValue<std::string> m_chatChromeUrl{m_mutex};
  std::atomic<bool> m_reportRateSupported{false};
  LockedValue<std::vector<std::string>> m_reportRates{m_mutex};
  std::atomic<int> m_isFirst{0};
  std::atomic<int> m_commandEditMode{0};
  LockedValue<CDuiString> m_commandEditName{m_mutex};
  std::atomic<bool> m_keyResetRequested{false};
  LockedValue<std::string> m_userTypeMode{m_mutex};
};

// The language slot (0 to 4) of the five-language message tables for a UI
// language value: "ZH_CN" 0, "VI_VN" 1, "ZH_TW" 3, "JA_JP" 4, anything else 2.
int GetMessageLanguageSlot(const std::wstring& uiLanguage);

// The pen colour table: ARGB colour of index 0 to 129, else opaque red.
int GetPenColor(int index);

// Body of the usage-report thread; the argument is ignored. Returns 0.
unsigned UsageReportThread(void* argument);

// Lower-case hexadecimal digits of the value's 32-bit pattern, no prefix.
std::string IntToStringStream(int value);
