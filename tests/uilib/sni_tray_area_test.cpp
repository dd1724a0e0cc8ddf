// The tray icon as a StatusNotifierItem on a private session bus, with a fake
// watcher as the host: it registers, its icon and tooltip follow the icon's
// state, the host's activation and context request reach the window as the
// icon's callback message, and without a watcher the program is told once.
#include "uilib/sni_tray_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/window_system.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"

namespace {

const std::map<UINT, std::string> kIconNames = {{101, "input-mouse"}, {102, "network-offline"}};

struct Reports {
  std::mutex mutex;
  std::vector<std::string> messages;
  SniTrayArea::Report Sink() {
    return [this](std::string_view message) {
      std::lock_guard<std::mutex> lock(mutex);
      messages.emplace_back(message);
    };
  }
  std::vector<std::string> Taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
};

struct Posted {
  unsigned message;
  os::Wparam wParam;
  os::Lparam lParam;
};

class SniTrayAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.address().empty()) GTEST_SKIP() << "no private session bus: " << bus_.why();
    os::WindowCreateParams params;
    params.className = L"TrayTest";
    params.proc = [this](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message >= os::WM_USER) posted_.push_back({message, wParam, lParam});
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window_ = os::CreateWindowW(params);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_ != nullptr) os::DestroyWindow(window_);
  }

  // The tray area on the private bus, in force for the test.
  void StartArea() {
    area_ = SniTrayArea::Connect(bus_.address(), kIconNames, reports_.Sink());
    ASSERT_NE(area_, nullptr);
    installed_ = std::make_unique<testsupport::Installed<ITrayArea>>(InstallTrayArea, area_.get());
  }

  testsupport::PrivateSessionBus bus_;
  Reports reports_;
  std::unique_ptr<SniTrayArea> area_;
  std::unique_ptr<testsupport::Installed<ITrayArea>> installed_;
  os::WindowHandle window_ = nullptr;
  std::vector<Posted> posted_;
};

TEST_F(SniTrayAreaTest, RegistersAndFollowsTheIconsState) {
  testsupport::FakeStatusNotifierWatcher watcher(bus_.address());
  ASSERT_TRUE(watcher.ok());
  StartArea();
  CTrayIcon tray;
  tray.CreateTrayIcon(window_, 102, L"device disconnect");
  EXPECT_TRUE(watcher.Registrations().empty());  // not shown yet
  tray.SetShowIcon();
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.Registrations().size() == 1; }));
  const std::string item = watcher.Registrations()[0];
  EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item;
  EXPECT_EQ(watcher.StringProperty(item, "IconName"), "network-offline");
  EXPECT_EQ(watcher.TooltipText(item), "device disconnect");

  // The device connects: the channel's name, which may be any text.
  tray.SetIcon(101);
  tray.SetTooltipText(L"通道 7");
  // The host hears of both changes (two quick changes may come as one).
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.TooltipText(item) == "通道 7"; }));
  EXPECT_EQ(watcher.StringProperty(item, "IconName"), "input-mouse");
  ASSERT_TRUE(watcher.WaitFor([&] {
    const auto signals = watcher.ItemSignals();
    return std::count(signals.begin(), signals.end(), "NewIcon") >= 1 &&
           std::count(signals.begin(), signals.end(), "NewToolTip") >= 1;
  }));

  // Hidden, the item leaves the bus; shown again, it registers anew.
  tray.SetHideIcon();
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.StringProperty(item, "IconName").empty(); }));
  tray.SetShowIcon();
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.Registrations().size() == 2; }));
  EXPECT_EQ(watcher.StringProperty(watcher.Registrations()[1], "IconName"), "input-mouse");
  EXPECT_TRUE(reports_.Taken().empty());
}

TEST_F(SniTrayAreaTest, ActivationAndContextRequestReachTheWindowAsTheCallbackMessage) {
  testsupport::FakeStatusNotifierWatcher watcher(bus_.address());
  ASSERT_TRUE(watcher.ok());
  StartArea();
  constexpr UINT kCallback = os::WM_USER + 77;
  CTrayIcon tray;
  tray.CreateTrayIcon(window_, 101, L"channel", kCallback);
  tray.SetShowIcon();
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.Registrations().size() == 1; }));
  const std::string item = watcher.Registrations()[0];

  const struct {
    const char* method;
    os::Lparam mouseMessage;
  } cases[] = {{"Activate", os::WM_LBUTTONUP}, {"ContextMenu", os::WM_RBUTTONUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    posted_.clear();
    ASSERT_TRUE(watcher.Call(item, c.method, 1200, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !posted_.empty(); }));
    EXPECT_EQ(posted_[0].message, kCallback);
    EXPECT_EQ(posted_[0].wParam, 0u);
    EXPECT_EQ(posted_[0].lParam, c.mouseMessage);
  }
  // The middle button means nothing to the product.
  posted_.clear();
  ASSERT_TRUE(watcher.Call(item, "SecondaryActivate", 1200, 20));
  os::RunUntilIdle();
  EXPECT_TRUE(posted_.empty());
}

TEST_F(SniTrayAreaTest, WithoutAWatcherTheProgramIsToldOnceAndRunsOn) {
  StartArea();
  CTrayIcon tray;
  tray.CreateTrayIcon(window_, 102, L"device disconnect");
  tray.SetShowIcon();
  tray.SetIcon(101);
  tray.SetTooltipText(L"channel");
  CTrayIcon second;
  second.CreateTrayIcon(window_, 101, L"another");
  second.SetShowIcon();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !reports_.Taken().empty(); }));
  // A watcher that comes later sees no item from these icons: they stay
  // unseen, and their updates tell nothing more.
  testsupport::FakeStatusNotifierWatcher watcher(bus_.address());
  ASSERT_TRUE(watcher.ok());
  tray.SetTooltipText(L"later");
  second.SetIcon(102);
  EXPECT_FALSE(watcher.WaitFor([&] { return !watcher.Registrations().empty(); }, std::chrono::milliseconds(300)));
  installed_.reset();
  area_.reset();
  const auto messages = reports_.Taken();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("StatusNotifierWatcher"), std::string::npos) << messages[0];
}

TEST(SniTrayAreaNoBusTest, NoSessionBusIsToldAndGivesNoArea) {
  testsupport::TempFolder nowhere;
  Reports reports;
  EXPECT_EQ(SniTrayArea::Connect("unix:path=" + (nowhere / "bus").string(), kIconNames, reports.Sink()), nullptr);
  const auto messages = reports.Taken();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("session bus"), std::string::npos) << messages[0];
}

}  // namespace
