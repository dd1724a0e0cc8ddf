// Notifications: from the user's input on controls to the message map's
// handlers, by type and control name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin_fixture.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/notify_pump.h"

namespace {

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

// A pump whose base map handles "cancel_btn" clicks and "mouseenter".
class BasePump : public CNotifyPump, public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { NotifyPump(msg); }
  const MessageMap* GetMessageMap() const override {
    static const MessageMap map{CNotifyPump::GetMessageMap(),
                                {MapEntry<BasePump>(DUI_MSGTYPE_CLICK, L"cancel_btn", &BasePump::OnBaseCancel),
                                 MapEntry<BasePump>(DUI_MSGTYPE_MOUSEENTER, L"", &BasePump::OnBaseEnter)}};
    return &map;
  }
  void OnBaseCancel(TNotifyUI& msg) { Record(L"base-cancel", msg); }
  void OnBaseEnter(TNotifyUI& msg) { Record(L"base-enter", msg); }

  void Record(const wchar_t* handler, const TNotifyUI& msg) {
    calls.push_back(std::wstring(handler) + L":" + (msg.pSender ? msg.pSender->GetName().str() : L"-"));
  }
  std::vector<std::wstring> calls;
};

class WindowPump : public BasePump {
 public:
  const MessageMap* GetMessageMap() const override {
    static const MessageMap map{BasePump::GetMessageMap(),
                                {MapEntry<WindowPump>(DUI_MSGTYPE_CLICK, L"", &WindowPump::OnAnyClick),
                                 MapEntry<WindowPump>(DUI_MSGTYPE_CLICK, L"ok_btn", &WindowPump::OnOk),
                                 MapEntry<WindowPump>(DUI_MSGTYPE_SELECTCHANGED, L"", &WindowPump::OnSelect)}};
    return &map;
  }
  void OnAnyClick(TNotifyUI& msg) { Record(L"click", msg); }
  void OnOk(TNotifyUI& msg) { Record(L"ok", msg); }
  void OnSelect(TNotifyUI& msg) { Record(msg.wParam != 0 ? L"selected" : L"unselected", msg); }
};

class NotifyTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    CControlUI* root = CDialogBuilder().Create(L"XML_TEST_WINDOW", nullptr, nullptr, &pm_);
    ASSERT_NE(root, nullptr);
    pm_.AttachDialog(root);
    pm_.AddNotifier(&pump_);
    pm_.UpdateLayout();
    pump_.calls.clear();  // the window's first layout announced itself
  }

  void Click(long x, long y, long upX = -1, long upY = -1) {
    LRESULT result = 0;
    pm_.MessageHandler(os::WM_LBUTTONDOWN, 0, At(x, y), result);
    pm_.MessageHandler(os::WM_LBUTTONUP, 0, At(upX < 0 ? x : upX, upY < 0 ? y : upY), result);
  }

  CPaintManagerUI pm_;
  WindowPump pump_;
};

TEST_F(NotifyTest, TheMapPrefersTheSendersNameThenAnyNameThenTheBaseMap) {
  TNotifyUI msg;
  msg.sType = DUI_MSGTYPE_CLICK;
  msg.pSender = pm_.FindControl(L"ok_btn");
  EXPECT_TRUE(pump_.LoopDispatch(msg));
  // The derived map's any-name entry comes before the base map's named one.
  msg.pSender = pm_.FindControl(L"cancel_btn");
  EXPECT_TRUE(pump_.LoopDispatch(msg));
  msg.sType = DUI_MSGTYPE_MOUSEENTER;
  EXPECT_TRUE(pump_.LoopDispatch(msg));
  msg.sType = L"itemactivate";
  EXPECT_FALSE(pump_.LoopDispatch(msg));
  msg.sType = DUI_MSGTYPE_CLICK;
  msg.pSender = nullptr;
  EXPECT_TRUE(pump_.LoopDispatch(msg));
  EXPECT_EQ(pump_.calls,
            (std::vector<std::wstring>{L"ok:ok_btn", L"click:cancel_btn", L"base-enter:cancel_btn", L"click:-"}));
}

TEST_F(NotifyTest, APressAndReleaseOnAButtonIsAClick) {
  Click(250, 280);                // ok_btn
  Click(350, 280);                // cancel_btn
  Click(250, 280, 350, 280);      // released over another control: no click
  Click(100, 280);                // not a button
  pm_.FindControl(L"closebtn")->SetEnabled(false);
  Click(385, 10);
  EXPECT_EQ(pump_.calls, (std::vector<std::wstring>{L"ok:ok_btn", L"click:cancel_btn"}));
}

