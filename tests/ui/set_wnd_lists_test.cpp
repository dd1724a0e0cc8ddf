// The command, software and recite-word lists of the settings window, driven
// through the shipped layout and real click notifications: the rows they
// build from the command manager and the application table, the row buttons,
// the command editor they open, and userwords.txt byte for byte.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/add_command_wnd.h"
#include "commands/command_manager.h"
#include "commands/installed_apps.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/codepage.h"
#include "os/network_state.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/installed.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"
#include "ui/user_words.h"
#include "uilib/container_ui.h"

namespace {

CustomCommand Command(const std::wstring& word, const std::wstring& target, const std::wstring& kind) {
  CustomCommand command;
  command.customCmd = word;
  command.customName = target;
  command.cmdType = kind;
  return command;
}

std::vector<CustomCommand> Phrases(const std::vector<std::wstring>& words) {
  std::vector<CustomCommand> phrases;
  for (const std::wstring& word : words) phrases.push_back(Command(word, L"", L"phrase"));
  return phrases;
}

class FixedAppTable final : public IInstalledAppTable {
 public:
  std::vector<InstalledApp> GetInstalledAppList() override { return apps; }
  void Add(const std::u16string& name, const std::u16string& path) {
    InstalledApp app;
    SetInstalledAppField(app.name, name);
    SetInstalledAppField(app.path, path);
    apps.push_back(app);
  }
  std::vector<InstalledApp> apps;
};

// The main window: what reaches it, and the codes of the tip blocks it frees.
class MainWindow {
 public:
  MainWindow() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_USER_WORDS_UPDATED) ++wordNotices;
      if (message == UM_SHOW_TIP_TEXT) tips.push_back(TakeParamBlock(wParam)->code);
      // The switches a window without a device turns off.
      if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) TakeParamBlock(wParam);
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  HWND window = nullptr;
  int wordNotices = 0;
  std::vector<int> tips;
};

class SetWndListsTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    uitest::SettingsTest::SetUp();
    CCommandManager::Instance()->SetPhrases({});
    CCommandManager::Instance()->SetCustomCommands({});
    CAppConfig::Instance()->SetDisplayLanguage("ZH_CN");
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    os::RunUntilIdle();
  }
  void TearDown() override {
    CCommandManager::Instance()->SetPhrases({});
    CCommandManager::Instance()->SetCustomCommands({});
    uitest::SettingsTest::TearDown();
  }

  CPaintManagerUI& Pm() { return settings_->GetPaintManager(); }
  CContainerUI* List(const wchar_t* name) {
    CControlUI* control = Pm().FindControl(name);
    return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
  }
  CContainerUI* Row(const wchar_t* list, int index) {
    return static_cast<CContainerUI*>(List(list)->GetItemAt(index)->GetInterface(L"Container"));
  }
  std::wstring SubText(const wchar_t* list, int index, const wchar_t* name) {
    return Row(list, index)->FindSubControl(name)->GetText().str();
  }
  void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    Pm().SendNotify(control, DUI_MSGTYPE_CLICK);
  }
  void ClickInRow(const wchar_t* list, int index, const wchar_t* button) {
    Click(Row(list, index)->FindSubControl(button));
  }
  // The recite words as the list shows them.
  std::vector<std::wstring> WordRows() {
    std::vector<std::wstring> words;
    for (int i = 0; i < List(L"list_reciTotal")->GetCount(); ++i) {
      words.push_back(SubText(L"list_reciTotal", i, L"item_label_text"));
    }
    return words;
  }
  std::string UserWords() const { return testsupport::ReadFileBytes(folders_.program() / "userwords.txt"); }
  void CommandsChanged() {
    os::SendMessageW(settings_->GetHWND(), UM_SET_COMMANDS_CHANGED, 0, 0);
  }

  MainWindow main_;
  CSetWnd* settings_ = nullptr;
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> onlineGuard_{os::InstallNetworkState, &online_};
};

// ---- userwords.txt ----

