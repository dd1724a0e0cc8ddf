// The settings window's message hub: what each notice posted from another
// thread changes, the page selection, the upgrade progress, and the notices
// that arrive while a modal editor of the window runs its own loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "device_settings_fixture.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"

namespace {

// The window with the hub callable as the library calls it, and the
// "selectchanged" notifications it received.
class HubSetWnd : public CSetWnd {
 public:
  using CSetWnd::HandleCustomMessage;
  std::vector<std::wstring> selectChanged;

 protected:
  void OnSelectChanged(TNotifyUI& msg) override {
    selectChanged.push_back(SenderName(msg).str() + L":" + msg.pSender->GetUserData().str());
    CSetWnd::OnSelectChanged(msg);
  }
};

class HubTest : public uitest::DeviceSettingsTest {
 protected:
  void SetUp() override {
    DeviceSettingsTest::SetUp();
    settings_ = CreateDeviceSettings<HubSetWnd>();
    ASSERT_NE(settings_, nullptr);
    hwnd_ = os::FindWindowW(kSettingsWindowClass, nullptr);
    os::RunUntilIdle();
  }

  std::wstring ShownPage() { return Pages()->GetItemAt(Pages()->GetCurSel())->GetName().str(); }
  // The navigation option selected, by its user data.
  std::wstring SelectedTab() {
    for (CControlUI* control : *settings_->GetPaintManager().GetOptionGroup(L"main_group")) {
      auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
      if (option->IsSelected()) return option->GetUserData().str();
    }
    return L"<none>";
  }

  // Posts from a thread of its own, as the readers and loaders do.
  void PostFromAnotherThread(unsigned message, os::Wparam wParam = 0) {
    bool posted = false;
    std::thread([&] { posted = os::PostMessageW(hwnd_, message, wParam, 0); }).join();
    EXPECT_TRUE(posted);
  }
  static os::Wparam Block(int code) { return reinterpret_cast<os::Wparam>(MakeParamBlock(code).release()); }

