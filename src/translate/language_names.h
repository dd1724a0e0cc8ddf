// The name a translation language shows under in the program's UI language,
// and the entry that shows it in a language combo.
#pragma once

#include <string>

#include "cloud/model_info_reader.h"
#include "uilib/list_ui.h"

// The entry's name for the UI language, for the eight languages an entry
// carries names for; its Chinese name for any other.
const std::wstring& LanguageDisplayName(const LanguageItem& item, const std::wstring& uiLanguage);

// A combo entry for a language: named by its code, showing text.
CListLabelElementUI* NewLanguageElement(const std::wstring& code, const std::wstring& text);
