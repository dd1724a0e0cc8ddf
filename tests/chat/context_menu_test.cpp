// The page's context menu as the program's own menu window on the
// in-process window system: handed over from another thread, opened on the
// thread of the paint window holding the browser, the clicked item's command
// handed back once, nothing for a menu closed without a choice.
#include "chat/context_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chat/browser_host.h"
#include "engine_fixture.h"
#include "uilib/menu_wnd.h"

namespace {

using cef_chromium::ContextMenuItem;

class ContextMenuTest : public chattest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    parent_ = HostWindow();
    os::WindowCreateParams params;
    params.className = L"TestBrowser";
    params.style = os::WS_CHILD | os::WS_VISIBLE;
    params.parent = parent_;
    params.proc = [](os::WindowHandle window, unsigned message, os::Wparam w, os::Lparam l) {
      return os::DefWindowProcW(window, message, w, l);
    };
    owner_ = os::CreateWindowW(params);
    ASSERT_NE(owner_, nullptr);
  }

  void TearDown() override {
    runner_.reset();
    if (os::IsWindow(parent_)) os::DestroyWindow(parent_);
    EngineTest::TearDown();
  }

  // Runs the menu from another thread, as the engine does, then lets this
  // (the paint window's) thread open it.
  void RunFromEngineThread(std::vector<ContextMenuItem> items, os::Point at = {300, 200}) {
    std::thread engine([&] {
      runner_->Run(owner_, at, std::move(items), [this](int command) {
        chosen_.push_back(command);
      });
    });
    engine.join();
    Settle();
  }

  static os::WindowHandle MenuWindow() {
    const os::WindowHandle menu = os::FindWindowW(L"MenuWnd", nullptr);
    return os::IsWindow(menu) ? menu : nullptr;
  }

  static CPaintManagerUI* MenuManager(os::WindowHandle menu) {
    CPaintManagerUI* found = nullptr;
    CPaintManagerUI::ForEachPaintManager([&](CPaintManagerUI& manager) {
      if (manager.GetPaintWindow() == menu && manager.GetRoot() != nullptr) found = &manager;
    });
    return found;
  }

  static CControlUI* Item(int command) {
    CPaintManagerUI* manager = MenuManager(MenuWindow());
    if (manager == nullptr) return nullptr;
    return manager->FindControl((L"ctxmenu_" + std::to_wstring(command)).c_str());
  }

  static void Click(int command) {
    CControlUI* item = Item(command);
    ASSERT_NE(item, nullptr);
    item->GetManager()->SendNotify(item, DUI_MSGTYPE_CLICK);
    Settle();
  }

  os::WindowHandle parent_ = nullptr;
  os::WindowHandle owner_ = nullptr;
  std::unique_ptr<CChatContextMenuRunner> runner_ = std::make_unique<CChatContextMenuRunner>();
  std::vector<int> chosen_;
};

const std::vector<ContextMenuItem> kCopyPaste = {{113, L"复制"}, {114, L"粘贴"}};

TEST_F(ContextMenuTest, OpensAtThePointOnThePaintWindowsThreadWithTheLabels) {
  RunFromEngineThread(kCopyPaste, {300, 200});
  const os::WindowHandle menu = MenuWindow();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(os::GetWindowThread(menu), std::this_thread::get_id());
  EXPECT_TRUE(os::IsWindowVisible(menu));
  const os::Rect rect = os::GetWindowRect(menu);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 200);
  for (const ContextMenuItem& item : kCopyPaste) {
    CControlUI* control = Item(item.commandId);
    ASSERT_NE(control, nullptr) << item.commandId;
    EXPECT_EQ(std::wstring(control->GetText().GetData()), item.label);
  }
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(ContextMenuTest, ClickingAnItemHandsBackItsCommandOnceAndCloses) {
  RunFromEngineThread(kCopyPaste);
  Click(114);
  EXPECT_EQ(chosen_, std::vector<int>{114});
  EXPECT_EQ(MenuWindow(), nullptr);
}

