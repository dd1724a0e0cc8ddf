// The settings window's click and option routing and its account page,
// driven through the shipped layout and the window's own notifications: the
// buttons by name in any letter case, login, registration and the code
// request against the fake maker's API, the personal-centre address and the
// password switches.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "os/dialogs.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/recording_shell.h"
#include "uilib/container_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/label_ui.h"

namespace {

using testsupport::MakerApiReply;
using Web = CAppConfig::WebService;

constexpr const char* kRefused = R"({"statusCode":500,"message":"no"})";
constexpr const char* kAccepted = R"({"statusCode":200,"message":"ok","data":{"account":"a@b.test","type":"EMAIL"}})";

class ClicksTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    os::testing::ResetDialogs();
    CAppConfig* config = CAppConfig::Instance();
    config->SetWebService(Web::kHelpPage, "https://maker.example/wfai");
    config->SetWebService(Web::kHelpArticle1, "https://maker.example/help/mic");
    config->SetWebService(Web::kHelpArticle2, "https://maker.example/help/mic-use");
    config->SetWebService(Web::kPersonalCenter, "https://centre.example/web/#/?sn=");
    config->SetMouseType("2090");
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    hwnd_ = os::FindWindowW(L"NorbrookMouse", nullptr);
  }
  void TearDown() override {
    os::testing::ResetDialogs();
    CAppConfig::Instance()->SetMouseType("");
    CAppConfig::Instance()->SetSn(L"");
    SettingsTest::TearDown();
  }

  CPaintManagerUI& Pm() { return settings_->GetPaintManager(); }
  CControlUI* Find(const wchar_t* name) { return Pm().FindControl(name); }
  CTabLayoutUI* AccountPages() { return static_cast<CTabLayoutUI*>(Find(L"my_tablayout")->GetInterface(L"TabLayout")); }
  CEditUI* Edit(const wchar_t* name) { return static_cast<CEditUI*>(Find(name)->GetInterface(L"Edit")); }

  // The control's notification as its own input sends it, with the control
  // renamed to the spelling given (the window compares names in lower case).
  void Notify(const std::wstring& spelling, const wchar_t* type) {
    std::wstring lower = spelling;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    CControlUI* control = Find(lower.c_str());
    ASSERT_NE(control, nullptr) << lower;
    control->SetName(spelling.c_str());
    Pm().SendNotify(control, type);
    control->SetName(lower.c_str());
  }
  void Click(const std::wstring& spelling) { Notify(spelling, DUI_MSGTYPE_CLICK); }

  // The message boxes shown so far: "text|caption", "|owned" when the
  // settings window owns it.
  std::vector<std::wstring> Boxes() const {
    std::vector<std::wstring> boxes;
    for (const os::testing::DialogRecord& box : os::testing::RecordedDialogs()) {
      boxes.push_back(box.text + L"|" + box.caption + (box.owner == hwnd_ ? L"|owned" : L""));
    }
    return boxes;
  }

  testsupport::RecordingShellBackend shell_;
  uitest::RecordingSettingsShell chat_;
  testsupport::Installed<ISettingsShell> installedChat_{InstallSettingsShell, &chat_};
  CSetWnd* settings_ = nullptr;
  HWND hwnd_ = nullptr;
};

