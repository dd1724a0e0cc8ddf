// The test window's layout: what the builder gives the paint manager, the
// layout pass and finding controls by name and by point.
#include <gtest/gtest.h>

#include "skin_fixture.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"

namespace {

class LayoutTest : public uitest::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"test_window.xml", nullptr, nullptr, &pm_);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().str();
    ASSERT_TRUE(pm_.AttachDialog(root));
    pm_.UpdateLayout();
  }

  CControlUI* Find(const wchar_t* name) { return pm_.FindControl(name); }

  CPaintManagerUI pm_;
};

TEST_F(LayoutTest, WindowEntriesReachThePaintManager) {
  EXPECT_EQ(pm_.GetInitSize(), CDuiSize(400, 300));
  EXPECT_EQ(pm_.GetCaptionRect(), CDuiRect(0, 0, 0, 30));
  EXPECT_EQ(pm_.GetRoundCorner(), CDuiSize(4, 4));
  EXPECT_EQ(pm_.GetMinInfo(), CDuiSize(300, 200));
  EXPECT_EQ(pm_.GetMaxInfo(), CDuiSize(800, 600));
  EXPECT_EQ(pm_.GetOpacity(), 230);
  ASSERT_NE(pm_.GetFontInfo(1), nullptr);
  EXPECT_TRUE(pm_.GetFontInfo(1)->bBold);
  EXPECT_EQ(pm_.GetDefaultFontInfo().iSize, 12);

  // The style and the per-class defaults were applied.
  auto* title = static_cast<CLabelUI*>(Find(L"title_label")->GetInterface(L"Label"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetTextColor(), 0xFF333333u);
  EXPECT_EQ(title->GetFont(), 1);
  EXPECT_EQ(Find(L"ok_btn")->GetBorderSize(), 1);
  EXPECT_EQ(Find(L"title_label")->GetBorderSize(), 0);
  EXPECT_STREQ(static_cast<CButtonUI*>(Find(L"closebtn"))->GetNormalImage().GetData(),
               L"file='common/close.png' source='0,0,30,30'");
}

TEST_F(LayoutTest, TheLayoutPassPlacesFixedSizesPaddingAndSharesTheRest) {
  struct Case {
    const wchar_t* name;
    CDuiRect pos;
  };
  const Case cases[] = {
      {L"root", {0, 0, 400, 300}},          {L"title_label", {0, 0, 370, 30}},
      {L"closebtn", {370, 0, 400, 30}},     {L"option_bar", {0, 30, 400, 70}},
      {L"option_a", {10, 35, 90, 65}},      {L"option_b", {100, 35, 180, 65}},
      {L"switch_x", {280, 35, 340, 65}},    {L"pages", {0, 70, 400, 260}},
      {L"page_list", {0, 70, 400, 260}},    {L"button_bar", {0, 260, 400, 300}},
      {L"ok_btn", {220, 265, 300, 295}},    {L"cancel_btn", {310, 265, 390, 295}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Find(c.name), nullptr) << testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(Find(c.name)->GetPos(), c.pos) << testing::PrintToString(std::wstring(c.name));
  }
  // DPI scaling doubles fixed sizes.
  pm_.SetDPI(192);
  pm_.SetInitSize(400, 300);
  pm_.UpdateLayout();
  EXPECT_EQ(Find(L"closebtn")->GetPos(), CDuiRect(740, 0, 800, 60));
}

TEST_F(LayoutTest, FindControlAtAPointGivesTheTopmostVisibleControl) {
  struct Case {
    CDuiPoint pt;
    const wchar_t* name;
  };
  const Case cases[] = {
      {{385, 10}, L"closebtn"},   {{10, 10}, L"title_label"}, {{50, 50}, L"option_a"},
      {{95, 50}, L"option_bar"},  {{250, 280}, L"ok_btn"},    {{225, 262}, L"button_bar"},
      {{200, 150}, L"item_list"}, {{399, 299}, L"button_bar"},
  };
  for (const Case& c : cases) {
    CControlUI* hit = pm_.FindControl(c.pt);
    ASSERT_NE(hit, nullptr) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit->GetName().str(), c.name) << c.pt.x << "," << c.pt.y;
  }
  EXPECT_EQ(pm_.FindControl(CDuiPoint(400, 300)), nullptr);
  EXPECT_EQ(pm_.FindControl(CDuiPoint(-1, 5)), nullptr);

  // The hidden page takes no hits; switching pages relays out.
  auto* pages = static_cast<CTabLayoutUI*>(Find(L"pages")->GetInterface(L"TabLayout"));
  ASSERT_TRUE(pages->SelectItem(1));
  EXPECT_FALSE(Find(L"item_list")->IsVisible());
  EXPECT_EQ(pm_.FindControl(CDuiPoint(200, 90))->GetName().str(), L"lang_combo");
  // A hidden control is skipped, a control without mouse input too.
  Find(L"closebtn")->SetVisible(false);
  EXPECT_EQ(pm_.FindControl(CDuiPoint(385, 10))->GetName().str(), L"title_label");
  Find(L"ok_btn")->SetMouseEnabled(false);
  EXPECT_EQ(pm_.FindControl(CDuiPoint(250, 280))->GetName().str(), L"button_bar");
}

