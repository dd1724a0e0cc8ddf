// The tray icon as a StatusNotifierItem on a private session bus, with a fake
// watcher as the host: it registers, its icon and tooltip follow the icon's
// state, the host's activation and context request reach the window as the
// icon's callback message, and without a watcher the program is told once;
// a watcher that starts later or restarts is registered with. The item's
// exported menu shows the menu model's entries, takes the host's clicks to
// it, and tells the host when the entries change.
#include "uilib/sni_tray_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/window_system.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/installed.h"
#include "support/pump_until.h"
#include "support/temp_folder.h"
#include "uilib/tray_menu_model.h"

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

TEST_F(SniTrayAreaTest, WithoutAWatcherTheProgramIsToldOnceAndAWatcherStartingLaterSeesTheIcons) {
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
  // A watcher that comes later is told of both icons, which show their
  // state as it is now.
  testsupport::FakeStatusNotifierWatcher watcher(bus_.address());
  ASSERT_TRUE(watcher.ok());
  ASSERT_TRUE(watcher.WaitFor([&] { return watcher.Registrations().size() == 2; }));
  tray.SetTooltipText(L"later");
  std::string first;
  for (const std::string& item : watcher.Registrations()) {
    if (watcher.StringProperty(item, "IconName") == "input-mouse" && watcher.TooltipText(item) != "another") {
      first = item;
    }
  }
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(watcher.WaitFor([&] { return watcher.TooltipText(first) == "later"; }));
  installed_.reset();
  area_.reset();
  const auto messages = reports_.Taken();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("StatusNotifierWatcher"), std::string::npos) << messages[0];
}

TEST_F(SniTrayAreaTest, AWatcherThatRestartsIsToldOfTheIconAgain) {
  auto watcher = std::make_unique<testsupport::FakeStatusNotifierWatcher>(bus_.address());
  ASSERT_TRUE(watcher->ok());
  StartArea();
  CTrayIcon tray;
  tray.CreateTrayIcon(window_, 101, L"channel");
  tray.SetShowIcon();
  ASSERT_TRUE(watcher->WaitFor([&] { return watcher->Registrations().size() == 1; }));
  const std::string item = watcher->Registrations()[0];
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    watcher.reset();  // its name leaves the bus with its connection
    watcher = std::make_unique<testsupport::FakeStatusNotifierWatcher>(bus_.address());
    ASSERT_TRUE(watcher->ok());
    ASSERT_TRUE(watcher->WaitFor([&] { return !watcher->Registrations().empty(); }));
    // Once, by the name the item has held all along.
    EXPECT_FALSE(watcher->WaitFor([&] { return watcher->Registrations().size() > 1; }, std::chrono::milliseconds(200)));
    EXPECT_EQ(watcher->Registrations(), std::vector<std::string>{item});
  }
  EXPECT_TRUE(reports_.Taken().empty());
}

// ---- the exported menu ------------------------------------------------------------

// The menu model as the program's shell would give it: entries set by the
// test, the clicks and refresh requests recorded.
class FakeMenuModel final : public ITrayMenuModel {
 public:
  std::vector<TrayMenuEntry> Entries() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  void Refresh() override { ++refreshes; }
  void Click(std::size_t index) override {
    std::lock_guard<std::mutex> lock(mutex_);
    clicks_.push_back(index);
  }
  // New entries, and the tray area told, as the shell does after a reading.
  void Set(std::vector<TrayMenuEntry> entries) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entries_ = std::move(entries);
    }
    GetTrayArea().MenuChanged();
  }
  std::vector<std::size_t> Clicks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clicks_;
  }
  std::atomic<int> refreshes{0};

 private:
  std::mutex mutex_;
  std::vector<TrayMenuEntry> entries_;
  std::vector<std::size_t> clicks_;
};

using Kind = TrayMenuEntry::Kind;
using Properties = std::map<std::string, std::string>;