TEST_F(ContextMenuTest, AMenuClosedWithoutAChoiceCallsNothing) {
  RunFromEngineThread(kCopyPaste);
  ASSERT_NE(MenuWindow(), nullptr);
  os::SendMessageW(MenuWindow(), os::WM_KILLFOCUS, 0, 0);
  Settle();
  EXPECT_EQ(MenuWindow(), nullptr);
  runner_.reset();  // nor when the closed menu is freed
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(ContextMenuTest, ANewMenuReplacesTheOpenOneWhoseChoiceIsLost) {
  RunFromEngineThread({{113, L"first"}});
  const os::WindowHandle first = MenuWindow();
  ASSERT_NE(first, nullptr);
  RunFromEngineThread({{114, L"second"}});
  EXPECT_FALSE(os::IsWindow(first));
  ASSERT_NE(MenuWindow(), nullptr);
  EXPECT_EQ(Item(113), nullptr);
  Click(114);
  EXPECT_EQ(chosen_, std::vector<int>{114});
}

TEST_F(ContextMenuTest, LabelsShowAsWritten) {
  const std::vector<std::wstring> labels = {L"<&\"", L"a'b>c", L"&amp;", L"\"/><Button name=\"x\"/>"};
  for (const std::wstring& label : labels) {
    RunFromEngineThread({{7, label}});
    CControlUI* control = Item(7);
    ASSERT_NE(control, nullptr) << label.size();
    EXPECT_EQ(std::wstring(control->GetText().GetData()), label);
    EXPECT_EQ(MenuManager(MenuWindow())->FindControl(L"x"), nullptr);
  }
}

TEST_F(ContextMenuTest, NoMenuForAnOwnerThatIsGone) {
  os::DestroyWindow(parent_);
  RunFromEngineThread(kCopyPaste);
  EXPECT_EQ(MenuWindow(), nullptr);
}

TEST_F(ContextMenuTest, ThePagesCopyItemReachesTheFramesCopy) {
  auto* browser = new CBrowserWnd();  // deletes itself with its window
  browser->Init(parent_, CDuiString(L"https://chat.example.com/norbrook/tcchrome.html"), nullptr);
  const os::WindowHandle owner = browser->Create(parent_, L"Talvex", os::WS_CHILD | os::WS_VISIBLE, 0);
  ASSERT_NE(owner, nullptr);
  Settle();
  CefRefPtr<CefFrame> frame = browser->GetBrowserControl()->GetBrowser()->GetMainFrame();
  const int flags = CM_EDITFLAG_CAN_COPY | CM_EDITFLAG_CAN_PASTE;
  std::vector<ContextMenuItem> items;
  for (const cef_testing::MenuItem& item : cef_testing::FireContextMenu(frame, flags)) {
    items.push_back({item.id, item.label});
  }
  ASSERT_EQ(items.size(), 2U);
  std::thread engine([&] {
    runner_->Run(owner, {40, 50}, items, [&](int command) {
      chosen_.push_back(command);
      cef_testing::FireContextMenuCommand(frame, flags, command);
    });
  });
  engine.join();
  Settle();
  Click(kMenuCopy);
  EXPECT_EQ(chosen_, std::vector<int>{kMenuCopy});
  const cef_testing::FrameRecord record = cef_testing::Browsers().at(0).frames.at(0);
  EXPECT_EQ(record.copies, 1);
  EXPECT_EQ(record.pastes, 0);
}

TEST(ContextMenuCommand, ReadsOnlyTheItemsOwnNames) {
  const struct {
    const wchar_t* name;
    std::optional<int> command;
  } cases[] = {
      {L"ctxmenu_113", 113}, {L"ctxmenu_-5", -5},   {L"ctxmenu_", std::nullopt},
      {L"ctxmenu_1x", std::nullopt}, {L"menu_set", std::nullopt}, {L"ctxmenu_99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CChatContextMenuRunner::CommandOf(CDuiString(c.name)), c.command) << c.name;
}

}  // namespace