TEST_F(SetWndListsTest, UserWordsAreOneJsonLineWithoutSpacesEndedByCrLf) {
  struct Case {
    std::vector<std::wstring> words;
    std::string file;
  };
  const std::vector<Case> cases = {
      {{L"hello"}, "{\"userword\":[{\"words\":[\"hello\"],\"name\":\"Talvex\"}]}\r\n"},
      {{L"a", L"b"}, "{\"userword\":[{\"words\":[\"a\",\"b\"],\"name\":\"Talvex\"}]}\r\n"},
      {{L"say \"hi\""}, "{\"userword\":[{\"words\":[\"say \\\"hi\\\"\"],\"name\":\"Talvex\"}]}\r\n"},
      {{L"C:\\x\\"}, "{\"userword\":[{\"words\":[\"C:\\\\x\\\\\"],\"name\":\"Talvex\"}]}\r\n"},
      // Non-ASCII as UTF-8 bytes, no byte-order mark.
      {{L"你好", L"Grüße"},
       "{\"userword\":[{\"words\":[\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"Gr\xC3\xBC\xC3\x9F"
       "e\"],\"name\":\"Talvex\"}]}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::EncodeUtf8(c.words[0]));
    CCommandManager::Instance()->SetPhrases(Phrases(c.words));
    CommandsChanged();
    EXPECT_EQ(UserWords(), c.file);
    EXPECT_EQ(WordRows(), c.words);
  }
}

TEST(UserWordsTest, RandomWordListsReadBackWithAJsonParserAsTheSameWords) {
  // Quotes, backslashes, control characters, spaces, CJK and characters
  // beyond the basic plane.
  const std::vector<std::pair<wchar_t, wchar_t>> ranges = {
      {0x01, 0x1F}, {0x20, 0x7E}, {L'"', L'"'}, {L'\\', L'\\'}, {0xA0, 0x2FF}, {0x4E00, 0x4FFF}, {0x1F600, 0x1F64F}};
  std::mt19937 random(20261227);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::wstring> words(random() % 6);
    for (std::wstring& word : words) {
      const std::size_t length = random() % 9;
      for (std::size_t i = 0; i < length; ++i) {
        const auto& [low, high] = ranges[random() % ranges.size()];
        word.push_back(static_cast<wchar_t>(low + random() % (high - low + 1)));
      }
    }
    const std::string text = UserWordsFileText(words);
    ASSERT_GE(text.size(), 2u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    ASSERT_EQ(text.find('\n'), text.size() - 1);
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size() - 2, &root, &errors)) << errors << text;
    ASSERT_EQ(root.getMemberNames(), std::vector<std::string>{"userword"});
    const Json::Value& list = root["userword"][0];
    EXPECT_EQ(list["name"].asString(), "Talvex");
    ASSERT_EQ(list["words"].size(), words.size());
    for (Json::ArrayIndex i = 0; i < words.size(); ++i) {
      EXPECT_EQ(os::DecodeUtf8(list["words"][i].asString()), words[i]) << text;
    }
  }
}

TEST_F(SetWndListsTest, FourWordEditsWithTwoFilledSaveTwoPhrasesAndRewriteTheFileFourTimes) {
  Pm().FindControl(L"edit_word0")->SetText(L"alpha");
  Pm().FindControl(L"edit_word2")->SetText(L"gamma");
  const int before = main_.wordNotices;
  Click(Pm().FindControl(L"btn_add_word"));
  os::RunUntilIdle();
  std::vector<std::wstring> saved;
  for (const CustomCommand& phrase : CCommandManager::Instance()->GetPhrases()) saved.push_back(phrase.customCmd);
  EXPECT_EQ(saved, (std::vector<std::wstring>{L"alpha", L"gamma"}));
  // Four rewrites by the click, and one more for each save when the
  // manager's change notice reaches the hub.
  EXPECT_EQ(main_.wordNotices - before, 4 + 2);
  EXPECT_EQ(UserWords(), "{\"userword\":[{\"words\":[\"alpha\",\"gamma\"],\"name\":\"Talvex\"}]}\r\n");
  EXPECT_EQ(WordRows(), (std::vector<std::wstring>{L"alpha", L"gamma"}));
  // The edits keep their text.
  EXPECT_EQ(Pm().FindControl(L"edit_word0")->GetText().str(), L"alpha");
  EXPECT_EQ(Pm().FindControl(L"edit_word2")->GetText().str(), L"gamma");
}