class SniTrayMenuTest : public SniTrayAreaTest {
 protected:
  void SetUp() override {
    SniTrayAreaTest::SetUp();
    if (IsSkipped()) return;
    model_.Set({{Kind::Command, "Settings"},
                {Kind::Toggle, "Word_capture", true, true},
                {Kind::Toggle, "Screen translation", false, false},
                {Kind::Separator, {}},
                {Kind::Command, "Exit"}});
    watcher_ = std::make_unique<testsupport::FakeStatusNotifierWatcher>(bus_.address());
    ASSERT_TRUE(watcher_->ok());
    StartArea();
    tray_.CreateTrayIcon(window_, 102, L"channel");
    tray_.SetShowIcon();
    ASSERT_TRUE(watcher_->WaitFor([&] { return watcher_->Registrations().size() == 1; }));
    item_ = watcher_->Registrations()[0];
  }
  void TearDown() override {
    tray_.DeleteTrayIcon();
    installed_.reset();
    area_.reset();
    SniTrayAreaTest::TearDown();
  }

  static std::vector<Properties> PropertiesOf(const std::vector<testsupport::MenuItem>& items) {
    std::vector<Properties> properties;
    for (const auto& item : items) properties.push_back(item.properties);
    return properties;
  }

  FakeMenuModel model_;
  testsupport::Installed<ITrayMenuModel> modelGuard_{InstallTrayMenuModel, &model_};
  std::unique_ptr<testsupport::FakeStatusNotifierWatcher> watcher_;
  CTrayIcon tray_;
  std::string item_;
};

const Properties kSettings{{"label", "Settings"}, {"enabled", "true"}};
// A literal underscore is doubled: a single one marks an access key.
const Properties kWordCapture{
    {"label", "Word__capture"}, {"enabled", "true"}, {"toggle-type", "checkmark"}, {"toggle-state", "1"}};
const Properties kScreenTranslation{
    {"label", "Screen translation"}, {"enabled", "false"}, {"toggle-type", "checkmark"}, {"toggle-state", "0"}};
const Properties kSeparator{{"type", "separator"}};
const Properties kExit{{"label", "Exit"}, {"enabled", "true"}};

TEST_F(SniTrayMenuTest, TheMenuShowsTheModelsEntries) {
  EXPECT_EQ(watcher_->MenuProperty(item_, "Version"), "3");
  EXPECT_EQ(watcher_->MenuProperty(item_, "Status"), "normal");
  EXPECT_EQ(watcher_->MenuProperty(item_, "TextDirection"), "ltr");

  const auto layout = watcher_->GetMenuLayout(item_);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->root.id, 0);
  EXPECT_EQ(layout->root.properties, (Properties{{"children-display", "submenu"}}));
  ASSERT_EQ(layout->children.size(), 5u);
  for (std::size_t i = 0; i < layout->children.size(); ++i) EXPECT_EQ(layout->children[i].id, static_cast<int>(i + 1));
  EXPECT_EQ(PropertiesOf(layout->children),
            (std::vector<Properties>{kSettings, kWordCapture, kScreenTranslation, kSeparator, kExit}));

  // Depth 0 is the parent alone; the names filter what is given.
  const auto alone = watcher_->GetMenuLayout(item_, 0, 0);
  ASSERT_TRUE(alone.has_value());
  EXPECT_TRUE(alone->children.empty());
  const auto labels = watcher_->GetMenuLayout(item_, 0, -1, {"label"});
  ASSERT_TRUE(labels.has_value());
  EXPECT_EQ(PropertiesOf(labels->children),
            (std::vector<Properties>{{{"label", "Settings"}},
                                     {{"label", "Word__capture"}},
                                     {{"label", "Screen translation"}},
                                     {},
                                     {{"label", "Exit"}}}));
  const auto one = watcher_->GetMenuLayout(item_, 5);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->root.properties, kExit);
  EXPECT_FALSE(watcher_->GetMenuLayout(item_, 6).has_value());

  // Unknown ids are left out of a group.
  const auto group = watcher_->GetGroupProperties(item_, {3, 99, 2}, {"toggle-state"});
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(*group, (std::vector<testsupport::MenuItem>{{3, {{"toggle-state", "0"}}}, {2, {{"toggle-state", "1"}}}}));
  EXPECT_EQ(watcher_->GetItemProperty(item_, 1, "label"), "Settings");
  EXPECT_EQ(watcher_->GetItemProperty(item_, 2, "toggle-state"), "1");
  EXPECT_EQ(watcher_->GetItemProperty(item_, 4, "label"), std::nullopt);
  EXPECT_EQ(watcher_->GetItemProperty(item_, 9, "label"), std::nullopt);
}

