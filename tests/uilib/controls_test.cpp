// The controls' own behaviour: combo and list selection, edit typing,
// slider values, tab pages and containers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin_fixture.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/edit_ui.h"
#include "uilib/list_ui.h"
#include "uilib/slider_ui.h"

namespace {

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

struct Recorder : INotifyUI {
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == L"setfocus" || msg.sType == L"killfocus" || msg.sType == L"windowinit") return;
    seen.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L"-") + L":" +
                   std::to_wstring(msg.wParam) + L":" + std::to_wstring(msg.lParam));
  }
  std::vector<std::wstring> seen;
};

class ControlsTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    CControlUI* root = CDialogBuilder().Create(L"XML_TEST_WINDOW", nullptr, nullptr, &pm_);
    ASSERT_NE(root, nullptr);
    pm_.AttachDialog(root);
    static_cast<CTabLayoutUI*>(pm_.FindControl(L"pages")->GetInterface(L"TabLayout"))->SelectItem(1);
    pm_.UpdateLayout();
    pm_.AddNotifier(&recorder_);
  }

  template <typename T>
  T* Get(const wchar_t* name, const wchar_t* iface) {
    CControlUI* control = pm_.FindControl(name);
    return control != nullptr ? static_cast<T*>(control->GetInterface(iface)) : nullptr;
  }

  void Send(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    pm_.MessageHandler(message, wParam, lParam, result);
  }

  CPaintManagerUI pm_;
  Recorder recorder_;
};

TEST_F(ControlsTest, ComboSelectionNotifiesUnlessSilent) {
  auto* combo = Get<CComboUI>(L"lang_combo", L"Combo");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_EQ(combo->GetText().str(), L"\u4E2D\u6587");
  EXPECT_TRUE(combo->SelectItem(1));  // unchanged: no notification
  EXPECT_TRUE(combo->SelectItemEx(0, false));
  EXPECT_EQ(combo->GetText().str(), L"English");
  EXPECT_FALSE(combo->SelectItem(2));
  EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetName().str(), L"0");

  Send(os::WM_LBUTTONDOWN, 0, At(100, 90));  // opening the drop-down
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_EQ(recorder_.seen, (std::vector<std::wstring>{L"itemselect:lang_combo:1:-1", L"predropdown:lang_combo:0:0"}));

  // Removing the selected item clears the selection.
  combo->RemoveAt(0);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(pm_.FindControl(L"0"), nullptr);
}

TEST_F(ControlsTest, TypingIntoAnEditNotifiesEachChangeAndEnter) {
  auto* edit = Get<CEditUI>(L"word_edit", L"Edit");
  ASSERT_NE(edit, nullptr);
  Send(os::WM_LBUTTONDOWN, 0, At(100, 120));
  Send(os::WM_LBUTTONUP, 0, At(100, 120));
  ASSERT_EQ(pm_.GetFocus(), edit);
  for (const wchar_t ch : std::wstring(L"ab\bc")) Send(os::WM_CHAR, ch, 0);
  EXPECT_EQ(edit->GetText().str(), L"ac");
  Send(os::WM_CHAR, VK_RETURN_UI, 0);
  edit->SetText(L"12345678");  // programmatic: silent
  Send(os::WM_CHAR, L'9', 0);   // past maxchar: refused
  EXPECT_EQ(edit->GetText().str(), L"12345678");
  edit->SetPasswordMode(true);
  EXPECT_EQ(edit->GetDisplayText().str(), L"********");
  edit->SetReadOnly(true);
  Send(os::WM_CHAR, VK_BACK_UI, 0);
  EXPECT_EQ(edit->GetText().str(), L"12345678");
  const std::vector<std::wstring> fourChangesThenEnter(4, L"textchanged:word_edit:0:0");
  ASSERT_EQ(recorder_.seen.size(), 5u);
  EXPECT_EQ(std::vector<std::wstring>(recorder_.seen.begin(), recorder_.seen.begin() + 4), fourChangesThenEnter);
  EXPECT_EQ(recorder_.seen[4], L"return:word_edit:0:0");
}

