// The language combos against languages.ini fixtures and the model's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/ini_file.h"
#include "os/window_system.h"
#include "settings_fixture.h"

namespace {

using Entries = std::vector<std::wstring>;

constexpr const wchar_t* kAllCombos[] = {
    L"combo_ui_langs",           L"combo_recognition_lan",      L"combo_tranlate_input_lan",
    L"combo_tranlate_lan",       L"combo_getword_trans_langs",  L"combo_screen_trans_langs",
    L"combo_getword_trans_input_langs", L"combo_screen_trans_input_langs"};

constexpr const char* kLanguagesIni =
    "[ui_lans]\n"
    "ZH_CN=\\u4e2d\\u6587\n"
    "EN_US=English\n"
    "[recognition_xf_lans]\n"
    "ZH_CN=\\u4e2d\\u6587\n"
    "EN_US=English\n"
    "[recognition_google_lans]\n"
    "JA_JP=id_lan_ja_jp_text\n"
    "[get_translate_lans]\n"
    "EN_US=English\n"
    "FR_FR\n";

class LanguageCombosTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    WriteLanguagesIni(kLanguagesIni);
  }

  // A model document with these recognition and translation lists (codes
  // with their English and Chinese names).
  static void LoadModelLists(const std::vector<std::string>& recognition, const std::vector<std::string>& translation) {
    const auto list = [](const std::vector<std::string>& codes) {
      std::string json;
      for (const std::string& code : codes) {
        if (!json.empty()) json += ",";
        json += R"({"code":")" + code + R"(","nameEn":"en-)" + code + R"(","name":"cn-)" + code + R"("})";
      }
      return "[" + json + "]";
    };
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(
        R"({"data":{"languages":)" + list(recognition) + R"(,"transLanguages":)" + list(translation) + "}}", "50"));
  }
};

TEST_F(LanguageCombosTest, WithoutModelListsTheRecognitionCombosReadTheEnginesSection) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetLanguage("EN_US");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  struct Case {
    const char* engine;
    Entries entries;
  };
  const Case cases[] = {
      // "\u" escapes resolved; the entry's text a resource text.
      {"xf", {L"ZH_CN=中文", L"*EN_US=English"}},
      {"talvex_local_mic", {L"ZH_CN=中文", L"*EN_US=English"}},
      {"google", {L"JA_JP=Japanese"}},
      {"ms", {}},
      {"XF", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    config->SetRecognitionEngine(c.engine);
    settings->FillLanguageCombosByKind(0);
    EXPECT_EQ(Shown(Combo(*settings, L"combo_recognition_lan")), c.entries) << c.engine;
    EXPECT_EQ(Shown(Combo(*settings, L"combo_tranlate_input_lan")), c.entries) << c.engine;
  }
}

TEST_F(LanguageCombosTest, TheFirstStartStoresTheFirstRecognitionLanguage) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetRecognitionEngine("xf");
  ASSERT_TRUE(config->GetLanguage().empty());
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Shown(Combo(*settings, L"combo_recognition_lan")), (Entries{L"*ZH_CN=中文", L"EN_US=English"}));
  EXPECT_EQ(Shown(Combo(*settings, L"combo_tranlate_input_lan")), (Entries{L"*ZH_CN=中文", L"EN_US=English"}));
  EXPECT_EQ(config->GetLanguage(), "ZH_CN");
  EXPECT_EQ(os::IniReadString((folders_.program() / "custom.ini").string(), "language", "language", "", 64),
            "ZH_CN");
  // A stored language that names no entry is left alone.
  config->SetLanguage("KO_KR");
  settings->FillLanguageCombosByKind(0);
  EXPECT_EQ(Combo(*settings, L"combo_recognition_lan")->GetCurSel(), -1);
  EXPECT_EQ(config->GetLanguage(), "KO_KR");
}

TEST_F(LanguageCombosTest, ChineseVariantsTheTranslationSourceShowsAsMandarin) {
  CAppConfig* config = CAppConfig::Instance();
  LoadModelLists({"ZH_SC", "ZH_CN", "ZH_GD", "EN_US"}, {"EN_US"});
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  struct Case {
    const char* language;
    int recognition;  // selected entries
    int translationSource;
  };
  for (const Case c : {Case{"ZH_SC", 0, 1}, Case{"ZH_GD", 2, 2}, Case{"zh_gd", 2, 2}, Case{"ZH_TW", -1, -1},
                       Case{"EN_US", 3, 3}}) {
    config->SetLanguage(c.language);
    settings->FillLanguageCombosByKind(0);
    EXPECT_EQ(Combo(*settings, L"combo_recognition_lan")->GetCurSel(), c.recognition) << c.language;
    EXPECT_EQ(Combo(*settings, L"combo_tranlate_input_lan")->GetCurSel(), c.translationSource) << c.language;
  }
}

