// The tray menu exported to a tray host that draws the menu itself: the
// product's tray menu, read from its layout, on a private session bus with
// the fake watcher as the host; the host's clicks do what clicking the tray
// menu's items does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tray_menu.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "uilib/sni_tray_area.h"

namespace {

using Properties = std::map<std::string, std::string>;

// The main window as the menu's commands and switches find it: records them.
class MainWindowRecorder {
 public:
  MainWindowRecorder() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.title = kMainWindowTitle;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_WORD_CAPTURE_SWITCH) {
        const ParamBlockPtr block = TakeParamBlock(wParam);
        switches.push_back(block != nullptr ? block->code : -1);
      }
      if (message == UM_TRAY_MENU_COMMAND) {
        const TrayMenuCommandPtr command = TakeTrayMenuCommand(wParam);
        if (command != nullptr) commands.push_back(command->ItemName());
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~MainWindowRecorder() { os::DestroyWindow(window); }

  HWND window = nullptr;
  std::vector<int> switches;
  std::vector<std::wstring> commands;
};

class TrayMenuExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.address().empty()) GTEST_SKIP() << "no private session bus: " << bus_.why();
    CPaintManagerUI::SetResourcePath(os::PathToWide(skin_.path()).c_str());
    ASSERT_TRUE(watcher_.ok());
    area_ = SniTrayArea::Connect(bus_.address(), {{101, "input-mouse"}, {102, "network-offline"}},
                                 [](std::string_view) {});
    ASSERT_NE(area_, nullptr);
    areaGuard_ = std::make_unique<testsupport::Installed<ITrayArea>>(InstallTrayArea, area_.get());
  }
  void TearDown() override {
    tray_.DeleteTrayIcon();
    areaGuard_.reset();
    area_.reset();
    CResourceManager::GetInstance()->ResetTextMap();
    os::RunUntilIdle();
    os::testing::ResetWindowSystem();
  }

  void UseSkinLayout() {
    std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / "traymenu.xml", skin_ / "traymenu.xml");
  }
  void UseLayout(const std::string& xml) { std::ofstream(skin_ / "traymenu.xml") << xml; }

  // Shows the icon and waits for the host to see the menu's first reading.
  void ShowIcon() {
    tray_.CreateTrayIcon(recorder_.window, 102, L"channel");
    tray_.SetShowIcon();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return watcher_.Registrations().size() == 1; }));
    item_ = watcher_.Registrations()[0];
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Children().empty(); }));
  }
  std::vector<Properties> Children() {
    std::vector<Properties> children;
    if (const auto layout = watcher_.GetMenuLayout(item_)) {
      for (const auto& child : layout->children) children.push_back(child.properties);
    }
    return children;
  }
  // The id of the item with this label.
  std::int32_t Id(const std::string& label) {
    if (const auto layout = watcher_.GetMenuLayout(item_)) {
      for (const auto& child : layout->children) {
        if (child.properties.count("label") != 0 && child.properties.at("label") == label) return child.id;
      }
    }
    return -1;
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder skin_;
  testsupport::PrivateSessionBus bus_;
  testsupport::FakeStatusNotifierWatcher watcher_{bus_.address()};
  std::unique_ptr<SniTrayArea> area_;
  std::unique_ptr<testsupport::Installed<ITrayArea>> areaGuard_;
  CTrayMenuExport model_;
  testsupport::Installed<ITrayMenuModel> modelGuard_{InstallTrayMenuModel, &model_};
  MainWindowRecorder recorder_;
  CTrayIcon tray_;
  std::string item_;
};

Properties Command(const char* label, bool enabled = true) {
  return {{"label", label}, {"enabled", enabled ? "true" : "false"}};
}
Properties Toggle(const char* label, bool checked, bool enabled = true) {
  return {{"label", label},
          {"enabled", enabled ? "true" : "false"},
          {"toggle-type", "checkmark"},
          {"toggle-state", checked ? "1" : "0"}};
}
const Properties kSeparator{{"type", "separator"}};

