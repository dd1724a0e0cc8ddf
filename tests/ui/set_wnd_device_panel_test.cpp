// The mouse page's key rows: what they list, which command each selects,
// and what the rebuild writes to the local choice file or sends again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/ini_file.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/fake_maker_api.h"
#include "support/temp_folder.h"
#include "uilib/container_ui.h"
#include "uilib/list_ui.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

constexpr const char* kAdd = "/api/addCustomerKey";

// One key of the document: its name and its press kinds, each given as its
// operation with the commands as JSON.
std::string Key(const std::string& key, const std::string& operations) {
  return R"({"key":")" + key + R"(","name":")" + key + R"(","childs":[)" + operations + "]}";
}
std::string Press(const std::string& operation, const std::string& commands, const std::string& name = "Short") {
  return R"({"operation":")" + operation + R"(","name":")" + name + R"(","childs":[)" + commands + "]}";
}
std::string Command(const std::string& cmd, int first, const std::string& attr0 = "") {
  return R"({"cmd":")" + cmd + R"(","name":")" + cmd + R"(","first":)" + std::to_string(first) + R"(,"attr0":")" +
         attr0 + R"(","opId":5,"cmdId":6,"keyId":7})";
}
std::string Product(const std::string& keys) {
  return R"({"status":0,"data":{"id":9,"name":"p","keyInfos":[)" + keys + "]}}";
}

class DevicePanelTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetSn(L"SN77");
    config->SetVid(L"248A");
    config->SetPid(L"8266");
    config->SetMouseType("50");
    config->SetDisplayLanguage("EN_US");
    config->m_modelIndex = -1;
    config->m_keyResetRequested = false;
    std::filesystem::create_directories(folders_.program() / "Mouse");
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
  }
  void TearDown() override {
    CAppConfig::Instance()->m_keyResetRequested = false;
    SettingsTest::TearDown();
  }

  void Load(const std::string& keys) { ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(Product(keys), "50")); }

  std::filesystem::path MouseIni() const { return folders_.program() / "Mouse" / "SN77mouse.ini"; }
  std::wstring Stored(const std::string& section, const char* key) const {
    return os::IniReadString(os::PathToWide(MouseIni()), AnsiToWide(section), AnsiToWide(key), L"<absent>", 2048);
  }

  CContainerUI* Panel() {
    return static_cast<CContainerUI*>(settings_->GetPaintManager().FindControl(L"mouse_panel")->GetInterface(L"Container"));
  }
  CControlUI* Find(const wchar_t* name) { return settings_->GetPaintManager().FindControl(name); }

  // The combos of the key rows, in order.
  std::vector<CComboUI*> KeyCombos() {
    std::vector<CComboUI*> combos;
    for (int i = 0; i < Panel()->GetCount(); ++i) {
      auto* row = static_cast<CContainerUI*>(Panel()->GetItemAt(i)->GetInterface(L"Container"));
      if (row == nullptr) continue;
      for (int j = 0; j < row->GetCount(); ++j) {
        if (auto* combo = static_cast<CComboUI*>(row->GetItemAt(j)->GetInterface(L"Combo"))) combos.push_back(combo);
      }
    }
    return combos;
  }
  // "cmd" per entry, the selected one marked with "*".
  static std::vector<std::wstring> Entries(CComboUI* combo) {
    std::vector<std::wstring> entries;
    for (int i = 0; i < combo->GetCount(); ++i) {
      entries.push_back((i == combo->GetCurSel() ? L"*" : L"") + combo->GetItemAt(i)->GetUserData().str());
    }
    return entries;
  }
  // Each item of the panel: a title's text, or "row:" + the row's user data.
  std::vector<std::wstring> Layout() {
    std::vector<std::wstring> items;
    for (int i = 0; i < Panel()->GetCount(); ++i) {
      CControlUI* item = Panel()->GetItemAt(i);
      items.push_back(item->GetInterface(L"Container") != nullptr ? L"row:" + item->GetUserData().str()
                                                                   : item->GetText().str());
    }
    return items;
  }

  testsupport::FakeMakerApi api_;
  uitest::MainWindowRecorder main_;
  CSetWnd* settings_ = nullptr;
};

