// The literal tables: localized messages, locale and engine names, action
// ids, tip texts, speech-language codes, and the classifications computed
// from the settings. Each table is built anew on every call.
#include "config/app_config.h"

#include <array>

namespace {

// Entries of a five-language table: key = 5 x message + language slot, the
// slots being Simplified Chinese, Vietnamese, English, Traditional Chinese,
// Japanese.
using FiveLanguages = std::array<const wchar_t*, 5>;

std::map<int, std::wstring> BuildMessageTable(std::initializer_list<FiveLanguages> messages) {
  std::map<int, std::wstring> table;
  int message = 0;
  for (const FiveLanguages& texts : messages) {
    for (int slot = 0; slot < 5; ++slot) table.emplace(5 * message + slot, texts[slot]);
    ++message;
  }
  return table;
}

}  // namespace

int GetMessageLanguageSlot(const std::wstring& uiLanguage) {
  if (uiLanguage == L"ZH_CN") return 0;
  if (uiLanguage == L"ZH_TW") return 3;
  if (uiLanguage == L"EN_US") return 2;
  if (uiLanguage == L"JA_JP") return 4;
  if (uiLanguage == L"VI_VN") return 1;
  return 2;
}

std::map<int, std::wstring> CAppConfig::GetCommandErrorTexts() {
  return BuildMessageTable({
      {L"指令词不能为空", L"Từ hướng dẫn không được để trống", L"A command word cannot be empty",
       L"指令詞不能為空", L"指令の言葉が空になることはできません"},
      {L"请选择功能类型", L"Vui lòng chọn loại chức năng", L"Please select the function type",
       L"請選擇功能類型", L"機能タイプを選択してください"},
      {L"指令执行路径不能为空", L"Đường dẫn thực thi lệnh không được để trống",
       L"The command execution path cannot be empty", L"指令執行路徑不能為空",
       L"コマンドの実行経路は空になることはできません"},
      {L"温馨提示", L"Lời khuyên", L"Reminder", L"溫馨提示", L"暖かさのヒント"},
  });
}

std::map<int, std::wstring> CAppConfig::GetVersionPromptTexts() {
  return BuildMessageTable({
      {L"语音助手发现新版本，请升级，点击确认程序后台自动下载",
       L"Trợ lý giọng nói đã tìm thấy phiên bản mới, vui lòng nâng cấp",
       L"Find a new version, please upgrade, click the confirmation program back background automatically "
       L"download",
       L"語音助手找到新版本，請陞級，點擊確認程式後臺自動下載",
       L"新しいバージョンを見つけて、アップグレードしてください。"},
      {L"发现新版本，请升级", L"Một phiên bản mới được tìm thấy, vui lòng nâng cấp",
       L"Find a new version, please upgrade", L"找到新版本，請陞級",
       L"新しいバージョンを見つけて、アップグレードしてください。"},
      {L"当前版本为最新版本", L"Phiên bản hiện tại là phiên bản mới nhất",
       L"The current version is the latest version", L"當前版本為最新版本",
       L"現在のバージョンは最新バージョンです"},
      {L"语音助手在线升级", L"Nâng cấp trực tuyến trợ lý giọng nói", L"Online update", L"語音助手線上升級",
       L"オンラインアップ"},
  });
}

std::map<std::string, std::string> CAppConfig::GetUiLocaleIds() {
  return {
      {"AR_EG", "ar"}, {"ET_ET", "et"}, {"BG_BG", "bg"}, {"PL_PL", "pl"}, {"DA_DK", "da"},
      {"DE_DE", "de"}, {"RU_RU", "ru"}, {"FR_FR", "fr"}, {"FI_FI", "fi"}, {"KO_KR", "ko"},
      {"NL_NL", "nl"}, {"CS_CZ", "cs"}, {"RO_RO", "ro"}, {"PT_PT", "pt"}, {"JA_JP", "ja"},
      {"SV_SE", "sv"}, {"SL_SI", "sl"}, {"TH_TH", "th"}, {"ES_ES", "es"}, {"EL_GR", "el"},
      {"HU_HU", "hu"}, {"ZH_CN", "zh"}, {"EN_US", "en"}, {"IT_IT", "it"}, {"VI_VN", "vi"},
      {"ZH_TW", "zh-TW"},
  };
}