TEST_F(TrayMenuExportTest, TheHostSeesTheTrayMenusItemsWithTheirStates) {
  UseSkinLayout();
  CAppConfig* config = CAppConfig::Instance();
  config->SetStartup("on");
  config->SetGetwordSwitch("on");
  config->SetScreenSwitch("off");
  config->m_deviceConnected = false;
  ShowIcon();
  // Without a device the word capture and screen translation show cleared
  // and cannot be changed, as in the tray menu.
  EXPECT_EQ(Children(), (std::vector<Properties>{Command("Settings"), Toggle("Start with the system", true),
                                                 Toggle("Word capture", false, false),
                                                 Toggle("Screen translation", false, false), Command("About"),
                                                 Command("Reset"), Command("Check for updates"), Command("Help"),
                                                 Command("Exit")}));

  // The device connects: the new icon brings a fresh reading to the host.
  config->m_deviceConnected = true;
  tray_.SetIcon(101);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Children().size() == 9 && Children()[2] == Toggle("Word capture", true); }));
  EXPECT_EQ(Children()[3], Toggle("Screen translation", false));
  const auto signals = watcher_.ItemSignals();
  EXPECT_NE(std::find(signals.begin(), signals.end(), "ItemsPropertiesUpdated"), signals.end());
  config->m_deviceConnected = false;
}

TEST_F(TrayMenuExportTest, LabelsAreInTheUiLanguageAndSeparatorsFollowTheLayout) {
  UseLayout(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="210,200">
  <VerticalLayout>
    <Control height="1"/>
    <Button name="menu_item" userdata="menu_set" height="30" text="%[id_tray_set]"/>
    <Control height="1"/>
    <HorizontalLayout height="3"><Control/></HorizontalLayout>
    <Option name="menu_option_auto_start" height="30" text="%[id_tray_auto]"/>
    <Button name="menu_item" userdata="menu_help" height="30" text="Help" visible="false"/>
    <Control height="1" visible="false"/>
    <Button name="menu_item" userdata="menu_exit" height="30" text="退出"/>
    <Control height="1"/>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(
      L"<Language><Text id=\"id_tray_set\" value=\"Einstellungen\"/>"
      L"<Text id=\"id_tray_auto\" value=\"Mit dem System starten\"/></Language>"));
  CAppConfig::Instance()->SetStartup("off");
  ShowIcon();
  EXPECT_EQ(Children(), (std::vector<Properties>{Command("Einstellungen"), kSeparator,
                                                 Toggle("Mit dem System starten", false), Command("退出")}));
}

TEST_F(TrayMenuExportTest, AClickedItemDoesWhatClickingItInTheTrayMenuDoes) {
  UseSkinLayout();
  CAppConfig* config = CAppConfig::Instance();
  config->SetGetwordSwitch("off");
  config->m_deviceConnected = false;
  ShowIcon();

  // A disabled option takes no click.
  ASSERT_EQ(watcher_.MenuEvent(item_, Id("Word capture"), "clicked"), "");
  os::RunUntilIdle();
  EXPECT_EQ(config->GetGetwordSwitch(), "off");

  // With the device: word capture turns on, the main window is told and the
  // host sees the option checked.
  config->m_deviceConnected = true;
  ASSERT_EQ(watcher_.MenuEvent(item_, Id("Word capture"), "clicked"), "");
  // The click waits for the main window's thread: nothing runs on the bus's.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(config->GetGetwordSwitch(), "off");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !recorder_.switches.empty(); }));
  EXPECT_EQ(recorder_.switches, std::vector<int>{kSwitchOn});
  EXPECT_EQ(config->GetGetwordSwitch(), "on");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Children()[2] == Toggle("Word capture", true); }));

  // A command item goes to the main window's hub.
  ASSERT_EQ(watcher_.MenuEvent(item_, Id("Exit"), "clicked"), "");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !recorder_.commands.empty(); }));
  EXPECT_EQ(recorder_.commands, std::vector<std::wstring>{L"menu_exit"});
  // No tray menu window is left behind.
  os::RunUntilIdle();
  EXPECT_EQ(os::FindWindowW(L"TrayMenu", nullptr), nullptr);
  config->m_deviceConnected = false;
}

}  // namespace