TEST_F(SetWndListsTest, DeletingAWordRemovesThatPhraseAndTheLastOneLeavesTheFileAsItWas) {
  CCommandManager::Instance()->SetPhrases(Phrases({L"one", L"two"}));
  CommandsChanged();
  ClickInRow(L"list_reciTotal", 0, L"item_btn_word_del");
  EXPECT_EQ(WordRows(), std::vector<std::wstring>{L"two"});
  const std::string last = "{\"userword\":[{\"words\":[\"two\"],\"name\":\"Talvex\"}]}\r\n";
  EXPECT_EQ(UserWords(), last);
  os::RunUntilIdle();
  const int notices = main_.wordNotices;

  ClickInRow(L"list_reciTotal", 0, L"item_btn_word_del");
  os::RunUntilIdle();
  EXPECT_TRUE(CCommandManager::Instance()->GetPhrases().empty());
  EXPECT_TRUE(WordRows().empty());
  EXPECT_EQ(UserWords(), last);
  EXPECT_EQ(main_.wordNotices, notices);
}

TEST_F(SetWndListsTest, AFileThatCannotBeWrittenStillLeavesTheListRebuiltAndTheNoticeSent) {
  std::filesystem::create_directory(folders_.program() / "userwords.txt");
  CCommandManager::Instance()->SetPhrases(Phrases({L"one"}));
  const int before = main_.wordNotices;
  CommandsChanged();
  os::RunUntilIdle();
  EXPECT_EQ(WordRows(), std::vector<std::wstring>{L"one"});
  EXPECT_EQ(main_.wordNotices - before, 1);
  EXPECT_TRUE(std::filesystem::is_directory(folders_.program() / "userwords.txt"));
}

// ---- the command list ----

TEST_F(SetWndListsTest, CommandRowsShowEachCommandUnderOneHeaderAndKeepTheirWord) {
  CommandsChanged();
  EXPECT_TRUE(Pm().FindControl(L"list_custonCmd_empty")->IsOwnVisible());
  EXPECT_EQ(List(L"list_custonCmd")->GetCount(), 0);

  CCommandManager::Instance()->SetCustomCommands(
      {Command(L"mail", L"https://mail.example/", L"website"), Command(L"notes", L"C:\\notes", L"folder")});
  CommandsChanged();
  CommandsChanged();  // a second rebuild starts from empty
  EXPECT_FALSE(Pm().FindControl(L"list_custonCmd_empty")->IsOwnVisible());
  ASSERT_EQ(List(L"list_custonCmd")->GetCount(), 3);
  EXPECT_EQ(Row(L"list_custonCmd", 0)->FindSubControl(L"item_btn_edit"), nullptr);  // the header
  const CContainerUI* row = Row(L"list_custonCmd", 2);
  EXPECT_EQ(row->GetUserData().str(), L"notes");
  EXPECT_EQ(SubText(L"list_custonCmd", 2, L"item_label_cmdName"), L"notes");
  EXPECT_EQ(SubText(L"list_custonCmd", 2, L"item_label_lujing"), L"C:\\notes");
  EXPECT_EQ(SubText(L"list_custonCmd", 2, L"item_label_gongneng"), L"folder");
  EXPECT_EQ(Row(L"list_custonCmd", 2)->FindSubControl(L"item_label_icon")->GetBkImage().str(),
            L"set/person/type_folder.png");
  for (const wchar_t* button : {L"item_btn_edit", L"item_btn_del"}) {
    EXPECT_EQ(Row(L"list_custonCmd", 2)->FindSubControl(button)->GetTag(), reinterpret_cast<std::uintptr_t>(row));
  }
}