int CAppConfig::ResetModeCycle() {
  return m_modeCycleList.Update([](std::vector<int>& list) {
    list.assign({1, 2, 3});
    return static_cast<int>(list.size());
  });
}

std::map<std::wstring, int> CAppConfig::GetActionIds() {
  return {
      {L"Action_VI", 1},
      {L"Action_VS", 2},
      {L"Action_VT", 3},
      {L"Action_OW", 4},
      {L"Action_OF", 5},
      {L"Action_OFJ", 6},
      {L"Action_ST", 7},
      {L"Action_FT", 8},
      {L"Action_VI_VT", 9},
      {L"Action_VI_VT_CHANGE", 10},
      {L"Action_GPT", 11},
      {L"Action_LeftKey_OneClick", 33},
      {L"Action_RightKey_OneClick", 34},
      {L"Action_CenterKey_OneClick", 35},
      {L"Action_forward", 36},
      {L"Action_back", 37},
      {L"Action_LeftKey_DoubleClick", 38},
      {L"Action_ScrollUp", 39},
      {L"Action_ScrollDown", 40},
      {L"Action_ScrollLeft", 41},
      {L"Action_ScrollRight", 42},
      {L"GO_HOME", 43},
      {L"Action_ENTER", 44},
      {L"DEL_OPT", 45},
      {L"Action_DPI", 46},
      {L"Action_DPI-", 47},
      {L"Action_DPI+", 48},
      {L"Action_Volume_Down", 49},
      {L"Action_Volume_Up", 50},
      {L"Action_Volume_OFF", 51},
      {L"Action_OpenPlayer", 52},
      {L"Action_PlayOrPause", 53},
      {L"Action_Play_Next", 54},
      {L"Action_Play_Previous", 55},
      {L"Action_StopPlay", 56},
      {L"Action_Brightness_Increase", 57},
      {L"Action_Brightness_Reduction", 58},
      {L"Action_OpenCalculator", 59},
      {L"Action_OpenComputer", 60},
      {L"Action_Open_HomePage", 61},
      {L"Action_Email", 62},
      {L"Action_Refresh", 63},
      {L"Action_W_TAB", 64},
      {L"Action_copy", 65},
      {L"Action_paste", 66},
      {L"Action_Keyboard_Key_Combination", 67},
      {L"Action_Game_Enhancement_Key", 68},
  };
}

std::map<int, std::string> CAppConfig::GetRecognitionEngineNames() {
  return {{0, "xf"}, {1, "google"}, {2, "nuance"}, {4, "ms"}, {5, "sh"}, {6, "talvex"}, {7, kLocalMicEngineName}};
}

std::map<int, std::wstring> CAppConfig::GetTipTextTable() {
  const bool commandTip = GetChannel() == kVoiceCommandTipChannel && m_voiceMode == kVoiceModeCommand;
  return {
      {kTipStart, commandTip ? L"id_software_tip_start_text_zhiling" : L"id_software_tip_start_text"},
      {kTipNoResult, L"id_software_tip_not_result_text"},
      {kTipProcessing, L"id_software_tip_processing_text"},
      {kTipLetGoTooFast, L"id_software_tip_let_go_too_fast_text"},
      {kTipNoElectricity, L"id_software_tip_no_electricity_text"},
      {kTipTimeout, L"id_software_tip_timeout_text"},
      {kTipServiceError, L"id_software_tip_service_error_text"},
      {kTipMismatchError, L"id_software_tip_mismatch_error_text"},
      {kTipMouseClose, L"id_software_tip_mouse_close_text"},
      {kTipNetworkError, L"id_software_tip_network_error_text"},
      {kTipModeType, L"id_software_tip_mode_type_text"},
      {kTipModeTrans, L"id_software_tip_mode_trans_text"},
      {kTipLetGoInvalid, L"id_software_tip_let_go_invalid_text"},
      {kTipDeviceDisconnect, L"id_software_tip_device_disconnect_text"},
      {kTipDeviceConnect, L"id_software_tip_device_connect_text"},
      {kTipMicState, L"id_software_tip_mic_state_text"},
      {kTipMicInitState, L"id_software_tip_mic__init_state_text"},
      {kTipLetGoInvalidAgain, L"id_software_tip_let_go_invalid_text"},
      {kTipServiceClose, L"id_software_tip_service_close_text"},
  };
}

