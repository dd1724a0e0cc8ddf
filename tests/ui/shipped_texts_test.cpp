// The shipped languages.ini and the layouts of the settings and tip windows name only text
// ids that every language file of the skin holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "os/codepage.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace {

// The ids the lists and the layouts use.
std::set<std::string> UsedTextIds() {
  std::set<std::string> ids;
  const std::string ini = testsupport::ReadFileBytes(std::filesystem::path(TALVEX_DATA_DIR) / "languages.ini");
  for (const char* section : {"ui_lans", "recognition_xf_lans", "recognition_google_lans", "recognition_ncs_lans",
                              "recognition_sh_lans", "recognition_talvex_lans"}) {
    const std::vector<std::string> lines = os::IniSectionLines(ini, section);
    EXPECT_FALSE(lines.empty()) << section;
    for (const std::string& line : lines) ids.insert(line.substr(line.find('=') + 1));
  }
  const std::regex textId(R"(%\[([a-z0-9_]+)\])");
  for (const char* layout : {"set.xml", "msitem.xml", "msitem_rate.xml", "msitem_switch.xml", "tipMsg.xml",
                             "listitem_title.xml", "listitem.xml", "listitem_soft.xml", "listitem_reci.xml"}) {
    const std::string xml = testsupport::ReadFileBytes(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / layout);
    for (std::sregex_iterator it(xml.begin(), xml.end(), textId), end; it != end; ++it) ids.insert((*it)[1]);
  }
  ids.insert("id_system_switch_twinkle_switch_text");
  // The diagnosis page's tips.
  for (int i = 1; i <= 8; ++i) ids.insert("id_software_common_quesion_" + std::to_string(i) + "_text");
  return ids;
}

TEST(ShippedTextsTest, EveryLanguageFileHoldsEveryTextIdTheSettingsWindowShows) {
  const std::set<std::string> ids = UsedTextIds();
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
  CResourceManager* resources = CResourceManager::GetInstance();
  for (const wchar_t* file : {L"lan_cn.xml", L"lan_cht.xml", L"lan_en.xml", L"lan_jp.xml", L"lan_vi.xml",
                              L"lan_ru.xml", L"lan_ko.xml", L"lan_id.xml", L"lan_tr.xml"}) {
    ASSERT_TRUE(resources->LoadLanguage(file));
    for (const std::string& id : ids) {
      const std::optional<CDuiString> text = resources->FindText(os::DecodeUtf8(id).c_str());
      EXPECT_TRUE(text && !text->IsEmpty()) << id << " in " << os::EncodeUtf8(file);
    }
  }
  CPaintManagerUI::SetResourcePath(L"");
}

}  // namespace
