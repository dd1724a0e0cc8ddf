// The settings window's click, option, double-click and item-click
// handlers, and the account page that lives in them: login, registration,
// the verification code, the password switches, the personal centre and the
// help links. Rows of the other pages hand the click to their page's router.
//
// Account calls block the UI thread for one request (bounded by the HTTP
// helpers' time-outs); message boxes run a modal loop, so no handler uses a
// control it looked up before one, except the sender, which the UI library
// keeps alive until the notification has returned.
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/model_config.h"
#include "commands/web_signing.h"
#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/ascii_case.h"
#include "os/clock.h"
#include "os/dialogs.h"
#include "os/shell.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "ui/settings_hot_keys.h"
#include "ui/settings_shell.h"
#include "uilib/container_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/label_ui.h"

namespace {

constexpr const char* kPersonalCentreProduct = "209";

CTabLayoutUI* FindTabs(CPaintManagerUI& pm, const wchar_t* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CTabLayoutUI*>(control->GetInterface(L"TabLayout")) : nullptr;
}

CEditUI* FindEdit(CPaintManagerUI& pm, const std::wstring& name) {
  CControlUI* control = pm.FindControl(name.c_str());
  return control != nullptr ? static_cast<CEditUI*>(control->GetInterface(L"Edit")) : nullptr;
}

void ShowBox(HWND owner, const wchar_t* text, const wchar_t* caption) {
  os::MessageBoxW(owner, text, caption, os::MB_OK);
}

// The tab layout shows the page its option names in its user data; nothing
// when either is missing.
void SelectNamedPage(CPaintManagerUI& pm, const wchar_t* layout, const CControlUI& option) {
  CTabLayoutUI* tabs = FindTabs(pm, layout);
  CControlUI* page = pm.FindControl(option.GetUserData().GetData());
  if (tabs != nullptr && page != nullptr) tabs->SelectItem(page);
}

void ShowAccountPage(CPaintManagerUI& pm, int index) {
  if (CTabLayoutUI* pages = FindTabs(pm, L"my_tablayout")) pages->SelectItem(index);
}

void LogIn(CPaintManagerUI& pm) {
  CTabLayoutUI* pages = FindTabs(pm, L"my_tablayout");
  const CEditUI* accountEdit = FindEdit(pm, L"login_username");
  const CEditUI* passwordEdit = FindEdit(pm, L"login_pwd");
  if (pages == nullptr || accountEdit == nullptr || passwordEdit == nullptr) return;
  const std::wstring account = accountEdit->GetText().str();
  const std::wstring password = passwordEdit->GetText().str();
  if (account.empty() || password.empty()) {
    ShowBox(nullptr, L"登录信息不能为空！", L"用户登录");
    return;
  }
  if (!CModelConfig::Instance()->Login(account, L"", password)) {
    ShowBox(nullptr, L"登录失败！", L"用户登录");
    return;
  }
  pages->SelectItem(0);
}

void RegisterAccount(CPaintManagerUI& pm) {
  CTabLayoutUI* pages = FindTabs(pm, L"my_tablayout");
  const CEditUI* edits[] = {FindEdit(pm, L"reg_username"), FindEdit(pm, L"reg_code"), FindEdit(pm, L"reg_pwd"),
                            FindEdit(pm, L"reg_repwd")};
  if (pages == nullptr) return;
  std::wstring texts[4];
  for (int i = 0; i < 4; ++i) {
    if (edits[i] == nullptr) return;
    texts[i] = edits[i]->GetText().str();
  }
  const auto& [account, code, password, repeated] = texts;
  if (account.empty() || code.empty() || password.empty() || repeated.empty()) {
    ShowBox(nullptr, L"注册信息不能为空！", L"用户注册");
    return;
  }
  if (repeated != password) {
    ShowBox(nullptr, L"两次密码不一致！", L"用户注册");
    return;
  }
  if (!CModelConfig::Instance()->Register(account, code, password)) {
    ShowBox(nullptr, L"注册失败！", L"用户注册");
    return;
  }
  pages->SelectItem(1);
}

void RequestVerificationCode(CPaintManagerUI& pm) {
  // An empty account is asked for too: the server's answer says what is wrong.
  if (const CEditUI* account = FindEdit(pm, L"reg_username")) {
    CModelConfig::Instance()->RequestVerificationCode(account->GetText().str());
  }
}

// The personal centre's address: the base (ending in "?sn=") with the serial,
// its signature and the time that entered the signature. The serial is
// signed as it is and percent-encoded into the address, so no character of
// it changes the query.
std::string PersonalCentreAddress(const std::string& base, const std::string& serial, std::int64_t unixSeconds,
                                  const std::string& signingKey) {
  const std::string time = std::to_string(unixSeconds);
  const std::string sign = os::AsciiLower(MD5HexUpper(signingKey + serial + time));
  return base + UrlEncode(serial) + "&sign=" + sign + "&timestamp=" + time;
}

void OpenPersonalCentreOrChat() {
  CAppConfig* config = CAppConfig::Instance();
  if (config->GetMouseType() != kPersonalCentreProduct) {
    GetSettingsShell().SendChatText(L"", false);
    return;
  }
  const std::string base = config->GetWebService(CAppConfig::WebService::kPersonalCenter);
  if (base.empty()) return;
  const std::string address = PersonalCentreAddress(base, WideToAnsi(config->GetSn()), os::GetClock().UnixSeconds(),
                                                    ReadWebSigningSettings().signingKey);
  os::ShellOpen(AnsiToWide(address));
}

// A help address of the settings; an empty one opens nothing.
void OpenHelp(CAppConfig::WebService which) {
  const std::string address = CAppConfig::Instance()->GetWebService(which);
  if (!address.empty()) os::ShellOpen(AnsiToWide(address));
}

// The button's name without its suffix names the control it acts on.
std::wstring Stem(const CDuiString& name, std::wstring_view suffix) {
  const std::wstring text = name.str();
  return text.substr(0, text.size() - suffix.size());
}

}  // namespace

