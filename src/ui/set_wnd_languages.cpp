// The language combos: the UI language on the basic page and, on the
// languages page, recognition and the sources and targets of voice,
// word-capture and screen translation. Entries carry their language code as
// their control name; filling selects the stored code silently.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/ini_file.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/list_ui.h"

namespace {

// What the system's section reader is given: the whole buffer for every
// section but the translation targets'.
constexpr std::size_t kSectionBuffer = 10000;
constexpr std::size_t kTranslateTargetsBuffer = 2048;

// Fills one field per UI language; Vietnamese shows the English names, and so
// does Indonesian here (the list has no Indonesian names of its own).
LanguageItem ScreenSource(const wchar_t* code, const wchar_t* zhCn, const wchar_t* zhTw, const wchar_t* en,
                          const wchar_t* jp, const wchar_t* ru, const wchar_t* ko, const wchar_t* tr) {
  LanguageItem item;
  item.code = code;
  item.name = zhCn;
  item.nameTw = zhTw;
  item.nameEn = en;
  item.nameJp = jp;
  item.nameVi_vn = en;
  item.nameRu_ru = ru;
  item.nameKo_kr = ko;
  item.nameTr_tr = tr;
  item.nameId_id = en;
  return item;
}

const std::vector<LanguageItem>& ScreenSourceList() {
  static const std::vector<LanguageItem> list = {
      ScreenSource(L"auto", L"智能识别", L"智能識別", L"Auto", L"アダプティブ", L"Auto", L"Auto", L"Auto"),
      ScreenSource(L"ZH_CN", L"普通话（简体）", L"普通話(簡體)", L"Chinese (Simplified)", L"中国語簡体",
                   L"Мандаринский (упрощенный)", L"표준어(간 체)", L"Mandarin (Basitleştirilmiş)"),
      ScreenSource(L"EN_US", L"英语", L"英語（美國）", L"English (US)", L"英語（米国）", L"английский", L"영어.",
                   L"İngilizce"),
      ScreenSource(L"ZH_TW", L"普通话（繁体）", L"普通話(繁體)", L"Chinese (Taiwan)", L"中国語繁体",
                   L"Мандарин (традиционный)", L"표준어(번 체)", L"Mandarin (Geleneksel)"),
      ScreenSource(L"JA_JP", L"日语", L"日語", L"Japanese", L"日本語", L"Японский язык", L"일본말", L"Japonca"),
      ScreenSource(L"KO_KR", L"韩语", L"韓語", L"Korean", L"韓国語", L"корейский язык", L"한국어", L"Kore dili"),
      ScreenSource(L"ID_ID", L"印尼语", L"印尼語", L"Indonesian", L"インドネシア語", L"индонезийский",
                   L"인도네시아 인", L"Endonezya dili"),
      ScreenSource(L"DE_DE", L"德语", L"德語", L"German", L"ドイツ語", L"Немецкий", L"독일어", L"Almanca"),
      ScreenSource(L"FR_FR", L"法语", L"法語", L"French", L"フランス語", L"французкий язык", L"불어",
                   L"Fransızca"),
      ScreenSource(L"IT_IT", L"意大利语", L"意大利語", L"Italian", L"イタリア語", L"Итальянский", L"이탈리아 어",
                   L"İtalyanca"),
      ScreenSource(L"PT_PT", L"葡萄牙语", L"葡萄牙語", L"Portuguese", L"ポルトガル語", L"португальский ",
                   L"포르투갈 어", L"Portekizce"),
      ScreenSource(L"ES_ES", L"西班牙语", L"西班牙語", L"Spanish (International)", L"スペイン語", L"испанский",
                   L"스페인어", L"İspanyolca"),
      ScreenSource(L"NL_NL", L"荷兰语", L"荷蘭語", L"Dutch", L"オランダ語", L"Голландский", L"네덜란드 어",
                   L"Hollanda dili"),
  };
  return list;
}

// The word-capture source's first entry; only five UI languages name it.
LanguageItem AutoEntry() {
  LanguageItem item;
  item.code = L"auto";
  item.name = L"智能识别";
  item.nameTw = L"智能識別";
  item.nameEn = L"Auto";
  item.nameJp = L"アダプティブ";
  item.nameVi_vn = L"Auto";
  return item;
}

// The languages.ini section of the recognition engine; empty for an engine
// without one ("ms", an unknown or empty name).
std::string RecognitionSection(const std::string& engine) {
  std::map<int, std::string> names = CAppConfig::Instance()->GetRecognitionEngineNames();
  if (engine == names[0] || engine == names[7]) return "recognition_xf_lans";
  if (engine == names[1]) return "recognition_google_lans";
  if (engine == names[2]) return "recognition_ncs_lans";
  if (engine == names[5]) return "recognition_sh_lans";
  if (engine == names[6]) return "recognition_talvex_lans";
  return std::string();
}

// What one combo shows when the model gives it a list, and where it looks
// when the list is empty.
struct ComboSource {
  std::vector<LanguageItem> list;
  std::wstring current;
  std::string section;
  std::size_t sectionBuffer = kSectionBuffer;
};

ComboSource SourceOf(const std::wstring& name) {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  ComboSource source;
  const auto translationTargets = [&](std::string current) {
    source.list = model->GetTransLanguages();
    source.current = AnsiToWide(current);
    source.section = "get_translate_lans";
    source.sectionBuffer = kTranslateTargetsBuffer;
  };
  if (name == L"combo_ui_langs") {
    source.current = config->GetDisplayLanguage();
    source.section = "ui_lans";
  } else if (name == L"combo_recognition_lan" || name == L"combo_tranlate_input_lan") {
    source.list = model->GetLanguages();
    source.current = AnsiToWide(config->GetLanguage());
    source.section = RecognitionSection(config->GetRecognitionEngine());
  } else if (name == L"combo_tranlate_lan") {
    translationTargets(config->GetTranslateTarget());
  } else if (name == L"combo_getword_trans_input_langs") {
    source.list = model->GetTransLanguages();
    source.list.insert(source.list.begin(), AutoEntry());
    source.current = AnsiToWide(config->GetGetwordInputLan());
  } else if (name == L"combo_getword_trans_langs") {
    translationTargets(config->GetGetwordTarget());
  } else if (name == L"combo_screen_trans_input_langs") {
    source.list = ScreenSourceList();
    source.current = AnsiToWide(config->GetScreenInputLan());
  } else if (name == L"combo_screen_trans_langs") {
    translationTargets(config->GetScreenTargetLan());
  }
  return source;
}

CListLabelElementUI* NewEntry(const std::wstring& name, const std::wstring& text) {
  auto* entry = new CListLabelElementUI;
  entry->SetName(name.c_str());
  entry->SetText(text.c_str());
  entry->SetFixedHeight(30);
  return entry;
}

// The section's entries: "key=value" with "\u" escapes in either part; an
// entry without "=" is its own key and value.
void AddSectionEntries(CComboUI& combo, const std::string& section, std::size_t buffer) {
  if (section.empty()) return;
  const std::string path = CAppConfig::Instance()->GetLanguagesIniPath();
  for (const std::string& line : os::IniReadSection(path, section, buffer)) {
    const std::size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
    CListLabelElementUI* entry = NewEntry(AnsiToWide(UnescapeUnicode(key)), AnsiToWide(UnescapeUnicode(value)));
    entry->SetResourceText(true);
    combo.Add(entry);
  }
}

// The first entry named like code (any case), or -1.
int FindEntry(const CComboUI& combo, const std::wstring& code) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemAt(i)->GetName().CompareNoCase(code.c_str()) == 0) return i;
  }
  return -1;
}

