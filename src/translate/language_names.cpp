#include "translate/language_names.h"

#include <utility>

namespace {
constexpr int kItemMinHeight = 34;
}  // namespace

const std::wstring& LanguageDisplayName(const LanguageItem& item, const std::wstring& uiLanguage) {
  static const std::pair<const wchar_t*, std::wstring LanguageItem::*> kNames[] = {
      {L"ZH_CN", &LanguageItem::name},      {L"ZH_TW", &LanguageItem::nameTw},
      {L"EN_US", &LanguageItem::nameEn},    {L"JA_JP", &LanguageItem::nameJp},
      {L"VI_VN", &LanguageItem::nameVi_vn}, {L"ID_ID", &LanguageItem::nameId_id},
      {L"KO_KR", &LanguageItem::nameKo_kr}, {L"TR_TR", &LanguageItem::nameTr_tr},
  };
  for (const auto& [code, field] : kNames) {
    if (uiLanguage == code) return item.*field;
  }
  return item.name;
}

CListLabelElementUI* NewLanguageElement(const std::wstring& code, const std::wstring& text) {
  auto* element = new CListLabelElementUI;
  element->SetName(code.c_str());
  element->SetText(text.c_str());
  element->SetMinHeight(kItemMinHeight);
  return element;
}