TEST_F(SetWndListsTest, DeletingACommandNeedsTheNetworkElseShowsTheTipAndKeepsIt) {
  CCommandManager::Instance()->SetCustomCommands(
      {Command(L"mail", L"https://mail.example/", L"website"), Command(L"notes", L"C:\\notes", L"folder")});
  CommandsChanged();

  testsupport::ForcedNetworkState offline(false);
  {
    testsupport::Installed<os::INetworkState> guard(os::InstallNetworkState, &offline);
    ClickInRow(L"list_custonCmd", 1, L"item_btn_del");
    os::RunUntilIdle();
  }
  EXPECT_EQ(main_.tips, std::vector<int>{kShowNetworkErrorTip});
  EXPECT_EQ(CCommandManager::Instance()->GetCustomCommands().size(), 2u);
  EXPECT_EQ(List(L"list_custonCmd")->GetCount(), 3);

  ClickInRow(L"list_custonCmd", 1, L"item_btn_del");
  os::RunUntilIdle();
  const std::vector<CustomCommand> left = CCommandManager::Instance()->GetCustomCommands();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].customCmd, L"notes");
  ASSERT_EQ(List(L"list_custonCmd")->GetCount(), 2);
  EXPECT_EQ(Row(L"list_custonCmd", 1)->GetUserData().str(), L"notes");
  EXPECT_EQ(main_.tips.size(), 1u);
}

// ---- the command editor ----

// The editor the settings window runs modally, found by its window class.
CAddZLWnd* OpenEditor() {
  const HWND window = os::FindWindowW(L"addzl", nullptr);
  return window != nullptr ? dynamic_cast<CAddZLWnd*>(static_cast<CWindowWnd*>(os::GetWindowUserData(window)))
                           : nullptr;
}

void ClickInEditor(CAddZLWnd* editor, const wchar_t* name) {
  CPaintManagerUI& pm = editor->GetPaintManager();
  pm.SendNotify(pm.FindControl(name), DUI_MSGTYPE_CLICK);
}

TEST_F(SetWndListsTest, TheEditorOpensForAddOrForTheRowsWordAndAReloadFollowsOnlyASave) {
  CCommandManager::Instance()->SetCustomCommands({Command(L"mail", L"https://mail.example/", L"website")});
  CommandsChanged();
  CAppConfig* config = CAppConfig::Instance();

  struct Seen {
    int mode = -1;
    std::wstring name;
    std::wstring word;
    bool found = false;
  };
  // Cancelled: the hand-over was for an edit of the row's word, nothing changes.
  Seen cancelled;
  CControlUI* firstRow = Row(L"list_custonCmd", 1);
  os::PostThreadTask(std::this_thread::get_id(), [&] {
    CAddZLWnd* editor = OpenEditor();
    if (editor == nullptr) return;
    cancelled = {config->m_commandEditMode.load(), config->m_commandEditName.Get().str(), editor->m_commandText, true};
    ClickInEditor(editor, L"btn_cancel");
  });
  ClickInRow(L"list_custonCmd", 1, L"item_btn_edit");
  EXPECT_TRUE(cancelled.found);
  EXPECT_EQ(cancelled.mode, 2);
  EXPECT_EQ(cancelled.name, L"mail");
  EXPECT_EQ(cancelled.word, L"mail");
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(Row(L"list_custonCmd", 1), firstRow);  // not rebuilt

  // Added: an empty word in add mode, and the list shows the new command.
  Seen added;
  os::PostThreadTask(std::this_thread::get_id(), [&] {
    CAddZLWnd* editor = OpenEditor();
    if (editor == nullptr) return;
    added = {config->m_commandEditMode.load(), config->m_commandEditName.Get().str(), editor->m_commandText, true};
    editor->GetPaintManager().FindControl(L"edit_mingling")->SetText(L"docs");
    editor->GetPaintManager().FindControl(L"edit_lujing")->SetText(L"C:\\docs");
    ClickInEditor(editor, L"btn_add");
  });
  Click(Pm().FindControl(L"zhiling_add_btn"));
  EXPECT_TRUE(added.found);
  EXPECT_EQ(added.mode, 1);
  EXPECT_EQ(added.name, L"");
  EXPECT_EQ(added.word, L"");
  ASSERT_EQ(List(L"list_custonCmd")->GetCount(), 3);
  EXPECT_EQ(Row(L"list_custonCmd", 2)->GetUserData().str(), L"docs");
  EXPECT_EQ(config->m_commandEditMode.load(), 0);  // the editor resets it after saving
}

