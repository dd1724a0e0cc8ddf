// The search window over recording translation requests and the manual
// clock: placement, the first translation, the edit debounce, the language
// combo and the buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "translate/search_wnd.h"
#include "translate/translate_engine.h"
#include "uilib/combo_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/paint_manager.h"

namespace {

using namespace std::chrono_literals;

// Records each request instead of sending it.
class RecordingRequests final : public ITranslationRequests {
 public:
  bool BaiduTranslateAsyncW(TranslateEngine&, const std::wstring& text) override {
    return Add("baidu " + os::EncodeUtf8(text));
  }
  bool SpeakAsync(TranslateEngine&, const std::string& utf8Text) override { return Add("speak " + utf8Text); }
  bool TranslateOwnServerGetAsync(TranslateEngine&, const std::string& utf8Text) override {
    return Add("get " + utf8Text);
  }
  bool TranslateOwnServerAsync(TranslateEngine&, const std::wstring& text) override {
    return Add("own " + os::EncodeUtf8(text));
  }
  std::vector<std::string> calls;

 private:
  bool Add(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

class Neighbours final : public ISearchWndNeighbours {
 public:
  void HideSearchIcon() override { ++iconHides; }
  int iconHides = 0;
};

TEST(SearchWndPlacement, RightEdgeFirstTenPixelsAndBottom) {
  const struct {
    int x, y, h;
    CDuiRect rc;
    const char* what;
  } cases[] = {
      {500, 300, 250, {500, 300, 810, 550}, "at the point"},
      {1700, 300, 250, {1600, 300, 1910, 550}, "at the right edge: 10 pixels before it"},
      {1610, 300, 250, {1610, 300, 1920, 550}, "just fits"},
      {4, 300, 250, {8, 300, 318, 550}, "in the first 10 pixels: twice x"},
      {10, 300, 250, {10, 300, 320, 550}, "x of 10 stays"},
      {500, 900, 250, {500, 580, 810, 830}, "near the bottom: the full maximum above the edge"},
      {500, 830, 250, {500, 830, 810, 1080}, "just fits above the bottom"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CSearchWnd::Placement(c.x, c.y, 310, c.h, 500, 1920, 1080), c.rc) << c.what;
  }
}

class SearchWndTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    testsupport::ProcessProgramFolders();
    os::InstallClock(&clock_);
    os::GetInProcessWindowServer().SetScreenSize(1920, 1080);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    testsupport::WriteFileBytes(testsupport::ProcessProgramFolders().program() / "languages.ini",
                                "[get_translate_lans]\nen=id_lan_en\nfr=id_lan_fr\nyue=id_lan_yue\n");
    CAppConfig::Instance()->SetGetwordTarget("fr");
    window_ = new CSearchWnd();
    ASSERT_NE(window_->Create(nullptr, L"searchwnd", 0x808C0000, os::WS_EX_TOOLWINDOW), nullptr);
  }
  void TearDown() override {
    os::DestroyWindow(window_->GetHWND());
    os::RunUntilIdle();
    os::InstallClock(nullptr);
    CPaintManagerUI::SetResourcePath(L"");
    DesktopTest::TearDown();
  }
  template <class T = CControlUI>
  T* Control(const wchar_t* name) {
    return dynamic_cast<T*>(window_->GetPaintManager().FindControl(name));
  }
  void Click(const wchar_t* name) {
    window_->GetPaintManager().SendNotify(Control(name), DUI_MSGTYPE_CLICK);
    os::RunUntilIdle();
  }
  void Type(const wchar_t* text) {
    Control<CRichEditUI>(L"search_edit")->SetText(text);
    window_->GetPaintManager().SendNotify(Control(L"search_edit"), DUI_MSGTYPE_TEXTCHANGED);
    os::RunUntilIdle();
  }
  void Advance(std::chrono::milliseconds ms) {
    clock_.Advance(ms);
    os::RunUntilIdle();
  }
  void Deliver(const std::string& translation) {
    window_->OnTranslateResult(translation);
    os::RunUntilIdle();
  }
  CDuiString ResultText() { return Control<CRichEditUI>(L"trans_result")->GetText(); }

  testsupport::ManualClock clock_{0};
  RecordingRequests requests_;
  testsupport::Installed<ITranslationRequests> requestsGuard_{InstallTranslationRequests, &requests_};
  Neighbours neighbours_;
  testsupport::Installed<ISearchWndNeighbours> neighboursGuard_{InstallSearchWndNeighbours, &neighbours_};
  CSearchWnd* window_ = nullptr;
};

TEST_F(SearchWndTest, ShowingTranslatesOnTheOwnServerAndTheResultGrowsTheWindow) {
  EXPECT_FALSE(os::IsWindowVisible(window_->GetHWND()));
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"apple");
  EXPECT_EQ(requests_.calls, (std::vector<std::string>{"own apple"}));
  EXPECT_TRUE(os::IsWindowVisible(window_->GetHWND()));
  EXPECT_TRUE(os::IsTopmost(window_->GetHWND()));
  EXPECT_EQ(ResultText(), L"Translation in progress...");
  const os::Rect shown = os::GetWindowRect(window_->GetHWND());
  EXPECT_EQ(shown.left, 500);
  EXPECT_EQ(shown.top, 300);
  EXPECT_EQ(shown.Width(), 310);