TEST_F(DevicePanelTest, EachRowReconcilesTheServersAssignmentWithTheLocalChoice) {
  // Each case its own key: a resend is remembered by the model for its path.
  struct Case {
    const char* name;
    std::string key;
    std::string commands;
    const char* localIni;  // the section's lines; null for none
    bool reset;
    std::vector<std::wstring> entries;
    std::wstring storedType, storedValue;  // after the rebuild
    bool sentAgain;
    const char* sentAttr0;
  };
  const std::string assigned = Command("Action_VI", 1, "vi") + "," + Command("Action_OW", 0, "https://ow.test/");
  const std::vector<Case> cases = {
      {"no local choice", "a_key", assigned, nullptr, false, {L"*Action_VI", L"Action_OW"}, L"Action_VI", L"vi", false,
       ""},
      {"an equal local choice", "b_key", assigned, "cmdType=Action_VI\ncmdValue=kept\n", false,
       {L"*Action_VI", L"Action_OW"}, L"Action_VI", L"kept", false, ""},
      {"a different local choice", "c_key", assigned, "cmdType=Action_OW\ncmdValue=https://mine.test/\n", false,
       {L"Action_VI", L"*Action_OW"}, L"Action_OW", L"https://mine.test/", true, "https://mine.test/"},
      {"a local choice in another letter case", "d_key", assigned, "cmdType=action_ow\ncmdValue=\n", false,
       {L"Action_VI", L"*Action_OW"}, L"action_ow", L"", true, nullptr},
      {"after a key reset", "e_key", assigned, "cmdType=Action_OW\ncmdValue=https://mine.test/\n", true,
       {L"*Action_VI", L"Action_OW"}, L"Action_VI", L"vi", false, ""},
      {"no command assigned", "f_key", Command("Action_VI", 0) + "," + Command("Action_OW", 0), nullptr, false,
       {L"*Action_VI", L"Action_OW"}, L"<absent>", L"<absent>", false, ""},
      {"a stored type no entry has", "g_key", assigned, "cmdType=Action_XX\ncmdValue=x\n", false,
       {L"*Action_VI", L"Action_OW"}, L"Action_XX", L"x", false, ""},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string section = c.key + "|sk";
    std::filesystem::remove(MouseIni());
    if (c.localIni != nullptr) WriteFileBytes(MouseIni(), "[" + section + "]\n" + c.localIni);
    const std::string before = ReadFileBytes(MouseIni());
    CAppConfig::Instance()->m_keyResetRequested = c.reset;
    Load(Key(c.key, Press("sk", c.commands)));

    settings_->RefreshDevicePanel(true);

    const std::vector<CComboUI*> combos = KeyCombos();
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(Entries(combos[0]), c.entries);
    EXPECT_EQ(combos[0]->GetUserData(), AnsiToWide(section));
    EXPECT_EQ(Stored(section, "cmdType"), c.storedType);
    EXPECT_EQ(Stored(section, "cmdValue"), c.storedValue);
    if (c.storedType == L"Action_VI" && c.localIni != nullptr && !c.reset) {
      EXPECT_EQ(ReadFileBytes(MouseIni()), before);
    }
    const bool resent = CModelConfig::Instance()->GetCommandBindings().count(AnsiToWide(section)) > 0;
    EXPECT_EQ(resent, c.sentAgain);
    if (c.sentAgain) {
      ASSERT_TRUE(api_.WaitForRequests(kAdd, ++sent, std::chrono::seconds(5)));
      if (c.sentAttr0 != nullptr) {
        bool found = false;
        for (const auto& request : api_.Requests(kAdd)) found = found || request.Field("attr0") == c.sentAttr0;
        EXPECT_TRUE(found);
      }
    }
  }
  // Nothing went out but the resends.
  EXPECT_EQ(api_.Requests(kAdd).size(), sent);
}

