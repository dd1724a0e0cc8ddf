// The command editor on the project's skin: the fields it fills, the sizes
// by type, its checks and messages per UI language, the saves and edits
// through the voice-command manager and the key-command result.
#include "commands/add_command_wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "commands/command_manager.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/dialogs.h"
#include "os/drives.h"
#include "os/network_state.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/installed.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"

namespace {

class RecordedDialogText final : public ICommandDialogText {
 public:
  void SetDialogText(const std::wstring& value) override { text = value; }
  std::wstring text = L"unset";
};

CustomCommand User(const std::wstring& word, const std::wstring& target, const std::wstring& kind) {
  CustomCommand command;
  command.customCmd = word;
  command.customName = target;
  command.cmdType = kind;
  return command;
}

class AddCommandWndTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    testsupport::DesktopTest::SetUp();
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message == UM_SHOW_TIP_TEXT) {
        auto* block = reinterpret_cast<MessageParamBlock*>(wParam);
        tips_.push_back(block->code);
        delete block;
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    ASSERT_NE(os::CreateWindowW(params), nullptr);
  }
  void TearDown() override {
    // The dialog is its opener's to delete, once its window is gone.
    for (const std::unique_ptr<CAddZLWnd>& dialog : dialogs_) {
      if (os::IsWindow(dialog->GetHWND())) os::DestroyWindow(dialog->GetHWND());
    }
    dialogs_.clear();
    CPaintManagerUI::SetResourcePath(L"");
    testsupport::DesktopTest::TearDown();
  }

  // Makes the dialog as the settings window does.
  CAddZLWnd* Open(int preset, const std::wstring& text, int mode = 1, const std::wstring& word = L"") {
    CAppConfig::Instance()->m_commandEditMode = mode;
    CAppConfig::Instance()->m_commandEditName.Set(CDuiString(word.c_str()));
    auto* dialog = dialogs_.emplace_back(std::make_unique<CAddZLWnd>()).get();
    dialog->m_commandText = text;
    dialog->m_presetType = preset;
    EXPECT_NE(dialog->Create(nullptr, L"TalvexAddZLWnd", 0x96C80000, 0), nullptr);
    os::RunUntilIdle();
    return dialog;
  }
  static std::wstring Text(CAddZLWnd* dialog, const wchar_t* name) {
    return dialog->GetPaintManager().FindControl(name)->GetText().GetData();
  }
  static void SetText(CAddZLWnd* dialog, const wchar_t* name, const wchar_t* text) {
    dialog->GetPaintManager().FindControl(name)->SetText(text);
  }
  static void Select(CAddZLWnd* dialog, int index) {
    static_cast<CComboUI*>(dialog->GetPaintManager().FindControl(L"combo_type"))->SelectItem(index);
    os::RunUntilIdle();
  }
  static void Click(CAddZLWnd* dialog, const wchar_t* name) {
    CPaintManagerUI& pm = dialog->GetPaintManager();
    pm.SendNotify(pm.FindControl(name), DUI_MSGTYPE_CLICK);
  }
  // Clicks inside the modal loop; the dialog's result.
  static UINT ClickModal(CAddZLWnd* dialog, const wchar_t* name) {
    os::PostThreadTask(std::this_thread::get_id(), [dialog, name] { Click(dialog, name); });
    return dialog->ShowModal();
  }
  static os::Rect Size(CAddZLWnd* dialog) { return os::GetWindowRect(dialog->GetHWND()); }

  testsupport::ScopedProgramFolders folders_;
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> onlineGuard_{os::InstallNetworkState, &online_};
  RecordedDialogText dialogText_;
  testsupport::Installed<ICommandDialogText> dialogTextGuard_{InstallCommandDialogText, &dialogText_};
  std::vector<int> tips_;
  std::vector<std::unique_ptr<CAddZLWnd>> dialogs_;
};

TEST_F(AddCommandWndTest, TheChecksSpeakTheUiLanguage) {
  struct Case {
    std::string language;
    std::wstring message;
    std::wstring caption;
  };
  const std::vector<Case> cases = {
      {"ZH_CN", L"指令词不能为空", L"温馨提示"},
      {"VI_VN", L"Từ hướng dẫn không được để trống", L"Lời khuyên"},
      {"KO_KR", L"A command word cannot be empty", L"Reminder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    os::testing::ResetDialogs();
    CAppConfig::Instance()->SetDisplayLanguage(c.language);
    CAddZLWnd* dialog = Open(-1, L"");
    SetText(dialog, L"edit_lujing", L"C:\\x");
    Click(dialog, L"btn_add");
    const std::vector<os::testing::DialogRecord> boxes = os::testing::RecordedDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].owner, dialog->GetHWND());
    EXPECT_EQ(Text(dialog, L"edit_lujing"), L"C:\\x");
    os::DestroyWindow(dialog->GetHWND());
  }
}