  HubSetWnd* settings_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(HubTest, EachNoticeFromAnotherThreadUpdatesItsPage) {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  struct Case {
    const char* what;
    unsigned message;
    std::function<os::Wparam()> before;  // gives the message's wParam
    std::function<void()> check;
  };
  const Case cases[] = {
      {"the product picture", UM_SET_KEY_CONFIG_CHANGED,
       [&] {
         EXPECT_TRUE(model->LoadDocument(uitest::OneKeyProduct(R"("images":[{"ZH_CN":[{"img":""}]}],)"), "50"));
         return os::Wparam{0};
       },
       [&] { EXPECT_EQ(Find(L"mouse_pic")->GetBkImage().str(), model->GetImagePath()); }},
      {"the battery", UM_SET_BATTERY_STATE,
       [&] {
         config->m_batteryLevel = 57;
         config->m_deviceFamily = 11;
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Text(L"charge_value_text"), L"57%");
         EXPECT_EQ(Find(L"mode_icon")->GetBkImage(), L"set/charge/mode_ble.png");
       }},
      {"the mouse upgrade's progress", UM_MOUSE_OTA_PROGRESS,
       [&] {
         config->m_otaProgressText.Set("100");
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Text(L"update_status"), L"update  100%");
         EXPECT_EQ(Text(L"jsq_update_status"), L"");
       }},
      {"the receiver upgrade's progress", UM_RECEIVER_OTA_PROGRESS,
       [&] {
         config->m_otaProgressText.Set("37");
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Text(L"jsq_update_status"), L"update  37%");
         EXPECT_EQ(Text(L"update_status"), L"update  100%");
       }},
      {"the mouse upgrade's end leaves its row", UM_MOUSE_OTA_FINISHED,
       [&] {
         ShowPage(L"tab_update");
         config->SetFirmwareVersion(L"fw-2");
         Find(L"gj_check_update")->SetVisible(false);
         Find(L"update_status")->SetVisible(true);
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Text(L"version_lb_gj"), L"fw-2");
         EXPECT_FALSE(Find(L"gj_check_update")->IsVisible());
         EXPECT_TRUE(Find(L"update_status")->IsVisible());
       }},
      {"the receiver upgrade's end returns its row to idle", UM_RECEIVER_OTA_FINISHED,
       [&] {
         config->SetFirmwareVersion(L"fw-3");
         Find(L"jsq_check_update")->SetVisible(false);
         Find(L"jsq_update_status")->SetVisible(true);
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Text(L"version_lb_gj"), L"fw-3");
         EXPECT_TRUE(Find(L"jsq_check_update")->IsVisible());
         EXPECT_FALSE(Find(L"jsq_update_status")->IsVisible());
         // The mouse row is not the receiver's.
         EXPECT_FALSE(Find(L"gj_check_update")->IsVisible());
       }},
      {"the device went", UM_SET_CONNECTION_STATE,
       [&] {
         ShowPage(L"tab_mouse");
         settings_->RefreshDevicePanel(true);
         EXPECT_GT(PanelItems(), 0);
         config->m_deviceConnected = false;
         config->SetFirmwareVersion(L"fw-4");
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Find(L"logo_img")->GetBkImage(), L"set/ulogo.png");
         EXPECT_TRUE(Find(L"uconnected_pic")->IsVisible());
         EXPECT_EQ(PanelItems(), 0);
         EXPECT_EQ(Text(L"version_lb_gj"), L"fw-4");
       }},
      {"the device came back", UM_SET_CONNECTION_STATE,
       [&] {
         config->m_deviceConnected = true;
         return os::Wparam{0};
       },
       [&] {
         EXPECT_EQ(Find(L"logo_img")->GetBkImage(), L"set/logo.png");
         EXPECT_FALSE(Find(L"uconnected_pic")->IsVisible());
         EXPECT_GT(PanelItems(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const os::Wparam wParam = c.before();
    PostFromAnotherThread(c.message, wParam);
    os::RunUntilIdle();
    c.check();
  }
}

TEST_F(HubTest, EveryNoticeLeavesItUnhandledAndAnswersZero) {
  const std::wstring page = L"tab_yuyan";
  struct Case {
    unsigned message;
    std::function<os::Wparam()> wParam;
  };
  const auto none = [] { return os::Wparam{0}; };
  const Case cases[] = {
      {UM_WORD_CAPTURE_SWITCH, [] { return Block(1); }},
      {UM_AUTO_START_SWITCH, [] { return Block(2); }},
      {UM_SCREEN_TRANS_SWITCH, [] { return Block(2); }},
      {UM_SET_KEY_CONFIG_CHANGED, none},
      {UM_SET_MODEL_INFO_LOADED, none},
      {UM_SET_DPI_CHANGED, none},
      {UM_SET_BATTERY_STATE, none},
      {UM_SET_SERVER_STATE, none},
      {UM_SET_SELECT_TAB, [&] { return reinterpret_cast<os::Wparam>(page.c_str()); }},
      {UM_MOUSE_OTA_FINISHED, none},
      {UM_RECEIVER_OTA_FINISHED, none},
      {UM_MOUSE_OTA_PROGRESS, none},
      {UM_RECEIVER_OTA_PROGRESS, none},
      {UM_SET_CONNECTION_STATE, none},
      {UM_SET_COMMANDS_CHANGED, none},
      {UM_SET_RECOGNITION_LANGUAGES, none},
      {UM_SET_TRANSLATION_LANGUAGES, none},
      {UM_SET_MIC_OPENED, none},
      {UM_SET_MIC_CLOSED, none},
      {UM_SET_CAPTURE_DEVICES, none},
      {os::WM_USER + 3333, none},
      {UM_SET_MEMBER_INFO, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message - os::WM_USER);
    bool handled = true;
    EXPECT_EQ(settings_->HandleCustomMessage(c.message, c.wParam(), 0, handled), 0);
    EXPECT_FALSE(handled);
  }
}

TEST_F(HubTest, SelectingAPageShowsItAndSelectsItsTabWithNotification) {
  ASSERT_EQ(ShownPage(), L"tab_jichu");
  settings_->selectChanged.clear();
  const std::wstring pen = L"tab_pen";
  EXPECT_EQ(os::SendMessageW(hwnd_, UM_SET_SELECT_TAB, reinterpret_cast<os::Wparam>(pen.c_str()), 0), 0);
  os::RunUntilIdle();
  EXPECT_EQ(ShownPage(), L"tab_pen");
  EXPECT_EQ(SelectedTab(), L"tab_pen");
  EXPECT_EQ(settings_->selectChanged, std::vector<std::wstring>{L"tab_btn:tab_pen"});

  // A name no control has, an empty name and no name change nothing.
  settings_->selectChanged.clear();
  for (const std::wstring name : {L"tab_nowhere", L""}) {
    os::SendMessageW(hwnd_, UM_SET_SELECT_TAB, reinterpret_cast<os::Wparam>(name.c_str()), 0);
  }
  os::SendMessageW(hwnd_, UM_SET_SELECT_TAB, 0, 0);
  os::RunUntilIdle();
  EXPECT_EQ(ShownPage(), L"tab_pen");
  EXPECT_EQ(SelectedTab(), L"tab_pen");
  EXPECT_TRUE(settings_->selectChanged.empty());
}

// A modal editor of the window runs its own loop, which dispatches what the
// device and loader threads post meanwhile: rows are rebuilt and blocks
// freed under the open editor.
TEST_F(HubTest, NoticesPostedWhileAModalEditorRunsAreHandledUnderIt) {
  CAppConfig* config = CAppConfig::Instance();
  ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(uitest::OneKeyProduct(R"("images":[{"ZH_CN":[{"img":""}]}],)"), "50"));
  os::RunUntilIdle();
  settings_->RefreshDevicePanel(true);
  constexpr int kRounds = 50;
  bool checkedUnderEditor = false;
  const std::thread::id ui = std::this_thread::get_id();
  std::vector<std::thread> senders;
  std::thread finisher;
  // Once the editor runs, the senders start and the editor's loop handles
  // their notices while they still post.
  ASSERT_TRUE(os::PostThreadTask(ui, [&] {
    ASSERT_NE(os::FindWindowW(L"QuickKeyWnd", nullptr), nullptr);
    // The receiver reader: battery, link and upgrade progress.
    senders.emplace_back([&] {
      for (int i = 1; i <= kRounds; ++i) {
        config->m_deviceConnected = i % 2 == 0;
        os::PostMessageW(hwnd_, UM_SET_CONNECTION_STATE, 0, 0);
        config->m_batteryLevel = i;
        os::PostMessageW(hwnd_, UM_SET_BATTERY_STATE, 0, 0);
        config->m_otaProgressText.Set(std::to_string(i * 2));
        os::PostMessageW(hwnd_, UM_MOUSE_OTA_PROGRESS, 0, 0);
        // Reports come spaced: the window reads while the reader writes on.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    // The key-configuration loader: rows rebuilt, picture shown again.
    senders.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        os::PostMessageW(hwnd_, UM_SET_MODEL_INFO_LOADED, 0, 0);
        os::PostMessageW(hwnd_, UM_SET_KEY_CONFIG_CHANGED, 0, 0);
      }
    });
    // The main window passing on the tray menu's switches.
    senders.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        PostParamBlock(hwnd_, UM_WORD_CAPTURE_SWITCH, 1 + i % 2);
        PostParamBlock(hwnd_, UM_SCREEN_TRANS_SWITCH, 1 + i % 2);
      }
    });
    finisher = std::thread([&] {
      for (std::thread& sender : senders) sender.join();
      // Queued behind everything the senders posted.
      os::PostThreadTask(ui, [&] {
        checkedUnderEditor = os::FindWindowW(L"QuickKeyWnd", nullptr) != nullptr;
        EXPECT_EQ(Text(L"charge_value_text"), std::to_wstring(kRounds) + L"%");
        EXPECT_EQ(Text(L"update_status"), L"update  " + std::to_wstring(kRounds * 2) + L"%");
        EXPECT_EQ(Find(L"logo_img")->GetBkImage(), L"set/logo.png");
        EXPECT_GT(PanelItems(), 0);
        os::PostMessageW(os::FindWindowW(L"QuickKeyWnd", nullptr), os::WM_CLOSE, 2, 0);
      });
    });
  }));
  EXPECT_EQ(CSetWnd::OpenQuickKeyWnd(hwnd_, L"scrtrans"), 2u);
  finisher.join();
  EXPECT_TRUE(checkedUnderEditor);
  os::RunUntilIdle();
  EXPECT_TRUE(os::IsWindow(hwnd_));
}

}  // namespace