TEST_F(SniTrayMenuTest, AClickedEventClicksThatEntryOtherEventsDoNothing) {
  const struct {
    std::int32_t id;
    const char* event;
    bool known;
    std::vector<std::size_t> clicks;
  } cases[] = {
      {1, "clicked", true, {0}},   {2, "clicked", true, {1}}, {5, "hovered", true, {}},
      {0, "clicked", true, {}},    {6, "clicked", false, {}}, {-1, "clicked", false, {}},
  };
  std::vector<std::size_t> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.event);
    EXPECT_EQ(watcher_->MenuEvent(item_, c.id, c.event).empty(), c.known);
    expected.insert(expected.end(), c.clicks.begin(), c.clicks.end());
    EXPECT_EQ(model_.Clicks(), expected);
  }
  // A group reports the ids it does not know, and fails when it knows none.
  EXPECT_EQ(watcher_->MenuEventGroup(item_, {{5, "clicked"}, {42, "clicked"}, {3, "opened"}}),
            std::vector<std::int32_t>{42});
  expected.push_back(4);
  EXPECT_EQ(model_.Clicks(), expected);
  EXPECT_EQ(watcher_->MenuEventGroup(item_, {{42, "clicked"}}), std::nullopt);
  EXPECT_EQ(model_.Clicks(), expected);
}

TEST_F(SniTrayMenuTest, TheHostHearsWhenTheEntriesChange) {
  // Opening the menu and a new connection state each ask for a fresh reading.
  const int before = model_.refreshes;
  EXPECT_EQ(watcher_->MenuAboutToShow(item_, 0), false);
  EXPECT_EQ(model_.refreshes, before + 1);
  EXPECT_EQ(watcher_->MenuAboutToShow(item_, 12), std::nullopt);
  tray_.SetIcon(101);
  ASSERT_TRUE(watcher_->WaitFor([&] { return model_.refreshes == before + 2; }));

  const auto Count = [&](const char* member) {
    const auto signals = watcher_->ItemSignals();
    return std::count(signals.begin(), signals.end(), member);
  };
  const std::uint32_t revision = watcher_->GetMenuLayout(item_)->revision;
  // A state changes: the item's properties, the layout stays.
  model_.Set({{Kind::Command, "Settings"},
              {Kind::Toggle, "Word_capture", true, false},
              {Kind::Toggle, "Screen translation", false, false},
              {Kind::Separator, {}},
              {Kind::Command, "Exit"}});
  ASSERT_TRUE(watcher_->WaitFor([&] { return Count("ItemsPropertiesUpdated") == 1; }));
  auto layout = watcher_->GetMenuLayout(item_);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->revision, revision);
  EXPECT_EQ(layout->children[1].properties.at("toggle-state"), "0");
  EXPECT_EQ(Count("LayoutUpdated"), 0);

  // Nothing changed: nothing is told.
  model_.Set(model_.Entries());
  // An entry comes: a new layout.
  model_.Set({{Kind::Command, "Settings"}, {Kind::Command, "Help"}});
  ASSERT_TRUE(watcher_->WaitFor([&] { return Count("LayoutUpdated") == 1; }));
  layout = watcher_->GetMenuLayout(item_);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->revision, revision + 1);
  EXPECT_EQ(PropertiesOf(layout->children), (std::vector<Properties>{kSettings, {{"label", "Help"}, {"enabled", "true"}}}));
  EXPECT_EQ(Count("ItemsPropertiesUpdated"), 1);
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