TEST_F(SetWndListsTest, TheRowsRebuiltWhileTheEditorOfOneOfThemRunsLeaveTheEditIntact) {
  CCommandManager::Instance()->SetCustomCommands({Command(L"mail", L"https://old.example/", L"website")});
  CommandsChanged();
  bool ran = false;
  os::PostThreadTask(std::this_thread::get_id(), [&] {
    CAddZLWnd* editor = OpenEditor();
    if (editor == nullptr) return;
    // Another save meanwhile rebuilds the rows: the clicked button is gone.
    CommandsChanged();
    editor->GetPaintManager().FindControl(L"edit_lujing")->SetText(L"https://new.example/");
    ClickInEditor(editor, L"btn_add");
    ran = true;
  });
  ClickInRow(L"list_custonCmd", 1, L"item_btn_edit");
  EXPECT_TRUE(ran);
  const std::vector<CustomCommand> commands = CCommandManager::Instance()->GetCustomCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].customName, L"https://new.example/");
  ASSERT_EQ(List(L"list_custonCmd")->GetCount(), 2);
  EXPECT_EQ(SubText(L"list_custonCmd", 1, L"item_label_lujing"), L"https://new.example/");
}

// ---- the software list ----

TEST_F(SetWndListsTest, SoftwareRowsNameTheirFunctionByUiLanguageAndARemovedRowComesBack) {
  FixedAppTable table;
  table.Add(u"Editor", u"/usr/share/applications/editor.desktop");
  table.Add(u"Calculator", u"/usr/share/applications/calc.desktop");
  testsupport::Installed<IInstalledAppTable> guard(InstallInstalledAppTable, &table);
  for (const auto& [language, function] : {std::pair{"ZH_CN", L"应用"}, std::pair{"EN_US", L"APP"},
                                           std::pair{"ZH_TW", L"APP"}, std::pair{"JA_JP", L"APP"}}) {
    SCOPED_TRACE(language);
    CAppConfig::Instance()->SetDisplayLanguage(language);
    settings_->LoadSoftwareList();
    ASSERT_EQ(List(L"list_soft")->GetCount(), 2);
    EXPECT_EQ(SubText(L"list_soft", 0, L"item_label_gongneng"), function);
  }
  EXPECT_FALSE(Pm().FindControl(L"list_soft_empty")->IsOwnVisible());
  const CControlUI* path = Row(L"list_soft", 1)->FindSubControl(L"item_label_lujing");
  EXPECT_EQ(path->GetText().str(), L"/usr/share/applications/calc.desktop");
  EXPECT_EQ(path->GetToolTip().str(), L"/usr/share/applications/calc.desktop");
  EXPECT_EQ(Row(L"list_soft", 1)->FindSubControl(L"item_label_cmdName")->GetToolTip().str(), L"Calculator");

  ClickInRow(L"list_soft", 0, L"soft_item_btn_edit");  // does nothing
  ASSERT_EQ(List(L"list_soft")->GetCount(), 2);
  ClickInRow(L"list_soft", 0, L"soft_item_btn_del");
  ASSERT_EQ(List(L"list_soft")->GetCount(), 1);
  EXPECT_EQ(Row(L"list_soft", 0)->GetUserData().str(), L"Calculator");
  EXPECT_EQ(table.apps.size(), 2u);
  settings_->LoadSoftwareList();
  ASSERT_EQ(List(L"list_soft")->GetCount(), 2);
  EXPECT_EQ(Row(L"list_soft", 0)->GetUserData().str(), L"Editor");

  table.apps.clear();
  settings_->LoadSoftwareList();
  EXPECT_EQ(List(L"list_soft")->GetCount(), 0);
  EXPECT_TRUE(Pm().FindControl(L"list_soft_empty")->IsOwnVisible());
}

TEST_F(SetWndListsTest, OtherNamesAreNotTheListsClicks) {
  TNotifyUI msg;
  for (const wchar_t* name : {L"", L"item_btn", L"btn_add_words", L"zhiling_add"}) {
    EXPECT_FALSE(settings_->RouteListClick(msg, name)) << os::EncodeUtf8(name);
  }
}

}  // namespace
