#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/app_config.h"
#include "support/temp_folder.h"

namespace {

TEST(FirstRunDefaults, FollowTheDetectedLanguage) {
  const struct {
    const char* language;
    const char* translateTo;
    const char* search;
    const char* screenInput;
  } cases[] = {
      {"ZH_CN", "EN_US", "baidu", "ZH_CN"},  {"EN_US", "ZH_CN", "google", "EN_US"},
      {"JA_JP", "ZH_CN", "google", "JA_JP"}, {"VI_VN", "ZH_CN", "google", "VI_VN"},
      {"RU_RU", "ZH_CN", "yandex", "RU_RU"}, {"KO_KR", "ZH_CN", "google", "KO_KR"},
      {"ID_ID", "ZH_CN", "google", "ID_ID"}, {"FR_Fr", "ZH_CN", "google", "EN_US"},
      {"zh_cn", "ZH_CN", "google", "EN_US"},  // codes compare exactly
  };
  testsupport::ScopedProgramFolders folders;
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    ApplyFirstRunDefaults(*config, c.language);
    EXPECT_EQ(config->GetDisplayLanguage(), std::wstring(c.language, c.language + std::strlen(c.language)));
    EXPECT_EQ(config->GetLanguage(), c.language);
    EXPECT_EQ(config->GetTranslateTarget(), c.translateTo) << c.language;
    EXPECT_EQ(config->GetSearchEngine(), c.search) << c.language;
    EXPECT_EQ(config->GetScreenTargetLan(), c.language);
    EXPECT_EQ(config->GetScreenInputLan(), c.screenInput) << c.language;
    EXPECT_EQ(config->GetGetwordTarget(), c.language);
  }
}

}  // namespace