TEST_F(AddCommandWndTest, AnEditFoundWithoutRegardToCaseReplacesTheStoredRecordOnce) {
  CCommandManager::Instance()->SetCustomCommands({User(L"Mail", L"https://old.example/", L"website")});
  CAddZLWnd* dialog = Open(-1, L"MAIL", 2, L"MAIL");
  EXPECT_EQ(Text(dialog, L"edit_mingling"), L"Mail");
  EXPECT_EQ(Text(dialog, L"edit_lujing"), L"https://old.example/");
  EXPECT_EQ(Text(dialog, L"title"), L"编辑个性化指令");
  EXPECT_EQ(dialog->m_selectedType, 2);
  EXPECT_FALSE(dialog->GetPaintManager().FindControl(L"combo_type")->IsEnabled());
  SetText(dialog, L"edit_lujing", L"https://new.example/");
  EXPECT_EQ(ClickModal(dialog, L"btn_add"), 1u);
  const std::vector<CustomCommand> stored = CCommandManager::Instance()->GetCustomCommands();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].customCmd, L"Mail");
  EXPECT_EQ(stored[0].customName, L"https://new.example/");
  EXPECT_EQ(stored[0].cmdType, L"website");
  EXPECT_EQ(CAppConfig::Instance()->m_commandEditMode.load(), 0);
}

TEST_F(AddCommandWndTest, AKeyCommandPresetToShortcutsChoosesNoType) {
  CAppConfig::Instance()->SetDisplayLanguage("EN_US");
  CAddZLWnd* dialog = Open(3, L"voice_key|sk|Action_OW");
  EXPECT_EQ(Size(dialog).Height(), 340);
  EXPECT_FALSE(dialog->GetPaintManager().FindControl(L"mingling_panel")->IsVisible());
  SetText(dialog, L"edit_lujing", L"https://key.example/");
  Click(dialog, L"btn_add");
  const std::vector<os::testing::DialogRecord> boxes = os::testing::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Please select the function type");
  // An empty command word is fine for a key command.
  Select(dialog, 2);
  EXPECT_EQ(ClickModal(dialog, L"btn_add"), 1u);
  EXPECT_EQ(dialogText_.text, L"https://key.example/");
}

TEST_F(AddCommandWndTest, TheTypeSetsTheSizeAndTheBrowseButton) {
  CAddZLWnd* dialog = Open(-1, L"");
  struct Case {
    int type;
    long height;
    bool browse;
  };
  for (const Case& c : {Case{4, 460, false}, Case{2, 400, false}, Case{0, 400, true}, Case{1, 400, true}}) {
    SCOPED_TRACE(c.type);
    Select(dialog, c.type);
    EXPECT_EQ(dialog->m_selectedType, c.type);
    EXPECT_EQ(Size(dialog).Width(), 570);
    EXPECT_EQ(Size(dialog).Height(), c.height);
    EXPECT_EQ(dialog->GetPaintManager().FindControl(L"btn_browser")->IsVisible(), c.browse);
  }
}

TEST_F(AddCommandWndTest, WithoutANetworkBothBoxesKeepTheirInputAndTheMainWindowShowsItsTip) {
  testsupport::ForcedNetworkState offline(false);
  testsupport::Installed<os::INetworkState> guard(os::InstallNetworkState, &offline);
  CAddZLWnd* dialog = Open(-1, L"");
  SetText(dialog, L"edit_mingling", L"mail");
  SetText(dialog, L"edit_lujing", L"https://mail.example/");
  Click(dialog, L"btn_add");
  os::RunUntilIdle();
  EXPECT_EQ(tips_, (std::vector<int>{4}));
  EXPECT_EQ(Text(dialog, L"edit_mingling"), L"mail");
  EXPECT_EQ(Text(dialog, L"edit_lujing"), L"https://mail.example/");
  EXPECT_TRUE(CCommandManager::Instance()->GetCustomCommands().empty());
}

TEST_F(AddCommandWndTest, TheFileDialogStartsInTheMappedProgramFolderElseAtHome) {
  testsupport::TempFolder d;
  CAddZLWnd* dialog = Open(-1, L"");
  Select(dialog, 1);
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Cancel());
  Click(dialog, L"btn_browser");
  os::MapDrive('D', d.path());
  os::testing::ScriptDialogAnswer(os::testing::DialogAnswer::Path(L"/picked/tool.exe"));
  Click(dialog, L"btn_browser");
  os::UnmapAllDrives();
  const std::vector<os::testing::DialogRecord> dialogs = os::testing::RecordedDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].initialFolder, os::PathToWide(std::getenv("HOME")));
  EXPECT_EQ(dialogs[1].initialFolder, os::PathToWide(d.path() / "Program Files"));
  EXPECT_EQ(Text(dialog, L"edit_lujing"), L"/picked/tool.exe");
}

}  // namespace