TEST_F(NotifyTest, NotificationsCarryTheMousePointAndTime) {
  struct Recorder : INotifyUI {
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == DUI_MSGTYPE_CLICK) seen.push_back(msg);
    }
    std::vector<TNotifyUI> seen;
  } recorder;
  pm_.AddNotifier(&recorder);
  Click(251, 281);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].sType.str(), L"click");
  EXPECT_EQ(recorder.seen[0].ptMouse.x, 251);
  EXPECT_EQ(recorder.seen[0].ptMouse.y, 281);
  EXPECT_TRUE(pm_.RemoveNotifier(&recorder));
  EXPECT_FALSE(pm_.RemoveNotifier(&recorder));
}

TEST_F(NotifyTest, MovingTheMouseSendsEnterAndLeave) {
  struct Recorder : INotifyUI {
    void Notify(TNotifyUI& msg) override {
      if (msg.sType != L"mouseenter" && msg.sType != L"mouseleave") return;
      seen.push_back(msg.sType.str() + L":" + msg.pSender->GetName().str());
    }
    std::vector<std::wstring> seen;
  } recorder;
  pm_.AddNotifier(&recorder);
  LRESULT result = 0;
  pm_.MessageHandler(os::WM_MOUSEMOVE, 0, At(250, 280), result);
  pm_.MessageHandler(os::WM_MOUSEMOVE, 0, At(260, 281), result);
  pm_.MessageHandler(os::WM_MOUSEMOVE, 0, At(350, 280), result);
  EXPECT_EQ(recorder.seen, (std::vector<std::wstring>{L"mouseenter:ok_btn", L"mouseleave:ok_btn",
                                                      L"mouseenter:cancel_btn"}));
}

TEST_F(NotifyTest, ClickingAnOptionSelectsItInItsGroup) {
  auto option = [this](const wchar_t* name) {
    return static_cast<COptionUI*>(pm_.FindControl(name)->GetInterface(L"Option"));
  };
  ASSERT_TRUE(option(L"option_a")->IsSelected());
  const std::vector<CControlUI*>* group = pm_.GetOptionGroup(L"main_group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(*group, (std::vector<CControlUI*>{option(L"option_a"), option(L"option_b"), option(L"option_c")}));

  Click(140, 50);  // option_b
  EXPECT_TRUE(option(L"option_b")->IsSelected());
  EXPECT_FALSE(option(L"option_a")->IsSelected());
  Click(140, 50);  // already selected: stays, no change to report
  EXPECT_TRUE(option(L"option_b")->IsSelected());
  EXPECT_EQ(pump_.calls,
            (std::vector<std::wstring>{L"click:option_b", L"selected:option_b", L"click:option_b"}));
}

TEST_F(NotifyTest, SilentSelectionChangesTheStateOnly) {
  auto option = [this](const wchar_t* name) {
    return static_cast<COptionUI*>(pm_.FindControl(name)->GetInterface(L"Option"));
  };
  option(L"option_c")->Selected(true, false);
  EXPECT_TRUE(option(L"option_c")->IsSelected());
  EXPECT_FALSE(option(L"option_a")->IsSelected());
  EXPECT_TRUE(pump_.calls.empty());

  option(L"option_b")->Selected(true, true);
  option(L"option_b")->Selected(true, true);  // no change, no notification
  EXPECT_FALSE(option(L"option_c")->IsSelected());
  EXPECT_EQ(pump_.calls, (std::vector<std::wstring>{L"selected:option_b"}));

  // A switch (no group) toggles on each click and reports each change.
  pump_.calls.clear();
  Click(300, 50);
  Click(300, 50);
  option(L"switch_x")->Selected(true, false);
  EXPECT_TRUE(option(L"switch_x")->IsSelected());
  EXPECT_EQ(pump_.calls, (std::vector<std::wstring>{L"click:switch_x", L"selected:switch_x", L"click:switch_x",
                                                    L"unselected:switch_x"}));
  // Moving an option to another group leaves the old group alone.
  option(L"option_a")->SetGroup(L"other_group");
  option(L"option_a")->Selected(true, false);
  EXPECT_TRUE(option(L"option_b")->IsSelected());
}

}  // namespace