// What one click did, from the state the window was put in before it.
TEST_F(ClicksTest, EachButtonReachesItsEffectWhateverItsLetterCase) {
  struct Case {
    const wchar_t* spelling;
    std::vector<std::wstring> effects;
    int startPage = 1;  // of the account pages
  };
  const std::vector<Case> cases = {
      {L"CloseBtn", {L"hidden"}},
      {L"MINBTN", {L"minimised"}},
      {L"helpBtn", {L"open https://maker.example/wfai"}},
      {L"btn_click_mic_help", {L"open https://maker.example/help/mic"}},
      {L"Reg_Privacy_Btn", {L"open https://maker.example/help/mic"}},
      {L"reg_agreement_btn", {L"open https://maker.example/help/mic"}},
      {L"BTN_CLICK_MIC_JY_HELP", {L"open https://maker.example/help/mic-use"}},
      {L"Btn_TabMe", {L"box 个人中心|Talvex|owned"}},
      {L"btn_ai_in", {L"chat :normal"}},
      {L"User_Login_Btn", {L"page 1"}, 0},
      {L"login_regbtn", {L"page 2"}},
      {L"login_back_btn", {L"page 0"}},
      {L"reg_back_btn", {L"page 1"}, 2},
      {L"Login_Username_Clear", {L"login_username=", L"reg_username=kept"}},
      {L"reg_username_clear", {L"login_username=kept", L"reg_username="}},
      // Buttons of pages whose part does nothing visible here, and a label.
      {L"tab_btn", {}},
      {L"version_lb", {}},
  };
  // The diagnosis page's button, where its page does not bring it.
  if (Find(L"btn_click_mic_jy_help") == nullptr) {
    auto* button = new CButtonUI;
    button->SetName(L"btn_click_mic_jy_help");
    static_cast<CContainerUI*>(Find(L"tab_ai")->GetInterface(L"Container"))->Add(button);
  }
  CTabLayoutUI* pages = AccountPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelling);
    os::ShowWindow(hwnd_, os::SW_RESTORE);
    os::ShowWindow(hwnd_, os::SW_SHOWNORMAL);
    pages->SelectItem(c.startPage);
    Edit(L"login_username")->SetText(L"kept");
    Edit(L"reg_username")->SetText(L"kept");
    os::testing::ResetDialogs();
    const std::size_t opened = shell_.Opened().size();
    chat_.chats.clear();

    Click(c.spelling);

    std::vector<std::wstring> effects;
    if (!os::IsWindowVisible(hwnd_)) effects.push_back(L"hidden");
    if (os::IsIconic(hwnd_)) effects.push_back(L"minimised");
    const std::vector<std::wstring> targets = shell_.Opened();
    for (std::size_t i = opened; i < targets.size(); ++i) effects.push_back(L"open " + targets[i]);
    for (const std::wstring& box : Boxes()) effects.push_back(L"box " + box);
    for (const std::wstring& chat : chat_.chats) effects.push_back(L"chat " + chat);
    if (pages->GetCurSel() != c.startPage) effects.push_back(L"page " + std::to_wstring(pages->GetCurSel()));
    const bool editsChanged = Edit(L"login_username")->GetText() != L"kept" || Edit(L"reg_username")->GetText() != L"kept";
    if (editsChanged) {
      effects.push_back(L"login_username=" + Edit(L"login_username")->GetText().str());
      effects.push_back(L"reg_username=" + Edit(L"reg_username")->GetText().str());
    }
    EXPECT_EQ(effects, c.effects);
  }
  // Hidden, not destroyed.
  EXPECT_TRUE(os::IsWindow(hwnd_));
}

TEST_F(ClicksTest, ThePayButtonRunsThePaymentPanelOverTheSettingsWindow) {
  HWND owner = nullptr;
  ASSERT_TRUE(os::PostThreadTask(std::this_thread::get_id(), [&] {
    const HWND pay = os::FindWindowW(nullptr, L"TalvexPayWnd");
    ASSERT_NE(pay, nullptr);
    owner = os::GetParent(pay);
    os::PostMessageW(pay, os::WM_CLOSE, 0, 0);
  }));
  Click(L"User_Pay_Btn");
  EXPECT_EQ(owner, hwnd_);
  EXPECT_EQ(os::FindWindowW(nullptr, L"TalvexPayWnd"), nullptr);
}

TEST_F(ClicksTest, AnEmptyHelpAddressOpensNothing) {
  CAppConfig::Instance()->SetWebService(Web::kHelpPage, "");
  CAppConfig::Instance()->SetWebService(Web::kHelpArticle1, "");
  Click(L"helpbtn");
  Click(L"btn_click_mic_help");
  EXPECT_TRUE(shell_.Opened().empty());
}

