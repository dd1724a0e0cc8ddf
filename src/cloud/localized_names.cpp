// The display names of the model's records in the UI language. The UI
// language code compares exactly: "zh_cn" is no Chinese.
#include <array>
#include <string_view>

#include "cloud/model_info_reader.h"
#include "config/app_config.h"
#include "config/text_helpers.h"

namespace {

std::wstring UiLanguage() { return CAppConfig::Instance()->GetDisplayLanguage(); }

// The languages a key or a press kind shows from its names; a command shows
// five more.
constexpr std::array<std::string_view, 10> kKeyLanguages = {"ZH_CN", "ZH_TW", "EN_US", "JA_JP", "VI_VN",
                                                            "DE_DE", "KO_KR", "RU_RU", "ID_ID", "TR_TR"};
constexpr std::array<std::string_view, 5> kMoreCommandLanguages = {"IT_IT", "ES_ES", "AR_SA", "HI_IN", "FR_FR"};

template <std::size_t N>
bool Lists(const std::array<std::string_view, N>& codes, const std::string& code) {
  for (std::string_view listed : codes) {
    if (listed == code) return true;
  }
  return false;
}

std::wstring FromNames(const LanguageNames& names, const std::wstring& name, bool shown, const std::string& code) {
  if (!shown) return name;
  const auto it = names.find(code);
  return it != names.end() && !it->second.empty() ? it->second : name;
}

}  // namespace

std::wstring LanguageItem::GetLocalizedName() const { return GetLocalizedName(UiLanguage()); }

std::wstring LanguageItem::GetLocalizedName(const std::wstring& uiLanguage) const {
  static const std::array<std::pair<std::wstring_view, std::wstring LanguageItem::*>, 15> kFields = {{
      {L"ZH_CN", &LanguageItem::name},      {L"ZH_TW", &LanguageItem::nameTw},
      {L"EN_US", &LanguageItem::nameEn},    {L"JA_JP", &LanguageItem::nameJp},
      {L"VI_VN", &LanguageItem::nameVi_vn}, {L"IT_IT", &LanguageItem::nameIt_it},
      {L"ES_ES", &LanguageItem::nameEs_es}, {L"AR_SA", &LanguageItem::nameAr_sa},
      {L"DE_DE", &LanguageItem::nameDe_de}, {L"KO_KR", &LanguageItem::nameKo_kr},
      {L"HI_IN", &LanguageItem::nameHi_in}, {L"FR_FR", &LanguageItem::nameFr_fr},
      {L"RU_RU", &LanguageItem::nameRu_ru}, {L"ID_ID", &LanguageItem::nameId_id},
      {L"TR_TR", &LanguageItem::nameTr_tr},
  }};
  for (const auto& [code, field] : kFields) {
    if (code == uiLanguage) return this->*field;
  }
  return nameEn;
}

std::wstring KeyInfo::GetLocalizedName() const {
  const std::string code = WideToAnsi(UiLanguage());
  return FromNames(names, name, Lists(kKeyLanguages, code), code);
}

std::wstring KeyOperation::GetLocalizedName() const {
  const std::string code = WideToAnsi(UiLanguage());
  return FromNames(names, name, Lists(kKeyLanguages, code), code);
}

std::wstring KeyCommand::GetLocalizedName() const {
  const std::string code = WideToAnsi(UiLanguage());
  return FromNames(names, name, Lists(kKeyLanguages, code) || Lists(kMoreCommandLanguages, code), code);
}