TEST_F(LanguageCombosTest, TheAutoEntriesUnderAUiLanguageThatNamesOnlyOne) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetDisplayLanguage("RU_RU");
  config->SetScreenInputLan("Auto");
  config->SetGetwordInputLan("auto");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  // No translation list: the "auto" entry alone, nameless in Russian; no section read.
  EXPECT_EQ(Shown(Combo(*settings, L"combo_getword_trans_input_langs")), Entries{L"*auto="});
  const Entries screen = Shown(Combo(*settings, L"combo_screen_trans_input_langs"));
  ASSERT_EQ(screen.size(), 13u);
  EXPECT_EQ(screen[0], L"*auto=Auto");
  EXPECT_EQ(screen[1], L"ZH_CN=Мандаринский (упрощенный)");

  // The built-in list shows English names to Indonesian and to Vietnamese.
  for (const char* language : {"ID_ID", "VI_VN"}) {
    config->SetDisplayLanguage(language);
    settings->FillLanguageCombos(L"combo_screen_trans_input_langs");
    EXPECT_EQ(Shown(Combo(*settings, L"combo_screen_trans_input_langs"))[6], L"ID_ID=Indonesian") << language;
  }
}

TEST_F(LanguageCombosTest, KindFiveFillsWhatKindTwoFillsAndTheUiCombosOnlyByItsOwnCall) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetRecognitionEngine("xf");
  config->SetDisplayLanguage("EN_US");
  config->SetTranslateTarget("fr_fr");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  std::vector<Entries> afterKindTwo;
  for (const wchar_t* name : kAllCombos) {
    afterKindTwo.push_back(Shown(Combo(*settings, name)));
    Combo(*settings, name)->RemoveAll();
  }
  // A line without "=" is both the code and the text.
  EXPECT_EQ(afterKindTwo[3], (Entries{L"EN_US=English", L"*FR_FR=FR_FR"}));
  // The basic page's own filling put the UI languages in; kind 2 did not.
  EXPECT_EQ(afterKindTwo[0], (Entries{L"ZH_CN=中文", L"*EN_US=English"}));
  afterKindTwo[0].clear();

  settings->FillLanguageCombosByKind(5);
  for (std::size_t i = 0; i < std::size(kAllCombos); ++i) {
    EXPECT_EQ(Shown(Combo(*settings, kAllCombos[i])), afterKindTwo[i]) << kAllCombos[i];
  }
  settings->FillLanguageCombos(L"combo_ui_langs");
  EXPECT_EQ(Shown(Combo(*settings, L"combo_ui_langs")), (Entries{L"ZH_CN=中文", L"*EN_US=English"}));
  // A name the window has no combo of changes nothing.
  settings->FillLanguageCombos(L"combo_nothing");
}

TEST_F(LanguageCombosTest, ASectionLongerThanItsBufferIsCut) {
  std::string section;
  for (int i = 0; i < 300; ++i) section += "L" + std::to_string(1000 + i) + "=text" + std::to_string(1000 + i) + "\n";
  WriteLanguagesIni("[recognition_xf_lans]\n" + section + "[get_translate_lans]\n" + section);
  CAppConfig::Instance()->SetRecognitionEngine("xf");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  // 15 bytes an entry with its zero: all 300 fit the large buffer, 136 the
  // targets' 2048 bytes.
  EXPECT_EQ(Combo(*settings, L"combo_recognition_lan")->GetCount(), 300);
  const int targets = Combo(*settings, L"combo_tranlate_lan")->GetCount();
  EXPECT_GE(targets, 135);
  EXPECT_LE(targets, 136);
  EXPECT_EQ(Combo(*settings, L"combo_screen_trans_langs")->GetCount(), targets);
}

TEST_F(LanguageCombosTest, TheModelsListsReplaceTheSectionsWhenTheirNoticesArrive) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetRecognitionEngine("xf");
  config->SetLanguage("EN_US");
  config->SetDisplayLanguage("ZH_CN");
  config->SetGetwordTarget("JA_JP");
  CSetWnd* settings = CreateSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Shown(Combo(*settings, L"combo_getword_trans_langs")), (Entries{L"EN_US=English", L"FR_FR=FR_FR"}));

  // The loader posts both notices; the hub refills the two groups.
  LoadModelLists({"EN_US", "DE_DE"}, {"JA_JP", "KO_KR"});
  os::RunUntilIdle();
  EXPECT_EQ(Shown(Combo(*settings, L"combo_recognition_lan")), (Entries{L"*EN_US=cn-EN_US", L"DE_DE=cn-DE_DE"}));
  EXPECT_EQ(Shown(Combo(*settings, L"combo_getword_trans_langs")), (Entries{L"*JA_JP=cn-JA_JP", L"KO_KR=cn-KO_KR"}));
  EXPECT_EQ(Shown(Combo(*settings, L"combo_getword_trans_input_langs")),
            (Entries{L"auto=智能识别", L"JA_JP=cn-JA_JP", L"KO_KR=cn-KO_KR"}));
}

}  // namespace