TEST_F(DevicePanelTest, TheRowsFollowTheKeysAndPressKindsInOrder) {
  Load(Key("voice_key", Press("sk", Command("Action_VI", 1)) + "," + Press("", Command("Action_GPT", 1), "")) + "," +
       Key("left_key", Press("sk", Command("Action_L", 1)) + "," + Press("dk", Command("Action_D", 1))));
  os::RunUntilIdle();  // the loader's notice and its rebuild
  main_.messages.clear();
  CAppConfig::Instance()->SetWakeupHotKey(L"5");

  settings_->RefreshDevicePanel(true);

  EXPECT_EQ(Layout(), (std::vector<std::wstring>{L"voice_key", L"row:sk", L"row:", L"left_key", L"row:sk", L"row:dk"}));
  const std::vector<CComboUI*> combos = KeyCombos();
  ASSERT_EQ(combos.size(), 4u);
  // An empty press kind gives the bare key name; standard buttons are named by their path.
  std::vector<std::wstring> paths, names;
  for (CComboUI* combo : combos) {
    paths.push_back(combo->GetUserData().str());
    names.push_back(combo->GetName().str());
  }
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"voice_key|sk", L"voice_key", L"left_key|sk", L"left_key|dk"}));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"msitem_combo", L"msitem_combo", L"left_key|sk", L"left_key|dk"}));
  // The unnamed press kind's row asks for a choice.
  auto* unnamed = static_cast<CContainerUI*>(Panel()->GetItemAt(2)->GetInterface(L"Container"));
  EXPECT_EQ(unnamed->FindSubControl(L"msitem_title")->GetText(), L"请选择");
  EXPECT_EQ(Panel()->GetItemAt(0)->GetFixedHeight(), 36);  // the title style's height

  EXPECT_EQ(CAppConfig::Instance()->GetWakeupHotKey(), L"0");
  os::RunUntilIdle();
  EXPECT_EQ(main_.Count(UM_INSTALL_INPUT_HOOKS), 2);
  EXPECT_TRUE(Find(L"btn_ai_in")->IsOwnVisible());
  EXPECT_FALSE(Find(L"uconnected_pic")->IsOwnVisible());
}

TEST_F(DevicePanelTest, AnUnforcedCallOnAFullPageChangesNothing) {
  Load(Key("voice_key", Press("sk", Command("Action_VI", 1))));
  settings_->RefreshDevicePanel(true);
  Panel()->GetItemAt(0)->SetTag(99);
  Find(L"hot_key_combo")->SetVisible(true);

  settings_->RefreshDevicePanel(false);

  EXPECT_EQ(Panel()->GetItemAt(0)->GetTag(), 99u);
  EXPECT_TRUE(Find(L"hot_key_combo")->IsOwnVisible());
  // Forced, the page is built anew.
  settings_->RefreshDevicePanel(true);
  EXPECT_NE(Panel()->GetItemAt(0)->GetTag(), 99u);
  EXPECT_FALSE(Find(L"hot_key_combo")->IsOwnVisible());
}

