#include <gtest/gtest.h>

#include "config/app_config.h"
#include "support/temp_folder.h"

namespace {

class AppConfigTablesTest : public ::testing::Test {
 protected:
  testsupport::ScopedProgramFolders folders_;
};

TEST_F(AppConfigTablesTest, MessagesAreLookedUpByLanguageSlot) {
  CAppConfig* config = CAppConfig::Instance();
  const auto errors = config->GetCommandErrorTexts();
  const auto prompts = config->GetVersionPromptTexts();
  ASSERT_EQ(errors.size(), 20u);
  ASSERT_EQ(prompts.size(), 20u);

  const struct {
    const wchar_t* language;
    int slot;
  } cases[] = {{L"ZH_CN", 0}, {L"VI_VN", 1}, {L"EN_US", 2}, {L"RU_RU", 2}, {L"", 2}, {L"ZH_TW", 3}, {L"JA_JP", 4}};
  for (const auto& c : cases) EXPECT_EQ(GetMessageLanguageSlot(c.language), c.slot) << c.language;

  const int english = GetMessageLanguageSlot(L"RU_RU");
  EXPECT_EQ(errors.at(5 * 0 + english), L"A command word cannot be empty");
  EXPECT_EQ(errors.at(5 * 3 + english), L"Reminder");
  const int vietnamese = GetMessageLanguageSlot(L"VI_VN");
  EXPECT_EQ(prompts.at(5 * 2 + vietnamese), L"Phiên bản hiện tại là phiên bản mới nhất");
  EXPECT_EQ(prompts.at(5 * 3 + vietnamese), L"Nâng cấp trực tuyến trợ lý giọng nói");
  EXPECT_EQ(prompts.at(4), prompts.at(9));
}

TEST_F(AppConfigTablesTest, IdentifierTablesHoldTheirRows) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->GetUiLocaleIds().size(), 26u);
  EXPECT_EQ(config->GetUiLocaleIds().at("ZH_TW"), "zh-TW");
  const auto actions = config->GetActionIds();
  EXPECT_EQ(actions.size(), 47u);
  EXPECT_EQ(actions.at(L"DEL_OPT"), 45);
  EXPECT_EQ(actions.at(L"Action_Game_Enhancement_Key"), 68);
  EXPECT_EQ(actions.count(L"Action_Unknown"), 0u);
  const auto engines = config->GetRecognitionEngineNames();
  EXPECT_EQ(engines.size(), 7u);
  EXPECT_EQ(engines.count(3), 0u);
  EXPECT_EQ(engines.at(7), "talvex_local_mic");
  const auto tips = config->GetTipTextTable();
  EXPECT_EQ(tips.size(), 19u);
  EXPECT_EQ(tips.at(13), tips.at(18));
  EXPECT_EQ(tips.at(kTipStart), L"id_software_tip_start_text");
  EXPECT_EQ(config->GetSearchEngineNames(), (std::map<int, std::string>{{1, "google"}, {3, "baidu"}}));
  const auto asr = config->GetAsrLanguageTable();
  EXPECT_EQ(asr.size(), 107u);
  EXPECT_EQ(asr.at("zh-HK"), "yue");
  EXPECT_EQ(asr.at("bg_BG"), "bul");
  EXPECT_EQ(asr.at("ara-XWW"), "ara");
  EXPECT_EQ(asr.at("es_VE"), "spa");
}

TEST_F(AppConfigTablesTest, ModeCycleResetDoesNotGrow) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->ResetModeCycle(), 3);
  EXPECT_EQ(config->ResetModeCycle(), 3);
  EXPECT_EQ(config->m_modeCycleList.Get(), (std::vector<int>{1, 2, 3}));
}

TEST_F(AppConfigTablesTest, BackendKindDecision) {
  const struct {
    const char* engine;
    const char* asrLang;
    const char* language;
    int kind;
  } cases[] = {
      {"talvex_local_mic", "on", "JA_JP", 3}, {"talvex_local_mic", "off", "ZH_CN", 3},
      {"xf", "off", "ZH_SC", 1},              {"xf", "off", "ZH_GD", 1},
      {"xf", "off", "EN_US", 1},              {"xf", "off", "JA_JP", 4},
      {"xf", "", "ZH_CN", 4},                 {"xf", "on", "ZH_CN", 4},
      {"", "off", "ZH_CN", 1},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    config->SetRecognitionEngine(c.engine);
    config->SetAsrLang(c.asrLang);
    config->SetLanguage(c.language);
    EXPECT_EQ(config->GetAsrBackendKind(), c.kind) << c.engine << "/" << c.asrLang << "/" << c.language;
  }
}

TEST_F(AppConfigTablesTest, LanguageFamily) {
  const struct {
    const char* language;
    int family;
  } cases[] = {{"ZH_GD", 2}, {"EN_US", 2}, {"xEN_", 2}, {"JA_JP", 1}, {"", 1}};
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    config->SetLanguage(c.language);
    EXPECT_EQ(config->GetLanguageFamily(), c.family) << c.language;
  }
}

TEST_F(AppConfigTablesTest, BrandedChannelStartsVoiceCommandsWithItsOwnTip) {
  testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                              std::string("[channel]\r\nchannel=") + kVoiceCommandTipChannel + "\r\n");
  CAppConfig* config = CAppConfig::Instance();
  config->m_voiceMode = 1;
  EXPECT_EQ(config->GetTipTextTable().at(kTipStart), L"id_software_tip_start_text_zhiling");
  config->m_voiceMode = 0;
  EXPECT_EQ(config->GetTipTextTable().at(kTipStart), L"id_software_tip_start_text");
}

}  // namespace
