// The update and firmware page: its buttons, the two firmware rows with and
// without their images in the program folder, and the "current version"
// prompt in the UI language.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "device/hid_transport.h"
#include "os/dialogs.h"
#include "device_settings_fixture.h"
#include "support/installed.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "ui/settings_shell.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The start frames as the family-2 receiver receives them.
Bytes Frame(std::initializer_list<std::uint8_t> start) {
  Bytes frame(start);
  frame.resize(64, 0);
  return frame;
}

class UpdatePageTest : public uitest::DeviceSettingsTest {
 protected:
  void SetUp() override {
    DeviceSettingsTest::SetUp();
    CAppConfig* config = CAppConfig::Instance();
    receiver_.SetOutputReportLength(0);
    config->m_deviceFamily = 2;
    config->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver_.ProtocolPath().c_str())));
    ASSERT_TRUE(config->m_hidReceiver.IsOpen());
    settings_ = CreateDeviceSettings();
    ASSERT_NE(settings_, nullptr);
    ShowPage(L"tab_update");
    os::testing::ResetDialogs();
    receiver_.ClearWrites();
  }
  void TearDown() override {
    CAppConfig::Instance()->m_hidReceiver.store(nullptr);
    CAppConfig::Instance()->m_keyResetRequested = false;
    os::testing::ResetDialogs();
    SettingsTest::TearDown();
  }

  // As a click on the control reaches the window.
  void Click(const wchar_t* name) {
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = Find(name);
    ASSERT_NE(msg.pSender, nullptr);
    settings_->LoopDispatch(msg);
  }
  void PutImage(const char* file) const { testsupport::WriteFileBytes(folders_.program() / file, "image"); }
  // The button and the label of a row: "button" while idle, "label" while upgrading.
  std::string Row(const wchar_t* button, const wchar_t* label) {
    const bool idle = Find(button)->IsVisible();
    const bool upgrading = Find(label)->IsVisible();
    if (idle == upgrading) return "both or neither";
    return idle ? "idle" : "upgrading";
  }
  std::vector<Bytes> Frames() {
    std::vector<Bytes> frames;
    for (const testsupport::DeviceWrite& write : receiver_.Writes()) frames.push_back(write.bytes);
    return frames;
  }

  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& receiver_ = bus_.AddFamily2Receiver();
  uitest::RecordingSettingsShell shell_;
  testsupport::Installed<ISettingsShell> installedShell_{InstallSettingsShell, &shell_};
  CSetWnd* settings_ = nullptr;
};

TEST_F(UpdatePageTest, WithoutItsImageARowSaysTheFirmwareIsCurrentAndStaysIdle) {
  for (const wchar_t* button : {L"gj_check_update", L"jsq_check_update"}) {
    Click(button);
  }
  const std::vector<os::testing::DialogRecord> dialogs = os::testing::RecordedDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (const os::testing::DialogRecord& dialog : dialogs) {
    EXPECT_EQ(dialog.owner, nullptr);
    EXPECT_EQ(dialog.text, L"The current version is the latest version");
    EXPECT_EQ(dialog.caption, L"Online update");
    EXPECT_EQ(dialog.flags, os::MB_OKCANCEL | os::MB_ICONEXCLAMATION);
  }
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Row(L"gj_check_update", L"update_status"), "idle");
  EXPECT_EQ(Row(L"jsq_check_update", L"jsq_update_status"), "idle");
}

TEST_F(UpdatePageTest, WithBothImagesEachRowStartsItsOwnUpgrade) {
  PutImage("Talvex_Mouse_FM.dat");
  PutImage("Talvex_Dongle_FM.dat");
  Click(L"gj_check_update");
  EXPECT_EQ(Frames(), std::vector<Bytes>{Frame({0x0D, 0xA6, 0x4D, 0x04, 0x70, 0x4C})});
  EXPECT_EQ(Row(L"gj_check_update", L"update_status"), "upgrading");
  EXPECT_EQ(Row(L"jsq_check_update", L"jsq_update_status"), "idle");

  receiver_.ClearWrites();
  Click(L"jsq_check_update");
  EXPECT_EQ(Frames(), std::vector<Bytes>{Frame({0x0D, 0xBA, 0xC0})});
  EXPECT_EQ(Row(L"gj_check_update", L"update_status"), "upgrading");
  EXPECT_EQ(Row(L"jsq_check_update", L"jsq_update_status"), "upgrading");
  EXPECT_TRUE(os::testing::RecordedDialogs().empty());
}