TEST_F(DevicePanelTest, SpecialDevicesShowTheirOwnPageAndNoKeyRows) {
  struct Case {
    const char* name;
    const wchar_t* vid;
    const wchar_t* pid;
    const char* mouseType;
    const wchar_t* page;
    bool hotKeysShown;
    int wsEnginePosts;  // after two rebuilds
  };
  const Case cases[] = {
      {"speech receiver", L"10D6", L"8266", "50", L"tab_ai", false, 2},
      {"AI receiver", L"248A", L"20AB", "50", L"tab_ai", true, 0},
      {"pen on the AI receiver", L"248A", L"20AB", "202", L"tab_pen", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAppConfig* config = CAppConfig::Instance();
    config->SetVid(c.vid);
    config->SetPid(c.pid);
    config->SetMouseType(c.mouseType);
    config->SetRecognitionEngine("other");
    Load(Key("voice_key", Press("sk", Command("Action_VI", 1))));
    os::RunUntilIdle();  // the loader's notice and its rebuild
    main_.messages.clear();
    settings_->ClearMousePanel();

    settings_->RefreshDevicePanel(true);
    settings_->RefreshDevicePanel(true);

    EXPECT_EQ(Panel()->GetCount(), 0);
    auto* tabs = static_cast<CTabLayoutUI*>(Find(L"main_tablayout")->GetInterface(L"TabLayout"));
    EXPECT_EQ(tabs->GetItemAt(tabs->GetCurSel()), Find(c.page));
    const std::vector<CControlUI*>* group = settings_->GetPaintManager().GetOptionGroup(L"main_group");
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->front()->IsOwnVisible());
    EXPECT_EQ(Find(L"hot_key_combo")->IsOwnVisible(), c.hotKeysShown);
    os::RunUntilIdle();
    EXPECT_EQ(main_.Count(UM_USE_WS_ENGINE), c.wsEnginePosts);
    if (c.wsEnginePosts > 0) {
      EXPECT_EQ(config->GetRecognitionEngine(), kLocalMicEngineName);
    }
    group->front()->SetVisible(true);
  }
}

TEST_F(DevicePanelTest, ASerialThatIsNoFileNameReadsAndWritesNoChoiceFile) {
  for (const wchar_t* serial : {L"../SN77", L"SN\\77", L"SN/77"}) {
    SCOPED_TRACE(WideToAnsi(serial));
    CAppConfig::Instance()->SetSn(serial);
    Load(Key("h_key", Press("sk", Command("Action_VI", 1))));
    settings_->RefreshDevicePanel(true);
    EXPECT_EQ(Entries(KeyCombos().at(0)), (std::vector<std::wstring>{L"*Action_VI"}));
  }
  for (const std::filesystem::path& folder : {folders_.program(), folders_.userConfig(), folders_.userData()}) {
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename().string().find("mouse.ini"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(DevicePanelTest, WithoutKeysTheNotConnectedPictureOfTheLanguageShows) {
  // "-1" loads nothing in the background.
  CAppConfig::Instance()->SetMouseType("-1");
  Load(Key("voice_key", Press("sk", Command("Action_VI", 1))));
  settings_->RefreshDevicePanel(true);
  ASSERT_GT(Panel()->GetCount(), 0);
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(R"({"status":0,"data":{"id":9,"keyInfos":[]}})", "50"));
  CModelConfig::Instance()->ClearKeysAndLanguages();
  for (const auto& [language, image] : std::vector<std::pair<const char*, const wchar_t*>>{
           {"ZH_CN", L"set/uconnected.png"}, {"ZH_TW", L"set/uconnected_tw.png"}, {"JA_JP", L"set/uconnected_en.png"}}) {
    SCOPED_TRACE(language);
    CAppConfig::Instance()->SetDisplayLanguage(language);
    settings_->RefreshDevicePanel(true);
    EXPECT_EQ(Panel()->GetCount(), 0);
    EXPECT_TRUE(Find(L"uconnected_pic")->IsOwnVisible());
    EXPECT_EQ(Find(L"uconnected_pic")->GetBkImage(), image);
  }
}

TEST_F(DevicePanelTest, TheModelLoadedNoticeRebuildsThePage) {
  Load(Key("voice_key", Press("sk", Command("Action_VI", 1))));
  os::RunUntilIdle();  // the loader's own notice
  ASSERT_EQ(Layout(), (std::vector<std::wstring>{L"voice_key", L"row:sk"}));
  Load(Key("search_key", Press("lk", Command("Action_SE", 1))));
  os::SendMessageW(settings_->GetHWND(), UM_SET_MODEL_INFO_LOADED, 0, 0);
  EXPECT_EQ(Layout(), (std::vector<std::wstring>{L"search_key", L"row:lk"}));
}

}  // namespace