TEST_F(LayoutTest, FindControlByNameFollowsRenamesRemovalsAndTakesTheFirstOfTwins) {
  EXPECT_EQ(Find(L"nothing"), nullptr);
  CControlUI* ok = Find(L"ok_btn");
  ok->SetName(L"confirm_btn");
  EXPECT_EQ(Find(L"ok_btn"), nullptr);
  EXPECT_EQ(Find(L"confirm_btn"), ok);

  // Rows built from one row layout share their control names.
  auto* list = static_cast<CListUI*>(Find(L"item_list")->GetInterface(L"List"));
  ASSERT_NE(list, nullptr);
  CDialogBuilder rowBuilder;
  CControlUI* first = rowBuilder.Create(L"test_row.xml", nullptr, nullptr, &pm_);
  ASSERT_NE(first, nullptr);
  CControlUI* second = rowBuilder.Create(nullptr, &pm_);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(list->Add(first));
  ASSERT_TRUE(list->Add(second));
  EXPECT_EQ(list->GetCount(), 2);
  CControlUI* firstDelete = static_cast<CContainerUI*>(first->GetInterface(L"Container"))->FindSubControl(L"item_btn_del");
  EXPECT_EQ(Find(L"item_btn_del"), firstDelete);

  ASSERT_TRUE(list->Remove(first));
  CControlUI* secondDelete =
      static_cast<CContainerUI*>(second->GetInterface(L"Container"))->FindSubControl(L"item_btn_del");
  EXPECT_EQ(Find(L"item_btn_del"), secondDelete);
  list->RemoveAll();
  EXPECT_EQ(Find(L"item_btn_del"), nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_NE(list->GetHeader(), nullptr);  // the header is not an item
}

// Lengths at the edge of what a layout can state (the sanitizer build catches
// an overflow in the layout pass).
TEST(ExtremeLayoutTest, LengthsAtTheEdgeOfThirtyTwoBitsLayOutWithoutOverflow) {
  const wchar_t* const layouts[] = {
      L"<Window size=\"2147483647,2147483647\"><VerticalLayout inset=\"2,0,364783647\">"
      L"<Control padding=\"-21474836482147483647,0\"/></VerticalLayout></Window>",
      L"<Window size=\"400,300\"><HorizontalLayout><Control width=\"30\" "
      L"padding=\"4,0,99999999999999999999,0\"/><Control width=\"2147483647\"/></HorizontalLayout></Window>",
      L"<Window size=\"400,300\"><VerticalLayout childpadding=\"2147483647\"><Control height=\"2147483647\"/>"
      L"<Control padding=\"0,-99999999999999999999,0,99999999999999999999\"/><Control/></VerticalLayout></Window>",
  };
  for (const wchar_t* layout : layouts) {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(layout, nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().str();
    ASSERT_TRUE(manager.AttachDialog(root));
    manager.UpdateLayout();
    EXPECT_EQ(root->GetPos().left, 0);
  }
}

}  // namespace
