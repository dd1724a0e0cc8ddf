// The display names of the model's records by UI language.
#include <gtest/gtest.h>

#include <string>

#include "cloud/model_info_reader.h"
#include "config/app_config.h"
#include "support/temp_folder.h"

namespace {

LanguageItem Language() {
  LanguageItem item;
  item.code = L"DE_DE";
  item.name = L"德语";
  item.nameEn = L"German";
  item.nameJp = L"";  // empty: shown as it stands
  item.nameFr_fr = L"Allemand";
  item.nameTr_tr = L"Almanca";
  return item;
}

template <typename Record>
Record Named(const LanguageNames& names) {
  Record record;
  record.name = L"own";
  record.names = names;
  return record;
}

TEST(LocalizedNamesTest, EachRecordShowsTheUiLanguagesNameByItsOwnRule) {
  testsupport::ScopedProgramFolders folders;
  const LanguageNames names = {{"ZH_CN", L"中"}, {"FR_FR", L"fr"}, {"EN_US", L""}, {"TR_TR", L"tr"}, {"IT_IT", L"it"}};
  struct Case {
    const char* uiLanguage;
    std::wstring language, key, operation, command;
  };
  const Case cases[] = {
      {"ZH_CN", L"德语", L"中", L"中", L"中"},
      {"JA_JP", L"", L"own", L"own", L"own"},  // no fall-back from an empty field or a missing name
      {"PT_PT", L"German", L"own", L"own", L"own"},
      {"zh_cn", L"German", L"own", L"own", L"own"},
      {"FR_FR", L"Allemand", L"own", L"own", L"fr"},  // French only for commands
      {"IT_IT", L"", L"own", L"own", L"it"},
      {"EN_US", L"German", L"own", L"own", L"own"},  // an empty name is no name
      {"TR_TR", L"Almanca", L"tr", L"tr", L"tr"},
      {"", L"German", L"own", L"own", L"own"},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    config->SetDisplayLanguage(c.uiLanguage);
    EXPECT_EQ(Language().GetLocalizedName(), c.language) << c.uiLanguage;
    EXPECT_EQ(Named<KeyInfo>(names).GetLocalizedName(), c.key) << c.uiLanguage;
    EXPECT_EQ(Named<KeyOperation>(names).GetLocalizedName(), c.operation) << c.uiLanguage;
    EXPECT_EQ(Named<KeyCommand>(names).GetLocalizedName(), c.command) << c.uiLanguage;
  }
}

}  // namespace