std::map<int, std::string> CAppConfig::GetSearchEngineNames() { return {{3, "baidu"}, {1, "google"}}; }

std::map<std::string, std::string> CAppConfig::GetAsrLanguageTable() {
  struct Group {
    const char* code;
    std::initializer_list<const char*> keys;
  };
  const Group groups[] = {
      {"en", {"enEnglish", "en_AU", "en_CA", "en_GH", "en_GB", "en_IN", "en_IE", "en_KE", "en_NZ", "en_NG",
              "en_PH", "en_ZA", "en_TZ", "en_US", "eng-USA"}},
      {"zh", {"enChinese", "ensichuan", "enshanghai", "enminnan", "enkejia", "cmn_Hans_CN", "cmn_Hans_HK",
              "cmn-CHN"}},
      {"yue", {"enYue", "yue_Hant_HK", "yue-CHN", "zh-HK"}},
      {"cht", {"enCht", "cmn_Hant_TW", "cmn-TWN"}},
      {"spa", {"es_AR", "es_BO", "es_CL", "es_CO", "es_CR", "es_EC", "es_SV", "es_ES", "es_US", "es_GT",
               "es_HN", "es_MX", "es_NI", "es_PA", "es_PY", "es_PE", "es_PR", "es_DO", "es_UY", "es_VE",
               "spa-ESP"}},
      {"ara", {"ar_IL", "ar_JO", "ar_AE", "ar_BH", "ar_DZ", "ar_SA", "ar_IQ", "ar_KW", "ar_MA", "ar_TN",
               "ar_OM", "ar_PS", "ar_QA", "ar_LB", "ar_EG", "ara-XWW"}},
      {"jp", {"ja_JP", "jpn-JPN"}},
      {"kor", {"ko_KR", "kor-KOR"}},
      {"fra", {"fr_CA", "fr_FR", "fra-FRA"}},
      {"th", {"th_TH", "tha-THA"}},
      {"ru", {"ru_RU", "rus-RUS"}},
      {"pt", {"pt_BR", "pt_PT", "por-PRT"}},
      {"de", {"de_DE", "deu-DEU"}},
      {"it", {"it_IT", "ita-ITA"}},
      {"el", {"el_GR", "ell-GRC"}},
      {"nl", {"nl_NL", "nld-NLD"}},
      {"pl", {"pl_PL", "pol-POL"}},
      {"bul", {"bg_BG"}},
      {"dan", {"da_DK", "dan-DNK"}},
      {"fin", {"fi_FI", "fin-FIN"}},
      {"cs", {"cs_CZ", "ces-CZE"}},
      {"rom", {"ro_RO", "ron-ROU"}},
      {"slo", {"sl_SI"}},
      {"swe", {"sv_SE", "swe-SWE"}},
      {"hu", {"hu_HU", "hun-HUN"}},
      {"vie", {"vi_VN", "vie-VNM"}},
  };
  std::map<std::string, std::string> table;
  for (const Group& group : groups) {
    for (const char* key : group.keys) table.emplace(key, group.code);
  }
  return table;
}

AsrBackendKind CAppConfig::GetAsrBackendKind() {
  if (GetRecognitionEngine() == kLocalMicEngineName) return kAsrBackendLocalMic;
  if (GetAsrLang() != "off") return kAsrBackendDeviceStream;
  const std::string language = GetLanguage();
  if (language == "ZH_GD" || language == "ZH_SC" || language == "ZH_CN" || language == "EN_US") {
    return kAsrBackendXfEngine;
  }
  return kAsrBackendDeviceStream;
}

int CAppConfig::GetLanguageFamily() {
  const std::string language = GetLanguage();
  return language.find("ZH_") != std::string::npos || language.find("EN_") != std::string::npos ? 2 : 1;
}