TEST_F(ControlsTest, TheSliderReportsAValueChangedByTheUser) {
  auto* slider = Get<CSliderUI>(L"font_slider", L"Slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValue(), 12);
  slider->SetValue(99);  // clamped, silent
  EXPECT_EQ(slider->GetValue(), 30);
  const CDuiRect pos = slider->GetPos();
  const long y = (pos.top + pos.bottom) / 2;
  Send(os::WM_LBUTTONDOWN, 0, At(pos.left, y));
  Send(os::WM_LBUTTONUP, 0, At(pos.left, y));
  EXPECT_EQ(slider->GetValue(), 10);
  Send(os::WM_LBUTTONDOWN, 0, At(pos.left + 1, y));  // still the minimum
  Send(os::WM_LBUTTONUP, 0, At(pos.left + 1, y));
  EXPECT_EQ(recorder_.seen, (std::vector<std::wstring>{L"valuechanged:font_slider:0:0"}));
}

TEST_F(ControlsTest, ListItemsHoldColumnsAndSelectOnAClick) {
  auto* pages = Get<CTabLayoutUI>(L"pages", L"TabLayout");
  pages->SelectItem(0);
  auto* list = Get<CListUI>(L"item_list", L"List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumnCount(), 2);
  for (int i = 0; i < 3; ++i) {
    auto* row = new CListTextElementUI;
    row->SetName((L"row" + std::to_wstring(i)).c_str());
    row->SetFixedHeight(20);
    row->SetText(0, (L"name" + std::to_wstring(i)).c_str());
    row->SetText(1, L"C:/path");
    ASSERT_TRUE(list->Add(row));
  }
  auto* second = static_cast<CListTextElementUI*>(list->GetItemAt(1));
  EXPECT_EQ(second->GetText(0).str(), L"name1");
  EXPECT_EQ(second->GetText(1).str(), L"C:/path");
  EXPECT_EQ(second->GetText(7).str(), L"");
  second->SetTextColor(0xFFFF0000u);
  EXPECT_EQ(second->GetTextColor(), 0xFFFF0000u);
  EXPECT_EQ(second->GetIndex(), 1);

  pm_.UpdateLayout();
  // Header 70..90, rows of 20 from 90.
  Send(os::WM_LBUTTONDOWN, 0, At(50, 115));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(second->IsSelected());
  ASSERT_TRUE(list->SelectItem(2, false, false));
  EXPECT_FALSE(second->IsSelected());
  EXPECT_EQ(recorder_.seen.back(), L"itemselect:item_list:1:-1");
  EXPECT_EQ(recorder_.seen.front(), L"tabselect:pages:0:1");

  // Items before the selection shift it.
  list->RemoveAt(0);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(list->GetItemAt(0)->GetName().str(), L"row1");
  EXPECT_EQ(static_cast<CListTextElementUI*>(list->GetItemAt(0))->GetIndex(), 0);
}

TEST_F(ControlsTest, ContainersOwnTheirChildrenUnlessTheCallerKeepsThem) {
  auto* bar = Get<CContainerUI>(L"button_bar", L"Container");
  ASSERT_NE(bar, nullptr);
  CControlUI* cancel = pm_.FindControl(L"cancel_btn");
  ASSERT_TRUE(bar->Remove(cancel, true));  // kept: unregistered but alive
  EXPECT_EQ(pm_.FindControl(L"cancel_btn"), nullptr);
  EXPECT_EQ(cancel->GetManager(), nullptr);
  ASSERT_TRUE(bar->AddAt(cancel, 0));
  EXPECT_EQ(pm_.FindControl(L"cancel_btn"), cancel);
  EXPECT_EQ(bar->GetItemIndex(cancel), 0);
  EXPECT_FALSE(bar->Add(nullptr));
  auto stray = std::make_unique<CControlUI>();
  EXPECT_FALSE(bar->AddAt(stray.get(), 99));
  bar->RemoveAll();
  EXPECT_EQ(pm_.FindControl(L"ok_btn"), nullptr);
  EXPECT_EQ(bar->GetCount(), 0);
}

}  // namespace