void CSetWnd::OnClick(TNotifyUI& msg) {
  using Handler = void (*)(CSetWnd&, TNotifyUI&, const CDuiString&);
  struct Row {
    const wchar_t* name;
    Handler run;
  };
  // The other pages' rows go to their router, which knows the row's name.
  static constexpr Handler kList = [](CSetWnd& w, TNotifyUI& m, const CDuiString& n) { w.RouteListClick(m, n); };
  static constexpr Handler kUpdatePage = [](CSetWnd& w, TNotifyUI&, const CDuiString& n) {
    w.RouteUpdatePageClick(n);
  };
  static constexpr Handler kDiagnosis = [](CSetWnd& w, TNotifyUI&, const CDuiString& n) {
    w.RouteDiagnosisClick(n);
  };
  static constexpr Handler kHotKey = [](CSetWnd& w, TNotifyUI& m, const CDuiString&) {
    // The label's user data names its hot key; a cancelled edit changes nothing.
    const CDuiString hotKey = m.pSender->GetUserData();
    if (OpenQuickKeyWnd(w.m_hWnd, hotKey) == 1) {
      m.pSender->SetText(CAppConfig::Instance()->GetQuickKeyLanguage(hotKey).GetData());
      GetSettingsHotKeys().RegisterHotKey(hotKey);
    }
  };
  static constexpr Handler kMicHelp = [](CSetWnd&, TNotifyUI&, const CDuiString&) {
    OpenHelp(CAppConfig::WebService::kHelpArticle1);
  };
  static constexpr Handler kClearEdit = [](CSetWnd& w, TNotifyUI&, const CDuiString& n) {
    if (CControlUI* edit = w.m_pm.FindControl(Stem(n, L"_clear").c_str())) edit->SetText(L"");
  };
  // In the order of comparison; the first match decides.
  static const Row kRows[] = {
      {L"closebtn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { w.ShowWindow(false); }},
      {L"tab_btn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { w.ShowLogo(); }},
      {L"minbtn",
       [](CSetWnd& w, TNotifyUI&, const CDuiString&) { w.SendMessage(os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0); }},
      {L"zhiling_add_btn", kList},
      {L"soft_check_update", kUpdatePage},
      {L"item_btn_edit", kList},
      {L"item_btn_del", kList},
      {L"soft_item_btn_edit", kList},
      {L"soft_item_btn_del", kList},
      {L"item_btn_word_del", kList},
      {L"btn_click", kDiagnosis},
      {L"btn_repair", kDiagnosis},
      {L"btn_reboot", kUpdatePage},
      {L"btn_reloadfun", kUpdatePage},
      {L"reset_key_function", kUpdatePage},
      {L"btn_ai_in", [](CSetWnd&, TNotifyUI&, const CDuiString&) { OpenPersonalCentreOrChat(); }},
      {L"helpbtn", [](CSetWnd&, TNotifyUI&, const CDuiString&) { OpenHelp(CAppConfig::WebService::kHelpPage); }},
      {L"btn_click_mic_help", kMicHelp},
      {L"btn_click_mic_jy_help",
       [](CSetWnd&, TNotifyUI&, const CDuiString&) { OpenHelp(CAppConfig::WebService::kHelpArticle2); }},
      {L"btn_tabme", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { ShowBox(w.m_hWnd, L"个人中心", L"Talvex"); }},
      {L"scrtrans_hotkey", kHotKey},
      {L"input_hotkey", kHotKey},
      {L"trans_hotkey", kHotKey},
      {L"search_hotkey", kHotKey},
      {L"btn_add_word", kList},
      {L"user_pay_btn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { OpenPayWnd(w.m_hWnd); }},
      {L"user_login_btn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { ShowAccountPage(w.m_pm, 1); }},
      {L"login_back_btn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { ShowAccountPage(w.m_pm, 0); }},
      {L"login_regbtn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { ShowAccountPage(w.m_pm, 2); }},
      {L"login_loginbtn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { LogIn(w.m_pm); }},
      {L"reg_back_btn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { ShowAccountPage(w.m_pm, 1); }},
      {L"reg_sendcode", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { RequestVerificationCode(w.m_pm); }},
      {L"reg_regbtn", [](CSetWnd& w, TNotifyUI&, const CDuiString&) { RegisterAccount(w.m_pm); }},
      {L"reg_privacy_btn", kMicHelp},
      {L"reg_agreement_btn", kMicHelp},
      {L"login_username_clear", kClearEdit},
      {L"reg_username_clear", kClearEdit},
      {L"gj_check_update", kUpdatePage},
      {L"jsq_check_update", kUpdatePage},
  };
  const CDuiString name = SenderName(msg);
  for (const Row& row : kRows) {
    if (name == row.name) {
      row.run(*this, msg, name);
      return;
    }
  }
}

void CSetWnd::OnSelectChanged(TNotifyUI& msg) {
  const CDuiString name = SenderName(msg);
  if (name.IsEmpty()) return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(L"Option"));
  if (option == nullptr) return;
  const bool selected = option->IsSelected();
  if (name == L"tab_btn") {
    SelectNamedPage(m_pm, L"main_tablayout", *option);
    return;
  }
  if (RouteLightingOption(name, selected)) return;
  if (name == L"person_tab_btn") {
    SelectNamedPage(m_pm, L"person_tablayout", *option);
    return;
  }
  if (RouteSwitch(name, selected) || RoutePenOption(name, selected)) return;
  if (name == L"login_pwd_switch" || name == L"reg_pwd_switch" || name == L"reg_repwd_switch") {
    if (CEditUI* edit = FindEdit(m_pm, Stem(name, L"_switch"))) edit->SetPasswordMode(!selected);
  }
}

void CSetWnd::OnDbClick(TNotifyUI& msg) {
  if (SenderName(msg) == L"user_location") ShowBox(nullptr, L"修改定位", L"我的");
}

void CSetWnd::OnItemClick(TNotifyUI&) {
  // Item clicks have no effect of their own: lists act on their buttons.
}
