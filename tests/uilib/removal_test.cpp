// Controls removed while they are being dispatched: a handler that rebuilds
// the row of its own sender, directly or from a modal loop it opened, still
// reads the sender, and the row is freed once the dispatch has returned.
// Without the deferred free each case reads freed memory (AddressSanitizer
// reports it; the normal build sees the row freed too early).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "os/window_system.h"
#include "skin_fixture.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"

namespace {

constexpr UINT kRebuildRows = os::WM_USER + 77;

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

// A control that says when it is freed.
class FreedFlag : public CControlUI {
 public:
  explicit FreedFlag(bool& freed) : m_freed(freed) { m_freed = false; }
  ~FreedFlag() override { m_freed = true; }

 private:
  bool& m_freed;
};

// Runs the handler for every notification of one type.
class OnNotification : public INotifyUI {
 public:
  OnNotification(const wchar_t* type, std::function<void(TNotifyUI&)> handler)
      : m_type(type), m_handler(std::move(handler)) {}
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == m_type) m_handler(msg);
  }

 private:
  CDuiString m_type;
  std::function<void(TNotifyUI&)> m_handler;
};

class RemovalTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    CControlUI* root = CDialogBuilder().Create(L"test_window.xml", nullptr, nullptr, &pm_);
    ASSERT_NE(root, nullptr);
    pm_.AttachDialog(root);
    list_ = static_cast<CListUI*>(pm_.FindControl(L"item_list")->GetInterface(L"List"));
    ASSERT_NE(list_, nullptr);
    AddRow(L"first");
    pm_.UpdateLayout();
  }
  void TearDown() override {
    if (handler_ != nullptr) pm_.RemoveNotifier(handler_.get());
    os::testing::ResetWindowSystem();
    SkinTest::TearDown();
  }

  // A row of the list whose user data is its word; freed_[word] tells when
  // the row is freed.
  void AddRow(const wchar_t* word) {
    CControlUI* row = CDialogBuilder().Create(L"test_row.xml", nullptr, nullptr, &pm_);
    ASSERT_NE(row, nullptr);
    row->SetUserData(word);
    static_cast<CContainerUI*>(row->GetInterface(L"Container"))->Add(new FreedFlag(freed_[word]));
    ASSERT_TRUE(list_->Add(row));
  }
  void Handle(const wchar_t* type, std::function<void(TNotifyUI&)> handler) {
    handler_ = std::make_unique<OnNotification>(type, std::move(handler));
    pm_.AddNotifier(handler_.get());
  }
  void PressAndRelease(const wchar_t* name) {
    const CDuiRect pos = pm_.FindControl(name)->GetPos();
    ASSERT_GT(pos.GetWidth(), 0);
    LRESULT result = 0;
    pm_.MessageHandler(os::WM_LBUTTONDOWN, 0, At(pos.left + 2, pos.top + 2), result);
    pm_.MessageHandler(os::WM_LBUTTONUP, 0, At(pos.left + 2, pos.top + 2), result);
  }
  // What a handler reads from a sender after its row went.
  static std::wstring RowWordOf(const TNotifyUI& msg) {
    CControlUI* row = msg.pSender->GetParent();
    return msg.pSender->GetName().str() + L"@" + (row != nullptr ? row->GetUserData().str() : L"-");
  }

  std::map<std::wstring, bool> freed_;  // outlives the window, whose rows write it
  CPaintManagerUI pm_;
  CListUI* list_ = nullptr;
  std::unique_ptr<OnNotification> handler_;
};

TEST_F(RemovalTest, AButtonThatRemovesItsOwnRowIsStillReadableUntilItsClickHasReturned) {
  std::wstring seen;
  bool freedInHandler = true;
  Handle(DUI_MSGTYPE_CLICK, [&](TNotifyUI& msg) {
    list_->RemoveAll();
    // Out of the window at once: no name finds it any more.
    EXPECT_EQ(pm_.FindControl(L"item_btn_del"), nullptr);
    // A notification sent and finished inside the handler frees nothing yet.
    static_cast<COptionUI*>(pm_.FindControl(L"switch_x")->GetInterface(L"Option"))->Selected(true, true);
    seen = RowWordOf(msg);
    msg.pSender->SetText(L"gone");
    freedInHandler = freed_[L"first"];
  });
  PressAndRelease(L"item_btn_del");
  EXPECT_EQ(seen, L"item_btn_del@first");
  EXPECT_FALSE(freedInHandler);
  EXPECT_TRUE(freed_[L"first"]);
  EXPECT_EQ(list_->GetCount(), 0);
}