// A Chinese variant the translation service takes only as Mandarin.
bool IsUntranslatedChineseVariant(const std::wstring& code) {
  if (code.find(L"ZH_") == std::wstring::npos) return false;
  return code != L"ZH_CN" && code != L"ZH_GD" && code != L"ZH_CA_HK" && code != L"ZH_TW";
}

}  // namespace

void CSetWnd::FillLanguageCombos(const std::wstring& name) {
  CControlUI* control = m_pm.FindControl(name.c_str());
  auto* combo = control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
  if (combo == nullptr) return;
  combo->RemoveAll();

  const ComboSource source = SourceOf(name);
  if (!source.list.empty()) {
    const std::wstring uiLanguage = CAppConfig::Instance()->GetDisplayLanguage();
    for (const LanguageItem& item : source.list) combo->Add(NewEntry(item.code, item.GetLocalizedName(uiLanguage)));
  } else {
    AddSectionEntries(*combo, source.section, source.sectionBuffer);
  }

  const int current = FindEntry(*combo, source.current);
  if (current >= 0) combo->SelectItemEx(current, false);

  if (name == L"combo_tranlate_input_lan" && IsUntranslatedChineseVariant(source.current)) {
    const int mandarin = FindEntry(*combo, L"ZH_CN");
    if (mandarin >= 0) combo->SelectItemEx(mandarin, false);
  }

  // The first start stores the first recognition language as the user's.
  if (current < 0 && combo->GetCount() > 0 && name == L"combo_recognition_lan" &&
      CAppConfig::Instance()->GetLanguage().empty()) {
    combo->SelectItemEx(0, false);
    CAppConfig::Instance()->SetLanguage(EscapeUnicode(combo->GetItemAt(0)->GetName().str()));
  }
}

void CSetWnd::FillLanguageCombosByKind(int kind) {
  static const std::array<const wchar_t*, 4> kSources = {L"combo_recognition_lan", L"combo_tranlate_input_lan",
                                                         L"combo_getword_trans_input_langs",
                                                         L"combo_screen_trans_input_langs"};
  static const std::array<const wchar_t*, 3> kTargets = {L"combo_tranlate_lan", L"combo_getword_trans_langs",
                                                         L"combo_screen_trans_langs"};
  static const std::array<const wchar_t*, 7> kAll = {
      L"combo_recognition_lan",     L"combo_tranlate_input_lan",        L"combo_tranlate_lan",
      L"combo_getword_trans_langs", L"combo_screen_trans_langs",        L"combo_getword_trans_input_langs",
      L"combo_screen_trans_input_langs"};
  if (kind == 0) {
    for (const wchar_t* name : kSources) FillLanguageCombos(name);
  } else if (kind == 1) {
    for (const wchar_t* name : kTargets) FillLanguageCombos(name);
  } else {
    for (const wchar_t* name : kAll) FillLanguageCombos(name);
  }
}
