#include "app/tray_menu.h"

#include <functional>

#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_system.h"
#include "uilib/label_ui.h"
#include "uilib/tray_icon.h"

namespace {

// "on" selects, "off" clears, anything else keeps the layout's state; no
// "selectchanged" is raised.
void ApplyStoredState(COptionUI* option, const std::string& value) {
  if (option == nullptr) return;
  if (value == "on") option->Selected(true, false);
  if (value == "off") option->Selected(false, false);
}

void ClearAndDisable(COptionUI* option) {
  if (option == nullptr) return;
  option->Selected(false, false);
  option->SetEnabled(false);
}

bool IsOption(TNotifyUI& msg) { return msg.pSender != nullptr && msg.pSender->GetInterface(L"Option") != nullptr; }

// Runs task on the main window's thread (queued behind what it has pending);
// false when there is no main window.
bool PostToMainWindowThread(std::function<void()> task) {
  const os::WindowHandle main = os::FindWindowW(kMainWindowClass, nullptr);
  return main != nullptr && os::PostThreadTask(os::GetWindowThread(main), std::move(task));
}

// A tray menu as an opening makes it, owned by the main window, but never
// shown; nullptr when it cannot be made. Closed with CloseHidden.
CTrayMenu* OpenHidden() {
  const os::WindowHandle main = os::FindWindowW(kMainWindowClass, nullptr);
  if (main == nullptr) return nullptr;
  auto* menu = new CTrayMenu();
  if (menu->Create(main, L"traymenu", os::WS_POPUP, os::WS_EX_TOOLWINDOW) == nullptr) {
    return nullptr;  // its window's last message has deleted it
  }
  return menu;
}

// The window may be closing already (a command item closes the menu); its
// last message deletes the menu.
void CloseHidden(CTrayMenu* menu) {
  const os::WindowHandle window = menu->GetHWND();
  if (os::IsWindow(window)) os::DestroyWindow(window);
}

}  // namespace

const CNotifyPump::MessageMap* CTrayMenu::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CTrayMenu>(DUI_MSGTYPE_CLICK, L"", &CTrayMenu::OnClick),
                                  MapEntry<CTrayMenu>(DUI_MSGTYPE_SELECTCHANGED, L"", &CTrayMenu::OnSelectChanged),
                              }};
  return &map;
}

void CTrayMenu::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

COptionUI* CTrayMenu::FindOption(const wchar_t* name) const {
  CControlUI* control = m_pm.FindControl(name);
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface(L"Option")) : nullptr;
}

void CTrayMenu::InitWindow() {
  CAppConfig* config = CAppConfig::Instance();
  ApplyStoredState(FindOption(L"menu_option_auto_start"), config->GetStartup());
  if (config->m_deviceConnected) {
    ApplyStoredState(FindOption(L"menu_option_getword"), config->GetGetwordSwitch());
    ApplyStoredState(FindOption(L"menu_option_screentrans"), config->GetScreenSwitch());
  } else {
    ClearAndDisable(FindOption(L"menu_option_getword"));
    ClearAndDisable(FindOption(L"menu_option_screentrans"));
  }
}

void CTrayMenu::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  CDuiString sender = msg.pSender->GetName();
  if (sender.MakeLower() != L"menu_item") return;
  const CDuiString command = msg.pSender->GetUserData();
  if (command == L"menu_getword" || command == L"menu_auto_start") return;
  TrayMenuCommandPtr record(new TrayMenuCommand());
  record->kind = 0;
  record->SetItemName(command.str());
  PostTrayMenuCommand(os::GetParent(m_hWnd), std::move(record));
  Close(0);
}

void CTrayMenu::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr || !IsOption(msg)) return;
  CDuiString sender = msg.pSender->GetName();
  sender.MakeLower();
  const bool selected = static_cast<COptionUI*>(msg.pSender->GetInterface(L"Option"))->IsSelected();
  if (sender == L"menu_option") {
    TrayMenuCommandPtr record(new TrayMenuCommand());
    record->kind = 1;
    record->SetItemName(msg.pSender->GetUserData().str());
    record->selected = selected ? 1 : 0;
    PostTrayMenuCommand(os::GetParent(m_hWnd), std::move(record));
  } else if (sender == L"menu_option_auto_start") {
    OnAutoStartOption(sender, selected);
  } else if (sender == L"menu_option_getword") {
    OnWordCaptureOption(sender, selected);
  } else if (sender == L"menu_option_screentrans") {
    OnScreenTransOption(sender, selected);
  }
  GetTrayMenuModel().Refresh();  // an exported copy of the menu shows the new state
}

