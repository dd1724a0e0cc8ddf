// Picking an action in a key row of the mouse page: what reaches the mouse
// (the simulated receiver records the remap frames), custom.ini's
// [device_key_event], the maker's server (the fake logs every assignment)
// and the editors that finish the parameter actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "commands/add_command_wnd.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "ui/settings_shell.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/os_doubles.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "uilib/container_ui.h"
#include "uilib/list_ui.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAdd = "/api/addCustomerKey";
constexpr const wchar_t* kLeftClick = L"Action_LeftKey_OneClick";

// The rows of the document, each offering every command below; a row's
// index gives its opId (100 + index) and a command's its cmdId (200 + index),
// so each logged assignment names its row and command.
const std::vector<std::string> kPaths = {
    "voice_key|sk", "voice_key|lk", "voice_key|dk", "AI_key|sk",  "AI_key|dk",    "wheel_key|sk",  "M_key",
    "left_key|sk",  "left_key|lk",  "right_key|sk", "right_key|lk", "center_key|sk", "center_key|lk",
};
struct Offered {
  const char* cmd;
  int first;
  int edit;
  const char* attr0;
};
// Action_Idle is assigned at first, so every other pick is a change.
const std::vector<Offered> kCommands = {
    {"Action_Idle", 1, 0, ""},  {"Action_VI", 0, 0, ""},      {"Action_OW", 0, 0, "https://server.test/"},
    {"Action_OW", 0, 1, ""},    {"Action_OF", 0, 0, ""},      {"Action_SK", 0, 0, ""},
    {"Action_LeftKey_OneClick", 0, 0, ""}, {"Action_Unlisted", 0, 0, ""},
};

int CmdId(const std::string& cmd) {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (cmd == kCommands[i].cmd) return 200 + static_cast<int>(i);
  }
  return 0;
}

std::string Document() {
  // Keys in order of first appearance, each with its press kinds.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> keys;
  for (std::size_t i = 0; i < kPaths.size(); ++i) {
    const std::size_t bar = kPaths[i].find('|');
    const std::string key = kPaths[i].substr(0, bar);
    const std::string kind = bar == std::string::npos ? "" : kPaths[i].substr(bar + 1);
    if (keys.empty() || keys.back().first != key) keys.push_back({key, {}});
    keys.back().second.push_back({kind, 100 + static_cast<int>(i)});
  }
  std::string out = R"({"status":0,"data":{"id":9,"name":"p","keyInfos":[)";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    out += (k > 0 ? "," : "") + std::string(R"({"key":")") + keys[k].first + R"(","name":"k","childs":[)";
    for (std::size_t p = 0; p < keys[k].second.size(); ++p) {
      const auto& [kind, opId] = keys[k].second[p];
      out += (p > 0 ? "," : "") + std::string(R"({"operation":")") + kind + R"(","name":"n","childs":[)";
      for (std::size_t c = 0; c < kCommands.size(); ++c) {
        const Offered& command = kCommands[c];
        out += (c > 0 ? "," : "") + std::string(R"({"cmd":")") + command.cmd + R"(","name":"c","first":)" +
               std::to_string(command.first) + R"(,"edit":)" + std::to_string(command.edit) + R"(,"attr0":")" +
               command.attr0 + R"(","opId":)" + std::to_string(opId) + R"(,"cmdId":)" +
               std::to_string(CmdId(command.cmd)) + R"(,"keyId":7})";
      }
      out += "]}";
    }
    out += "]}";
  }
  return out + "]}}";
}

// The TeLink remap frame's payload: key number, press number, action id.
Bytes Remap(std::uint8_t key, std::uint8_t press, std::uint8_t id) { return {0x0C, 0x4D, 0x07, 0x11, key, press, id, 0x4C}; }