TEST_F(RemovalTest, ARowEmptiedByItsItemClickOutlivesTheListsOwnCodeAfterTheNotification) {
  // The row goes on to select itself in its list after "itemclick"; the
  // handler emptied the list by then.
  int clicks = 0;
  Handle(DUI_MSGTYPE_ITEMCLICK, [&](TNotifyUI&) {
    ++clicks;
    list_->RemoveAll();
  });
  LRESULT result = 0;
  const CDuiRect pos = pm_.FindControl(L"item_label_cmdName")->GetPos();
  pm_.MessageHandler(os::WM_LBUTTONDOWN, 0, At(pos.left + 2, pos.top + 2), result);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(freed_[L"first"]);
  EXPECT_EQ(list_->GetCurSel(), -1);
}

TEST_F(RemovalTest, ARowRebuiltWhileAModalLoopOfItsHandlerRunsIsFreedAfterTheHandler) {
  // The window whose message rebuilds the rows, as a data notice does while
  // an editor opened from a row button is up.
  bool rebuilt = false;
  os::WindowCreateParams params;
  params.className = L"TalvexRowOwner";
  params.proc = [&](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
    if (message == kRebuildRows) {
      list_->RemoveAll();
      AddRow(L"second");
      rebuilt = true;
      return 0;
    }
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  const HWND owner = os::CreateWindowW(params);
  ASSERT_NE(owner, nullptr);

  std::wstring seen;
  bool freedDuringModal = true;
  Handle(DUI_MSGTYPE_CLICK, [&](TNotifyUI& msg) {
    const std::wstring before = RowWordOf(msg);
    os::PostMessageW(owner, kRebuildRows, 0, 0);
    EXPECT_TRUE(os::RunModalLoop([&] { return rebuilt; }));
    freedDuringModal = freed_[L"first"];
    seen = before + L" then " + RowWordOf(msg);
  });
  PressAndRelease(L"item_btn_del");
  EXPECT_EQ(seen, L"item_btn_del@first then item_btn_del@first");
  EXPECT_FALSE(freedDuringModal);
  EXPECT_TRUE(freed_[L"first"]);
  EXPECT_FALSE(freed_[L"second"]);
  // The new row is the one the window knows; the old one is gone.
  ASSERT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(list_->GetItemAt(0)->GetUserData(), L"second");
  EXPECT_EQ(pm_.FindControl(L"item_btn_del")->GetParent(), list_->GetItemAt(0));
  os::DestroyWindow(owner);
}

TEST_F(RemovalTest, AHandlerThatDestroysItsWindowEndsTheDispatchWithoutIt) {
  // A self-deleting window closed synchronously from its own click: its
  // manager goes in the handler, with a row released before.
  auto* window = new CPaintManagerUI;
  window->AttachDialog(CDialogBuilder().Create(L"test_window.xml", nullptr, nullptr, window));
  auto* list = static_cast<CListUI*>(window->FindControl(L"item_list")->GetInterface(L"List"));
  CControlUI* row = CDialogBuilder().Create(L"test_row.xml", nullptr, nullptr, window);
  static_cast<CContainerUI*>(row->GetInterface(L"Container"))->Add(new FreedFlag(freed_[L"doomed"]));
  list->Add(row);
  window->UpdateLayout();
  OnNotification closer(DUI_MSGTYPE_CLICK, [&](TNotifyUI&) {
    list->RemoveAll();
    delete window;
  });
  window->AddNotifier(&closer);
  const CDuiRect pos = window->FindControl(L"item_btn_del")->GetPos();
  LRESULT result = 0;
  window->MessageHandler(os::WM_LBUTTONDOWN, 0, At(pos.left + 2, pos.top + 2), result);
  window->MessageHandler(os::WM_LBUTTONUP, 0, At(pos.left + 2, pos.top + 2), result);
  EXPECT_TRUE(freed_[L"doomed"]);
}

TEST_F(RemovalTest, ARowRemovedOutsideAnyDispatchIsFreedAtOnce) {
  list_->RemoveAll();
  EXPECT_TRUE(freed_[L"first"]);
  // A row kept by its caller is not freed at all.
  AddRow(L"kept");
  CControlUI* kept = list_->GetItemAt(0);
  ASSERT_TRUE(list_->Remove(kept, true));
  EXPECT_FALSE(freed_[L"kept"]);
  EXPECT_EQ(kept->GetManager(), nullptr);
  delete kept;
  EXPECT_TRUE(freed_[L"kept"]);
}

}  // namespace