void CTrayMenu::OnAutoStartOption(const CDuiString& name, bool on) {
  if (FindOption(name.GetData()) == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  if (on) {
    config->SetAutoStart();
    config->SetStartup("on");
  } else {
    config->ClearAutoStart();
    config->SetStartup("off");
  }
  PostParamBlock(os::FindWindowW(kSettingsWindowClass, nullptr), UM_AUTO_START_SWITCH, on ? kSwitchOn : kSwitchOff);
}

void CTrayMenu::OnWordCaptureOption(const CDuiString& name, bool on) {
  if (FindOption(name.GetData()) == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const os::WindowHandle main = os::FindWindowW(kMainWindowClass, nullptr);
  // On: the main window is told first; off: the setting is written first.
  if (on) {
    PostParamBlock(main, UM_WORD_CAPTURE_SWITCH, kSwitchOn);
    config->SetGetwordSwitch("on");
  } else {
    config->SetGetwordSwitch("off");
    PostParamBlock(main, UM_WORD_CAPTURE_SWITCH, kSwitchOff);
  }
}

void CTrayMenu::OnScreenTransOption(const CDuiString& name, bool on) {
  if (FindOption(name.GetData()) == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const os::WindowHandle main = os::FindWindowW(kMainWindowClass, nullptr);
  if (on) {
    PostParamBlock(main, UM_SCREEN_TRANS_SWITCH, kSwitchOn);
    config->SetScreenSwitch("on");
  } else {
    config->SetScreenSwitch("off");
    PostParamBlock(main, UM_SCREEN_TRANS_SWITCH, kSwitchOff);
  }
}

std::vector<std::pair<TrayMenuEntry, CControlUI*>> CTrayMenu::Entries() {
  std::vector<std::pair<TrayMenuEntry, CControlUI*>> entries;
  CControlUI* root = m_pm.GetRoot();
  if (root == nullptr) return entries;
  bool separatorDue = false;
  root->FindControl(
      [&](CControlUI* control) -> CControlUI* {
        if (control->GetInterface(L"IContainer") != nullptr) return nullptr;
        TrayMenuEntry entry;
        if (auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"))) {
          entry.kind = TrayMenuEntry::Kind::Toggle;
          entry.checked = option->IsSelected();
        } else if (control->GetInterface(L"Button") == nullptr) {
          // A plain control between items divides them; only one between
          // two items, and none at either end.
          separatorDue = separatorDue || !entries.empty();
          return nullptr;
        }
        if (separatorDue) entries.push_back({TrayMenuEntry{TrayMenuEntry::Kind::Separator, {}}, nullptr});
        separatorDue = false;
        entry.label = os::EncodeUtf8(control->GetText().GetData());
        entry.enabled = control->IsEnabled();
        entries.push_back({std::move(entry), control});
        return nullptr;
      },
      UIFIND_VISIBLE);
  return entries;
}

std::vector<TrayMenuEntry> CTrayMenuExport::Entries() {
  os::MutexLock lock(m_mutex);
  return m_entries;
}

void CTrayMenuExport::Refresh() {
  if (m_readPending.exchange(true)) return;
  if (!PostToMainWindowThread([this] { Read(); })) m_readPending = false;
}

void CTrayMenuExport::Read() {
  m_readPending = false;
  CTrayMenu* menu = OpenHidden();
  if (menu == nullptr) return;
  std::vector<TrayMenuEntry> entries;
  for (auto& [entry, control] : menu->Entries()) entries.push_back(std::move(entry));
  CloseHidden(menu);
  {
    os::MutexLock lock(m_mutex);
    if (entries == m_entries) return;
    m_entries = std::move(entries);
  }
  GetTrayArea().MenuChanged();
}

void CTrayMenuExport::Click(std::size_t index) {
  PostToMainWindowThread([this, index] {
    CTrayMenu* menu = OpenHidden();
    if (menu == nullptr) return;
    // Activate is what the pointer's click on the item does: a command item
    // posts its command, an option turns over and applies itself. A disabled
    // item takes no click.
    const auto entries = menu->Entries();
    if (index < entries.size() && entries[index].second != nullptr) entries[index].second->Activate();
    CloseHidden(menu);
    Refresh();
  });
}

LRESULT CTrayMenu::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_KILLFOCUS || (uMsg == os::WM_KEYDOWN && (wParam == os::VK_ESCAPE || wParam == os::VK_LEFT))) {
    Close(1);
  }
  bHandled = false;  // never marked handled
  return 0;
}
