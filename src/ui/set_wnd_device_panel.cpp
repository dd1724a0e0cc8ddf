// The mouse page's key rows: one title per key and one row per press kind,
// each with a combo of the commands the product allows there and the
// assigned one selected. The server's assignment and the local choice file
// (Mouse/<serial>mouse.ini) are reconciled row by row.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"

namespace {

constexpr int kEntryHeight = 30;

CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
}

CComboUI* AsCombo(CControlUI* control) {
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

bool IsStandardButton(const std::wstring& key) {
  return key == L"left_key" || key == L"right_key" || key == L"center_key";
}

void PostToMainWindow(unsigned message) {
  if (const os::WindowHandle main = os::FindWindowW(kMainWindowClass, nullptr)) os::PostMessageW(main, message, 0, 0);
}

// Fills one row's combo and selects, silently, the entry the reconciliation
// picks: the server's assignment unless a different local choice stands.
void FillKeyCombo(CComboUI& combo, const std::wstring& path, const std::vector<KeyCommand>& commands) {
  CModelConfig* model = CModelConfig::Instance();
  const bool reset = CAppConfig::Instance()->m_keyResetRequested;
  std::wstring storedType;
  std::wstring storedValue;
  int chosen = -1;
  for (std::size_t j = 0; j < commands.size(); ++j) {
    const KeyCommand& command = commands[j];
    if (command.first == 1) {
      model->GetCommandConfig(path, storedType, storedValue);
      if (command.cmd == storedType) {
        chosen = static_cast<int>(j);
      } else if (storedType.empty() || reset) {
        chosen = static_cast<int>(j);
        WriteLocalKeyChoice(path, command.cmd, command.attr0);
      }
    }
    auto* entry = new CListLabelElementUI;
    entry->SetText(command.GetLocalizedName().c_str());
    entry->SetUserData(command.cmd.c_str());
    entry->SetTag(static_cast<std::uintptr_t>(command.edit));
    entry->SetFixedHeight(kEntryHeight);
    combo.Add(entry);
  }
  if (chosen >= 0) {
    combo.SelectItemEx(chosen, false);
    return;
  }
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemAt(i)->GetUserData().CompareNoCase(storedType.c_str()) == 0) {
      combo.SelectItemEx(i, false);
      // The local choice differs from the server's: the server hears it again.
      model->AddCustomerKey(path, storedType, storedValue);
      return;
    }
  }
  if (combo.GetCount() > 0) combo.SelectItemEx(0, false);
}

}  // namespace

bool CSetWnd::ShowSpecialDevicePage() {
  CAppConfig* config = CAppConfig::Instance();
  auto* tabs = static_cast<CTabLayoutUI*>(
      m_pm.FindControl(L"main_tablayout") != nullptr ? m_pm.FindControl(L"main_tablayout")->GetInterface(L"TabLayout")
                                                     : nullptr);
  const bool pagesExist = tabs != nullptr && m_pm.FindControl(L"tab_jichu") != nullptr;
  // Hides the basic page's tab and shows the page named; whether the tab was found.
  const auto leaveBasicPage = [&](const wchar_t* page) {
    bool found = false;
    if (!pagesExist) return found;
    if (const std::vector<CControlUI*>* group = m_pm.GetOptionGroup(L"main_group")) {
      for (CControlUI* option : *group) {
        if (option->GetUserData() == L"tab_jichu") {
          option->SetVisible(false);
          found = true;
          break;
        }
      }
    }
    if (CControlUI* target = m_pm.FindControl(page)) tabs->SelectItem(target);
    return found;
  };

  const std::string mouseType = config->GetMouseType();
  if (config->GetVid() == L"10D6") {
    leaveBasicPage(L"tab_ai");
    const std::map<int, std::string> engines = config->GetRecognitionEngineNames();
    const auto engine = engines.find(7);
    config->SetRecognitionEngine(engine != engines.end() ? engine->second : std::string(kLocalMicEngineName));
    PostToMainWindow(UM_USE_WS_ENGINE);
    return true;
  }
  if (config->GetPid() == L"20AB" && mouseType != "202") {
    if (leaveBasicPage(L"tab_ai")) {
      if (CControlUI* hotKeys = m_pm.FindControl(L"hot_key_combo")) hotKeys->SetVisible(true);
    }
    return true;
  }
  if (mouseType == "202") {
    leaveBasicPage(L"tab_pen");
    return true;
  }
  return false;
}

void CSetWnd::RefreshDevicePanel(bool force) {
  CContainerUI* panel = AsContainer(m_pm.FindControl(L"mouse_panel"));
  if (panel == nullptr) return;
  if (panel->GetCount() > 0 && !force) return;
  if (CControlUI* hotKeys = m_pm.FindControl(L"hot_key_combo")) hotKeys->SetVisible(false);
  if (ShowSpecialDevicePage()) return;

  ClearMousePanel();
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  const std::vector<KeyInfo> keys = model->GetKeyInfos();
  CControlUI* unconnected = m_pm.FindControl(L"uconnected_pic");
  if (keys.empty()) {
    if (unconnected != nullptr) {
      unconnected->SetVisible(true);
      unconnected->SetBkImage(UnconnectedPicture(config->GetDisplayLanguage()));
    }
    // The hub rebuilds the page once the model has arrived.
    model->LoadAsync(true);
    return;
  }
  if (unconnected != nullptr) unconnected->SetVisible(false);
  if (config->GetSn().size() > 3 && config->m_deviceConnected) {
    if (CControlUI* logo = m_pm.FindControl(L"logo_img")) logo->SetBkImage(L"set/logo.png");
  }

  bool offersChat = false;
  for (const KeyInfo& key : keys) {
    auto* title = new CLabelUI;
    title->SetText(key.GetLocalizedName().c_str());
    panel->Add(title);
    title->SetAttribute(L"style", L"mstitle_style");

    for (const KeyOperation& operation : key.childs) {
      CControlUI* built = CDialogBuilder().Create(L"msitem.xml", nullptr, this, &m_pm, nullptr);
      CContainerUI* row = AsContainer(built);
      if (row == nullptr || !panel->Add(row)) {
        delete built;
        continue;
      }
      row->SetUserData(operation.operation.c_str());
      if (CControlUI* label = row->FindSubControl(L"msitem_title")) {
        label->SetText(operation.name.empty() ? L"请选择" : operation.GetLocalizedName().c_str());
      }
      const std::wstring path = operation.operation.empty() ? key.key : key.key + L"|" + operation.operation;
      CComboUI* combo = AsCombo(row->FindSubControl(L"msitem_combo"));
      if (combo != nullptr) combo->SetUserData(path.c_str());
      if (IsStandardButton(key.key)) {
        if (combo != nullptr) combo->SetName(path.c_str());
        // The voice trigger moves to the middle button.
        config->SetWakeupHotKey(L"0");
        PostToMainWindow(UM_INSTALL_INPUT_HOOKS);
      }
      if (combo != nullptr) FillKeyCombo(*combo, path, operation.childs);
      for (const KeyCommand& command : operation.childs) offersChat = offersChat || command.cmd == L"Action_GPT";
    }
  }
  if (CControlUI* chat = m_pm.FindControl(L"btn_ai_in")) chat->SetVisible(offersChat);
  if (config->m_modelIndex >= 0) ShowMousePanel();
}