TEST_F(ClicksTest, ThePersonalCentreSignsTheSerialWithTheTimeInItsAddress) {
  testsupport::ManualClock clock(0, 1'700'000'000);
  testsupport::Installed<os::IClock> installedClock{os::InstallClock, &clock};
  const std::string ini = os::PathToAnsi(os::ProgramFileForWriting("custom.ini"));
  ASSERT_TRUE(os::IniWriteString(ini, "web_signing", "signing_key", "0123456789abcdef"));
  CAppConfig* config = CAppConfig::Instance();
  struct Case {
    const char* mouseType;
    const wchar_t* serial;
    std::vector<std::wstring> opened;
    std::vector<std::wstring> chat;
  };
  // The digests are MD5 of key + serial + time, worked out apart from the code.
  const std::vector<Case> cases = {
      {"209", L"TX12345",
       {L"https://centre.example/web/#/?sn=TX12345&sign=7c47914ed3aa6951c3db8985d7863885&timestamp=1700000000"},
       {}},
      // No serial: an empty sn, and the digest covers the key and the time.
      {"209", L"",
       {L"https://centre.example/web/#/?sn=&sign=5db3642c9e6788deea54eb121defc7d2&timestamp=1700000000"},
       {}},
      // Signed as it is, encoded so that it cannot add to the query.
      {"209", L"A&B=C",
       {L"https://centre.example/web/#/?sn=A%26B%3DC&sign=ffec0425bf2a146a8e5bb174391d815b&timestamp=1700000000"},
       {}},
      {"2090", L"TX12345", {}, {L":normal"}},
      {"20", L"TX12345", {}, {L":normal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mouseType);
    config->SetMouseType(c.mouseType);
    config->SetSn(c.serial);
    const std::size_t before = shell_.Opened().size();
    chat_.chats.clear();
    Click(L"btn_ai_in");
    const std::vector<std::wstring> opened = shell_.Opened();
    EXPECT_EQ(std::vector<std::wstring>(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end()), c.opened);
    EXPECT_EQ(chat_.chats, c.chat);
  }
  // Without its address the personal centre opens nothing, nor the chat.
  config->SetMouseType("209");
  config->SetWebService(Web::kPersonalCenter, "");
  chat_.chats.clear();
  const std::size_t before = shell_.Opened().size();
  Click(L"btn_ai_in");
  EXPECT_EQ(shell_.Opened().size(), before);
  EXPECT_TRUE(chat_.chats.empty());
}

class AccountPageTest : public ClicksTest {
 protected:
  void SetUp() override {
    ClicksTest::SetUp();
    ASSERT_TRUE(api_.Start());
    CAppConfig::Instance()->SetApiTestHost(api_.Host());
  }
  testsupport::FakeMakerApi api_;
};

TEST_F(AccountPageTest, LoginAsksTheServerOnlyWithBothFieldsAndLeavesTheFormOnSuccess) {
  struct Case {
    const char* name;
    const wchar_t* account;
    const wchar_t* password;
    const char* reply;  // null: no request expected
    std::vector<std::wstring> boxes;
    int page;
  };
  const std::vector<Case> cases = {
      {"no account", L"", L"secret", nullptr, {L"登录信息不能为空！|用户登录"}, 1},
      {"no password", L"a@b.test", L"", nullptr, {L"登录信息不能为空！|用户登录"}, 1},
      {"refused", L"a@b.test", L"secret", kRefused, {L"登录失败！|用户登录"}, 1},
      {"not json", L"a@b.test", L"secret", "<html>", {L"登录失败！|用户登录"}, 1},
      {"accepted", L"a@b.test", L"secret", kAccepted, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    AccountPages()->SelectItem(1);
    Edit(L"login_username")->SetText(c.account);
    Edit(L"login_pwd")->SetText(c.password);
    const std::size_t requests = api_.Requests("/api/login").size();
    if (c.reply != nullptr) api_.Script("/api/login", MakerApiReply::Json(c.reply));
    Click(L"Login_LoginBtn");
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(AccountPages()->GetCurSel(), c.page);
    const std::vector<testsupport::MakerApiRequest> sent = api_.Requests("/api/login");
    ASSERT_EQ(sent.size(), requests + (c.reply != nullptr ? 1 : 0));
    if (c.reply != nullptr) {
      EXPECT_EQ(sent.back().Field("account"), "a@b.test");
      EXPECT_EQ(sent.back().Field("password"), "secret");
      EXPECT_EQ(sent.back().Field("code"), "");
    }
    // The form keeps what the user typed.
    EXPECT_EQ(Edit(L"login_username")->GetText(), c.account);
    EXPECT_EQ(Edit(L"login_pwd")->GetText(), c.password);
  }
}

TEST_F(AccountPageTest, RegistrationNeedsFourFieldsAndTwoEqualPasswords) {
  struct Case {
    const char* name;
    std::vector<const wchar_t*> fields;  // account, code, password, repeated
    const char* reply;                   // null: no request expected
    std::vector<std::wstring> boxes;
    int page;
  };
  const std::vector<Case> cases = {
      {"no account", {L"", L"1234", L"Secret", L"Secret"}, nullptr, {L"注册信息不能为空！|用户注册"}, 2},
      {"no code", {L"a@b.test", L"", L"Secret", L"Secret"}, nullptr, {L"注册信息不能为空！|用户注册"}, 2},
      {"no repeat", {L"a@b.test", L"1234", L"Secret", L""}, nullptr, {L"注册信息不能为空！|用户注册"}, 2},
      {"letter case", {L"a@b.test", L"1234", L"Secret", L"secret"}, nullptr, {L"两次密码不一致！|用户注册"}, 2},
      {"refused", {L"a@b.test", L"1234", L"Secret", L"Secret"}, kRefused, {L"注册失败！|用户注册"}, 2},
      {"accepted", {L"a@b.test", L"1234", L"Secret", L"Secret"}, kAccepted, {}, 1},
  };
  const wchar_t* const edits[] = {L"reg_username", L"reg_code", L"reg_pwd", L"reg_repwd"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ResetDialogs();
    AccountPages()->SelectItem(2);
    for (int i = 0; i < 4; ++i) Edit(edits[i])->SetText(c.fields[i]);
    const std::size_t requests = api_.Requests("/api/register").size();
    if (c.reply != nullptr) api_.Script("/api/register", MakerApiReply::Json(c.reply));
    Click(L"reg_regbtn");
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(AccountPages()->GetCurSel(), c.page);
    const std::vector<testsupport::MakerApiRequest> sent = api_.Requests("/api/register");
    ASSERT_EQ(sent.size(), requests + (c.reply != nullptr ? 1 : 0));
    if (c.reply != nullptr) {
      EXPECT_EQ(sent.back().Field("code"), "1234");
      EXPECT_EQ(sent.back().Field("password"), "Secret");
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Edit(edits[i])->GetText(), c.fields[i]);
  }
}

TEST_F(AccountPageTest, TheCodeRequestGoesOutEvenWithoutAnAccount) {
  api_.Script("/api/getCode", MakerApiReply::Json(R"({"statusCode":400,"message":"empty"})"));
  Edit(L"reg_username")->SetText(L"");
  Click(L"reg_sendcode");
  const std::vector<testsupport::MakerApiRequest> sent = api_.Requests("/api/getCode");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("account"), "");
  // The request itself shows the server's answer.
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"empty|验证码|owned"});
}

TEST_F(ClicksTest, OptionsSwitchPagesAndShowOrMaskThePasswords) {
  auto option = [this](const wchar_t* name) { return static_cast<COptionUI*>(Find(name)->GetInterface(L"Option")); };
  auto tabs = [this](const wchar_t* name) { return static_cast<CTabLayoutUI*>(Find(name)->GetInterface(L"TabLayout")); };

  // A page tab selects the page its user data names, through its own click.
  const std::vector<CControlUI*>* navigation = Pm().GetOptionGroup(L"main_group");
  ASSERT_NE(navigation, nullptr);
  CControlUI* accountTab = navigation->back();
  ASSERT_EQ(accountTab->GetUserData(), L"tab_person");
  static_cast<COptionUI*>(accountTab->GetInterface(L"Option"))->Selected(true, true);
  EXPECT_EQ(tabs(L"main_tablayout")->GetCurSel(), tabs(L"main_tablayout")->GetItemIndex(Find(L"tab_person")));
  // One that names no page leaves the page as it is.
  COptionUI* first = static_cast<COptionUI*>((*navigation)[0]->GetInterface(L"Option"));
  first->SetUserData(L"no_such_page");
  first->Selected(true, true);
  EXPECT_EQ(tabs(L"main_tablayout")->GetCurSel(), tabs(L"main_tablayout")->GetItemIndex(Find(L"tab_person")));

  const std::vector<CControlUI*>* personal = Pm().GetOptionGroup(L"person_group");
  ASSERT_NE(personal, nullptr);
  static_cast<COptionUI*>(personal->back()->GetInterface(L"Option"))->Selected(true, true);
  EXPECT_EQ(tabs(L"person_tablayout")->GetCurSel(), 1);

  for (const wchar_t* name : {L"login_pwd_switch", L"reg_pwd_switch", L"reg_repwd_switch"}) {
    SCOPED_TRACE(name);
    std::wstring edit(name);
    edit.resize(edit.size() - std::wstring(L"_switch").size());
    ASSERT_TRUE(Edit(edit.c_str())->IsPasswordMode());
    option(name)->Selected(true, true);
    EXPECT_FALSE(Edit(edit.c_str())->IsPasswordMode());
    option(name)->Selected(false, true);
    EXPECT_TRUE(Edit(edit.c_str())->IsPasswordMode());
  }
  // Any letter case of the switch's name.
  option(L"login_pwd_switch")->SetName(L"Login_Pwd_Switch");
  option(L"Login_Pwd_Switch")->Selected(true, true);
  EXPECT_FALSE(Edit(L"login_pwd")->IsPasswordMode());
}

TEST_F(ClicksTest, ADoubleClickOnTheLocationAsksAboutItAndAnItemClickDoesNothing) {
  Notify(L"user_location", DUI_MSGTYPE_DBCLICK);
  Notify(L"version_lb", DUI_MSGTYPE_DBCLICK);
  Notify(L"user_location", DUI_MSGTYPE_ITEMCLICK);
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"修改定位|我的"});
}

}  // namespace