TEST_F(UpdatePageTest, OnlyItsOwnImageStartsARow) {
  struct Case {
    const char* image;  // the only one present
    const wchar_t* button;
    const wchar_t* label;
  };
  for (const Case& c : {Case{"Talvex_Dongle_FM.dat", L"gj_check_update", L"update_status"},
                        Case{"Talvex_Mouse_FM.dat", L"jsq_check_update", L"jsq_update_status"}}) {
    SCOPED_TRACE(c.image);
    std::filesystem::remove(folders_.program() / "Talvex_Dongle_FM.dat");
    std::filesystem::remove(folders_.program() / "Talvex_Mouse_FM.dat");
    os::testing::ResetDialogs();
    PutImage(c.image);
    Click(c.button);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(os::testing::RecordedDialogs().size(), 1u);
    EXPECT_EQ(Row(c.button, c.label), "idle");
  }
}

TEST_F(UpdatePageTest, TheCurrentVersionPromptIsInTheUiLanguageAndEnglishForAnyOther) {
  struct Case {
    const char* language;
    const wchar_t* text;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {"ZH_CN", L"当前版本为最新版本", L"语音助手在线升级"},
      {"VI_VN", L"Phiên bản hiện tại là phiên bản mới nhất", L"Nâng cấp trực tuyến trợ lý giọng nói"},
      {"EN_US", L"The current version is the latest version", L"Online update"},
      {"ZH_TW", L"當前版本為最新版本", L"語音助手線上升級"},
      {"JA_JP", L"現在のバージョンは最新バージョンです", L"オンラインアップ"},
      {"ko_kr", L"The current version is the latest version", L"Online update"},
      {"zh_cn", L"The current version is the latest version", L"Online update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    os::testing::ResetDialogs();
    CAppConfig::Instance()->SetDisplayLanguage(c.language);
    Click(L"jsq_check_update");
    const std::vector<os::testing::DialogRecord> dialogs = os::testing::RecordedDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, c.text);
    EXPECT_EQ(dialogs[0].caption, c.caption);
  }
}

TEST_F(UpdatePageTest, TheMaintenanceButtonsReachTheShellAndTheKeyConfiguration) {
  Click(L"soft_check_update");
  Click(L"btn_reboot");
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"StartUpdateCheck(manual)", "RestartProgram"}));

  // The reload fetches the model information before the click returns.
  Click(L"btn_reloadfun");
  EXPECT_EQ(api_.Requests("/api/getModelInfo.json").size(), 1u);

  // Names of other pages are not the page's.
  EXPECT_FALSE(settings_->RouteUpdatePageClick(L"btn_click"));
  EXPECT_FALSE(settings_->RouteUpdatePageClick(L"gj_check_update_x"));
  EXPECT_TRUE(os::testing::RecordedDialogs().empty());
  EXPECT_TRUE(Frames().empty());
}

TEST_F(UpdatePageTest, TheKeyResetSetsTheResetFlagAndAsksTheServer) {
  CAppConfig* config = CAppConfig::Instance();
  ASSERT_FALSE(config->m_keyResetRequested);
  // The server takes its time: a key-row rebuild meanwhile sees the flag.
  api_.Script("/api/resetCustomerKey", [] {
    testsupport::MakerApiReply slow = testsupport::MakerApiReply::Json(R"({"status":0})");
    slow.delay = 300ms;
    return slow;
  }());
  Click(L"reset_key_function");
  EXPECT_TRUE(config->m_keyResetRequested);
  ASSERT_TRUE(api_.WaitForRequests("/api/resetCustomerKey", 1, 5s));
  EXPECT_TRUE(config->m_keyResetRequested);
}

}  // namespace