// The settings window with its deferred key selections recorded; with
// runEditors off they stop there (the record is freed as the hub would).
class RecordingSettings : public CSetWnd {
 public:
  struct Posted {
    unsigned message;
    std::string target;
    std::string cmd;
    bool operator==(const Posted&) const = default;
  };
  std::vector<Posted> posted;
  bool runEditors = false;

 protected:
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg >= UM_SET_KEY_SELECTION_FIRST && uMsg <= UM_SET_KEY_SELECTION_LAST && wParam != 0) {
      const auto* record = reinterpret_cast<KeySelectionRecord*>(wParam);
      posted.push_back({uMsg, record->target, record->cmd});
      if (!runEditors) {
        delete record;
        bHandled = false;
        return 0;
      }
    }
    return CSetWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
};

void PrintTo(const RecordingSettings::Posted& p, std::ostream* os) {
  *os << (p.message - UM_SET_KEY_SELECTION_FIRST) << ":" << p.target << ":" << p.cmd;
}

// The window manager's dialog text as the program wires it: what the command
// editor leaves is what the settings pages read.
class DialogTextShell final : public NoSettingsShell, public ICommandDialogText {
 public:
  void SetDialogText(const std::wstring& text) override { text_ = text; }
  CDuiString GetDialogText() override { return CDuiString(text_); }

 private:
  std::wstring text_;
};

class KeySelectionTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetSn(L"SN42");
    config->SetVid(L"248A");
    config->SetPid(L"60AB");
    config->SetMouseType("50");
    config->SetDisplayLanguage("EN_US");
    config->m_modelIndex = -1;
    config->m_deviceFamily = 10;
    config->m_keyResetRequested = false;
    config->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver_.ProtocolPath().c_str())));
    ASSERT_TRUE(config->m_hidReceiver.IsOpen());
    std::filesystem::create_directories(folders_.program() / "Mouse");
    settings_ = CreateSettings<RecordingSettings>();
    ASSERT_NE(settings_, nullptr);
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(Document(), "50"));
    os::RunUntilIdle();  // the loader's notice rebuilds the rows
    ASSERT_NE(Row("voice_key|sk"), nullptr);
  }
  void TearDown() override {
    CAppConfig::Instance()->m_hidReceiver.store(nullptr);
    SettingsTest::TearDown();
  }

  // The combo of the row with that key path.
  CComboUI* Row(const std::string& path) {
    auto* panel = static_cast<CContainerUI*>(settings_->GetPaintManager().FindControl(L"mouse_panel")->GetInterface(L"Container"));
    for (int i = 0; i < panel->GetCount(); ++i) {
      auto* row = static_cast<CContainerUI*>(panel->GetItemAt(i)->GetInterface(L"Container"));
      for (int j = 0; row != nullptr && j < row->GetCount(); ++j) {
        auto* combo = static_cast<CComboUI*>(row->GetItemAt(j)->GetInterface(L"Combo"));
        if (combo != nullptr && combo->GetUserData() == AnsiToWide(path)) return combo;
      }
    }
    return nullptr;
  }
  static std::string Selected(CComboUI* combo) {
    CControlUI* entry = combo != nullptr ? combo->GetItemAt(combo->GetCurSel()) : nullptr;
    return entry != nullptr ? WideToAnsi(entry->GetUserData().str()) : "<none>";
  }
  // As the user's pick: the entry of the command (and edit value) with its
  // notification.
  void Pick(const std::string& path, const std::string& cmd, int edit = 0) {
    CComboUI* combo = Row(path);
    ASSERT_NE(combo, nullptr) << path;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CControlUI* entry = combo->GetItemAt(i);
      if (entry->GetUserData() == AnsiToWide(cmd) && static_cast<int>(entry->GetTag()) == edit) {
        combo->SelectItem(i);
        return;
      }
    }
    FAIL() << "no entry " << cmd << " in " << path;
  }

  std::map<std::string, std::string> KeyEvents() const {
    std::map<std::string, std::string> events;
    const std::string ini = os::ProgramFileForWriting("custom.ini").string();
    for (const std::string& line : os::IniReadSection(ini, "device_key_event", 10000)) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) events[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return events;
  }
  // The key-event lines that differ from before.
  std::vector<std::string> ChangedKeyEvents(const std::map<std::string, std::string>& before) const {
    std::vector<std::string> changed;
    for (const auto& [key, value] : KeyEvents()) {
      const auto old = before.find(key);
      if (old == before.end() || old->second != value) changed.push_back(key + "=" + value);
    }
    return changed;
  }

  // The assignments the server received from the first one on, each as
  // "path cmd attr0", sorted (they travel on threads of their own); with
  // only, those of that row alone.
  std::vector<std::string> Assignments(std::size_t from, std::size_t count, const std::string& only = "") const {
    std::vector<std::string> log;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      log.clear();
      const std::vector<testsupport::MakerApiRequest> requests = api_.Requests(kAdd);
      for (std::size_t i = from; i < requests.size(); ++i) {
        const std::string path = kPaths.at(std::stoul(requests[i].Field("opId")) - 100);
        const std::string cmd = kCommands.at(std::stoul(requests[i].Field("cmdId")) - 200).cmd;
        if (only.empty() || path == only) log.push_back(path + " " + cmd + " " + requests[i].Field("attr0"));
      }
      if (log.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    std::sort(log.begin(), log.end());
    return log;
  }

  // Runs what the pick posted; once the editor of that window class is up,
  // act runs on its paint manager.
  void FinishInEditor(const wchar_t* windowClass, const std::function<void(CPaintManagerUI&)>& act) {
    int tries = 0;
    std::function<void()> attempt = [&] {
      const HWND editor = os::FindWindowW(windowClass, nullptr);
      CPaintManagerUI* found = nullptr;
      CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& pm) {
        if (editor != nullptr && pm.GetPaintWindow() == editor) found = &pm;
      });
      if (found != nullptr) {
        act(*found);
      } else if (++tries < 100) {
        os::PostThreadTask(std::this_thread::get_id(), attempt);
      } else {
        ADD_FAILURE() << "no editor came up";
      }
    };
    os::PostThreadTask(std::this_thread::get_id(), attempt);
    os::RunUntilIdle();
  }
  static std::function<void(CPaintManagerUI&)> Click(const wchar_t* button) {
    return [button](CPaintManagerUI& pm) { pm.SendNotify(pm.FindControl(button), DUI_MSGTYPE_CLICK); };
  }

  std::vector<Bytes> RemapFrames() const { return uitest::FramePrefixes(receiver_, 8); }

  testsupport::FakeMakerApi api_;
  DialogTextShell shell_;
  testsupport::Installed<ISettingsShell> installedShell_{InstallSettingsShell, &shell_};
  testsupport::Installed<ICommandDialogText> installedDialogText_{InstallCommandDialogText, &shell_};
  testsupport::ForcedNetworkState online_{true};
  testsupport::Installed<os::INetworkState> installedOnline_{os::InstallNetworkState, &online_};
  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& receiver_ = bus_.AddTeLinkReceiver();
  uitest::MainWindowRecorder main_;
  RecordingSettings* settings_ = nullptr;
};

