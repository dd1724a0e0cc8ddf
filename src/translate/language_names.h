// The name a translation language shows under in the program's UI language.
#pragma once

#include <string>

#include "cloud/model_info_reader.h"

// The entry's name for the UI language, for the eight languages an entry
// carries names for; its Chinese name for any other.
const std::wstring& LanguageDisplayName(const LanguageItem& item, const std::wstring& uiLanguage);