  Deliver("");  // an empty result changes nothing
  EXPECT_EQ(ResultText(), L"Translation in progress...");
  EXPECT_EQ(os::GetWindowRect(window_->GetHWND()), shown);

  Deliver("pomme, une longue traduction qui prend plusieurs lignes dans la fenêtre de recherche");
  EXPECT_EQ(ResultText(), L"pomme, une longue traduction qui prend plusieurs lignes dans la fenêtre de recherche");
  EXPECT_GT(os::GetWindowRect(window_->GetHWND()).Height(), shown.Height());
  EXPECT_EQ(os::GetWindowRect(window_->GetHWND()).top, 300);
}

TEST_F(SearchWndTest, EditsTranslateOnceHalfASecondAfterTheLastChangeWithBaidu) {
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"apple");
  requests_.calls.clear();
  // Without "btn_edit" typing translates nothing.
  Type(L"apples");
  Advance(1000ms);
  EXPECT_TRUE(requests_.calls.empty());

  Click(L"btn_edit");
  EXPECT_TRUE(window_->IsEditing());
  Type(L"app");
  Advance(300ms);
  Type(L"appl");
  Advance(300ms);
  Type(L"apple pie");
  Advance(499ms);
  EXPECT_TRUE(requests_.calls.empty());
  Advance(1ms);
  EXPECT_EQ(requests_.calls, (std::vector<std::string>{"baidu apple pie"}));
  // Later ticks with the same text do nothing; a case change is no change.
  Type(L"Apple Pie");
  Advance(2000ms);
  EXPECT_EQ(requests_.calls.size(), 1u);
  // An emptied field empties the translation.
  Type(L"");
  EXPECT_EQ(ResultText(), L"");
  // Closing stops the timer.
  Type(L"pear");
  Click(L"close_btn");
  Advance(1000ms);
  EXPECT_EQ(requests_.calls.size(), 1u);
  EXPECT_FALSE(os::IsWindowVisible(window_->GetHWND()));
}

TEST_F(SearchWndTest, CopyAndPlayUseOnlyTheShownWordsTranslation) {
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"apple");
  Deliver("pomme");
  Click(L"btn_copy_trn");
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"pomme"));
  Click(L"btn_play");
  EXPECT_EQ(requests_.calls.back(), "speak pomme");

  // A new word: until its translation arrives nothing of the old one is used.
  os::SetClipboardText(L"untouched");
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"pear");
  requests_.calls.clear();
  Click(L"btn_copy_trn");
  Click(L"btn_play");
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"untouched"));
  EXPECT_TRUE(requests_.calls.empty());
  Click(L"btn_copy");
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"pear"));
}

TEST_F(SearchWndTest, TheComboComesFromTheLanguageFileAndARefillClosesTheWindow) {
  auto* combo = Control<CComboUI>(L"getword_trans_combo");
  ASSERT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetName(), L"fr");  // the stored target
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"apple");
  ASSERT_TRUE(os::IsWindowVisible(window_->GetHWND()));
  const int hidesBefore = neighbours_.iconHides;
  os::SendMessageW(window_->GetHWND(), UM_LANGUAGES_CHANGED, 0, 0);
  EXPECT_FALSE(os::IsWindowVisible(window_->GetHWND()));
  EXPECT_GT(neighbours_.iconHides, hidesBefore);
  EXPECT_EQ(combo->GetCount(), 3);

  // Picking a target stores it and translates the shown text again.
  requests_.calls.clear();
  combo->SelectItem(0);
  os::RunUntilIdle();
  EXPECT_EQ(CAppConfig::Instance()->GetGetwordTarget(), "en");
  EXPECT_EQ(requests_.calls, (std::vector<std::string>{"own apple"}));
}

TEST_F(SearchWndTest, PlayIsHiddenForLanguagesWithoutSpeech) {
  CControlUI* play = Control(L"btn_play");
  const struct {
    const char* code;
    bool visible;
  } cases[] = {{"yue", false}, {"en", true}, {"wyw", false}, {"bul", false}, {"slo", false}, {"zh", true}};
  for (const auto& c : cases) {
    window_->SetPlayState(c.code);
    EXPECT_EQ(play->IsVisible(), c.visible) << c.code;
  }
}

TEST_F(SearchWndTest, EscHidesAndForgetsTheSourceText) {
  window_->ShowText(os::HWND_TOPMOST, 500, 300, L"apple");
  os::SendMessageW(window_->GetHWND(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_FALSE(os::IsWindowVisible(window_->GetHWND()));
  // The source is gone, so the same text typed again is a change.
  Click(L"btn_edit");
  requests_.calls.clear();
  Type(L"apple");
  Advance(500ms);
  EXPECT_EQ(requests_.calls, (std::vector<std::string>{"baidu apple"}));
}

}  // namespace