TEST_F(KeySelectionTest, APickReachesTheMouseTheKeyEventsAndTheServerByKeyAndAction) {
  using P = RecordingSettings::Posted;
  constexpr unsigned kWeb = UM_SET_KEY_SELECTION_FIRST;
  struct Case {
    const char* what;
    std::string path, cmd;
    int edit;
    // The primary buttons' short presses beforehand (null: "Action_Idle").
    const wchar_t* leftBefore;
    const wchar_t* rightBefore;
    std::vector<Bytes> frames;
    std::vector<std::string> events;  // changed [device_key_event] lines
    std::vector<std::string> server;  // assignments
    std::vector<P> posted;
    std::map<std::string, std::string> shown;  // other rows' selections afterwards
  };
  const std::vector<Case> cases = {
      {"a web page without editing takes the server's address at once", "voice_key|sk", "Action_OW", 0, nullptr, nullptr,
       {Remap(1, 1, 4)}, {"voice_sk_event=Action_OW"}, {"voice_key|sk Action_OW https://server.test/"}, {}, {}},
      {"a web page to edit opens the editor as a web-site command", "voice_key|lk", "Action_OW", 1, nullptr, nullptr,
       {Remap(1, 3, 4)}, {"voice_lk_event=Action_OW"}, {}, {P{kWeb, "voice_key|lk|Action_OW", "Action_OW"}}, {}},
      {"a file is remapped at once and its editor asked for", "voice_key|sk", "Action_OF", 0, nullptr, nullptr,
       {Remap(1, 1, 5)}, {"voice_sk_event=Action_OF"}, {}, {P{kWeb + 1, "voice_key|sk|Action_OF", "Action_OF"}}, {}},
      {"a keystroke asks for the hot-key editor on the bare key path", "AI_key|sk", "Action_SK", 0, nullptr, nullptr,
       {Remap(5, 1, 0)}, {"ai_sk_event=Action_SK"}, {}, {P{UM_SET_KEY_SELECTION_LAST, "AI_key|sk", "Action_SK"}}, {}},
      {"a double press is not remapped but assigned on the server", "voice_key|dk", "Action_VI", 0, nullptr, nullptr, {}, {},
       {"voice_key|dk Action_VI "}, {}, {}},
      {"the AI key's double press is not assigned", "AI_key|dk", "Action_VI", 0, nullptr, nullptr, {}, {}, {}, {}, {}},
      {"a key the mouse does not know is neither remapped nor assigned", "wheel_key|sk", "Action_VI", 0, nullptr, nullptr, {},
       {}, {}, {}, {}},
      {"a parameter action still asks for its editor there", "AI_key|dk", "Action_OF", 0, nullptr, nullptr, {}, {}, {},
       {P{kWeb + 1, "AI_key|dk|Action_OF", "Action_OF"}}, {}},
      {"a key path without press kind is neither remapped nor assigned", "M_key", "Action_VI", 0, nullptr, nullptr, {}, {}, {},
       {}, {}},
      {"an action missing from the id table is remapped as 0", "voice_key|sk", "Action_Unlisted", 0, nullptr, nullptr,
       {Remap(1, 1, 0)}, {"voice_sk_event=Action_Unlisted"}, {"voice_key|sk Action_Unlisted "}, {}, {}},
      {"the middle button's short press", "center_key|sk", "Action_VI", 0, nullptr, nullptr, {Remap(7, 1, 1)},
       {"center_sk_event=Action_VI"}, {"center_key|sk Action_VI "}, {}, {}},
      {"a standard button never asks for a parameter", "center_key|sk", "Action_OF", 0, nullptr, nullptr, {Remap(7, 1, 5)},
       {"center_sk_event=Action_OF"}, {"center_key|sk Action_OF "}, {}, {}},
      {"the middle button's long press is only assigned", "center_key|lk", "Action_VI", 0, nullptr, nullptr, {}, {},
       {"center_key|lk Action_VI "}, {}, {}},
      {"the left button's long press is only assigned", "left_key|lk", "Action_VI", 0, nullptr, nullptr, {}, {},
       {"left_key|lk Action_VI "}, {}, {}},
      {"the right button's long press", "right_key|lk", "Action_VI", 0, nullptr, nullptr, {Remap(8, 3, 1)},
       {"right_lk_event=Action_VI"}, {"right_key|lk Action_VI "}, {}, {}},
      {"the right button's short press leaves a left click on the left button alone", "right_key|sk", "Action_VI", 0,
       kLeftClick, nullptr, {Remap(8, 1, 1)}, {"right_sk_event=Action_VI"}, {}, {}, {}},
      {"the right button's short press hands the left click to the left button", "right_key|sk", "Action_OW", 0,
       L"Action_VI", nullptr, {Remap(8, 1, 4), Remap(6, 1, 33)},
       {"left_sk_event=Action_LeftKey_OneClick", "right_sk_event=Action_OW"},
       {"left_key|sk Action_LeftKey_OneClick "}, {}, {{"left_key|sk", "Action_LeftKey_OneClick"}}},
      {"the left button's short press hands the left click to the right one, which has it", "left_key|sk", "Action_VI",
       0, kLeftClick, kLeftClick, {Remap(6, 1, 1), Remap(8, 1, 33)}, {"left_sk_event=Action_VI"},
       {"right_key|sk Action_LeftKey_OneClick "}, {}, {{"right_key|sk", "Action_LeftKey_OneClick"}}},
      {"choosing the left click on the left button triggers no rule", "left_key|sk", "Action_LeftKey_OneClick", 0,
       L"Action_VI", nullptr, {Remap(6, 1, 33)}, {"left_sk_event=Action_LeftKey_OneClick"}, {}, {}, {}},
      {"choosing the left click on the right button triggers no rule", "right_key|sk", "Action_LeftKey_OneClick", 0,
       L"Action_VI", nullptr, {Remap(8, 1, 33)}, {"right_sk_event=Action_LeftKey_OneClick"}, {}, {}, {}},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row shows its first entry.
    for (const std::string& path : kPaths) Row(path)->SelectItemEx(0, false);
    config->SetLeftSkEvent(c.leftBefore != nullptr ? c.leftBefore : L"Action_Idle");
    config->SetRightSkEvent(c.rightBefore != nullptr ? c.rightBefore : L"Action_Idle");
    const std::map<std::string, std::string> before = KeyEvents();
    const std::size_t sent = api_.Requests(kAdd).size();
    const std::map<std::wstring, CommandBinding> bindings = CModelConfig::Instance()->GetCommandBindings();
    receiver_.ClearWrites();
    settings_->posted.clear();

    Pick(c.path, c.cmd, c.edit);
    os::RunUntilIdle();

    EXPECT_EQ(RemapFrames(), c.frames);
    EXPECT_EQ(ChangedKeyEvents(before), c.events);
    EXPECT_EQ(Assignments(sent, c.server.size()), c.server);
    // No other assignment was recorded either.
    std::size_t recorded = 0;
    for (const auto& [path, binding] : CModelConfig::Instance()->GetCommandBindings()) {
      const auto old = bindings.find(path);
      recorded += old == bindings.end() || !(old->second == binding) ? 1 : 0;
    }
    EXPECT_LE(recorded, c.server.size());
    EXPECT_EQ(settings_->posted, c.posted);
    EXPECT_EQ(Selected(Row(c.path)), c.cmd);
    for (const auto& [path, cmd] : c.shown) EXPECT_EQ(Selected(Row(path)), cmd) << path;
  }
}

TEST_F(KeySelectionTest, TheDeferredPicksAssignWhatTheEditorsLeave) {
  CAppConfig* config = CAppConfig::Instance();
  settings_->runEditors = true;
  const auto pickAndFinish = [&](const std::string& path, const std::string& cmd, const std::function<void()>& finish,
                                 int edit = 0) {
    for (const std::string& row : kPaths) Row(row)->SelectItemEx(0, false);
    const std::size_t sent = api_.Requests(kAdd).size();
    receiver_.ClearWrites();
    Pick(path, cmd, edit);
    finish();
    return sent;
  };

  {
    SCOPED_TRACE("a cancelled editor with nothing stored shows the row's assignment again");
    const std::size_t sent = pickAndFinish("voice_key|lk", "Action_OF", [&] { FinishInEditor(L"addzl", Click(L"btn_cancel")); });
    EXPECT_EQ(Selected(Row("voice_key|lk")), "Action_Idle");
    EXPECT_EQ(Assignments(sent, 0, "voice_key|lk"), std::vector<std::string>{});
    // The mouse keeps the new action.
    EXPECT_EQ(KeyEvents()["voice_lk_event"], "Action_OF");
    EXPECT_EQ(RemapFrames(), std::vector<Bytes>{Remap(1, 3, 5)});
  }
  {
    SCOPED_TRACE("a cancelled editor keeps the parameter stored for the action");
    testsupport::WriteFileBytes(folders_.program() / "Mouse" / "SN42mouse.ini",
                                "[AI_key|sk|Action_OF]\ncmdType=Action_OF\ncmdValue=/home/u/kept.txt\n");
    const std::size_t sent = pickAndFinish("AI_key|sk", "Action_OF", [&] { FinishInEditor(L"addzl", Click(L"btn_cancel")); });
    EXPECT_EQ(Assignments(sent, 1, "AI_key|sk"), std::vector<std::string>{"AI_key|sk Action_OF /home/u/kept.txt"});
    const std::map<std::wstring, CommandBinding> bindings = CModelConfig::Instance()->GetCommandBindings();
    const auto target = bindings.find(L"AI_key|sk|Action_OF");
    ASSERT_NE(target, bindings.end());
    EXPECT_EQ(target->second.attr0, L"/home/u/kept.txt");
  }
  {
    SCOPED_TRACE("a confirmed web-site editor assigns the address entered");
    const std::size_t sent = pickAndFinish("voice_key|dk", "Action_OW", [&] {
      FinishInEditor(L"addzl", [](CPaintManagerUI& pm) {
        // Opened for the key path and action as a web-site command.
        const auto* editor = dynamic_cast<CAddZLWnd*>(static_cast<CWindowWnd*>(os::GetWindowUserData(pm.GetPaintWindow())));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->m_commandText, L"voice_key|dk|Action_OW");
        EXPECT_EQ(editor->m_presetType, 2);
        pm.FindControl(L"edit_lujing")->SetText(L"https://typed.test/");
        Click(L"btn_add")(pm);
      });
    }, 1);
    EXPECT_EQ(Assignments(sent, 1, "voice_key|dk"), std::vector<std::string>{"voice_key|dk Action_OW https://typed.test/"});
  }
  {
    SCOPED_TRACE("a confirmed keystroke is assigned as modifiers|key");
    config->SetKeyLanguage(2, 86, L"voice_key|sk");
    const std::size_t sent = pickAndFinish("voice_key|sk", "Action_SK", [&] { FinishInEditor(L"QuickKeyWnd", Click(L"confirm_btn")); });
    EXPECT_EQ(Assignments(sent, 1, "voice_key|sk"), std::vector<std::string>{"voice_key|sk Action_SK 2|86"});
  }
  {
    SCOPED_TRACE("a cancelled keystroke assigns nothing");
    const std::size_t sent = pickAndFinish("AI_key|sk", "Action_SK", [&] { FinishInEditor(L"QuickKeyWnd", Click(L"cancel_btn")); });
    EXPECT_EQ(Assignments(sent, 0, "AI_key|sk"), std::vector<std::string>{});
  }
  EXPECT_EQ(os::FindWindowW(L"QuickKeyWnd", nullptr), nullptr);
  // Each request reached the hub once.
  EXPECT_EQ(settings_->posted.size(), 5u);
}

TEST_F(KeySelectionTest, ARequestLostWithItsWindowIsFreed) {
  // What the sanitizer build checks: the record of a request the window never
  // handles does not leak.
  Pick("voice_key|sk", "Action_OF");
  os::DestroyWindow(settings_->GetHWND());
  os::RunUntilIdle();
  EXPECT_EQ(FindSettingsWindow(), nullptr);
}

}  // namespace
