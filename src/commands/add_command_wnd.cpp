#include "commands/add_command_wnd.h"

#include <cstdlib>
#include <map>
#include <optional>

#include "cloud/model_config.h"
#include "commands/command_manager.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/dialogs.h"
#include "os/drives.h"
#include "os/paths.h"

namespace {

constexpr int kWidth = 570;
constexpr int kVoiceHeight = 400;
constexpr int kKeyHeight = 340;
constexpr int kTextHeight = 460;
constexpr int kNetworkErrorTip = 4;
constexpr int kDeleteUserCommand = 2;
constexpr const wchar_t* kTypeNames[] = {L"folder", L"file", L"website", L"shortcuts", L"text"};
constexpr int kTypeCount = 5;

class KeptDialogText final : public ICommandDialogText {
 public:
  void SetDialogText(const std::wstring& text) override { last = text; }
  std::wstring last;
};

ICommandDialogText& DefaultDialogText() {
  static KeptDialogText kept;
  return kept;
}

os::Seam<ICommandDialogText> g_dialogText{DefaultDialogText};

// The list index of a stored kind; -1 for any other kind.
int TypeIndexOf(const std::wstring& kind) {
  for (int index = 0; index < kTypeCount; ++index) {
    if (kind == kTypeNames[index]) return index;
  }
  return -1;
}

// The start of the file dialog: "D:\Program Files" on a mapped drive D, else
// the user's home.
std::wstring InitialFileFolder() {
  if (os::DriveFolder('D')) return os::PathToWide(os::PathFromWide(L"D:\\Program Files"));
  const char* home = std::getenv("HOME");
  return home != nullptr ? os::PathToWide(std::filesystem::path(home)) : std::wstring();
}

}  // namespace

ICommandDialogText& GetCommandDialogText() { return g_dialogText.Get(); }
ICommandDialogText* InstallCommandDialogText(ICommandDialogText* implementation) {
  return g_dialogText.Install(implementation);
}

const CNotifyPump::MessageMap* CAddZLWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {MapEntry<CAddZLWnd>(DUI_MSGTYPE_CLICK, L"", &CAddZLWnd::OnClick),
                               MapEntry<CAddZLWnd>(DUI_MSGTYPE_ITEMSELECT, L"", &CAddZLWnd::OnItemSelect)}};
  return &map;
}

LRESULT CAddZLWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

void CAddZLWnd::Resize(int width, int height) {
  const os::Rect rect = os::GetWindowRect(GetHWND());
  CDPI* dpi = m_pm.GetDPIObj();
  os::MoveWindow(GetHWND(), rect.left, rect.top, dpi->Scale(width), dpi->Scale(height));
}

void CAddZLWnd::InitWindow() {
  GetCommandDialogText().SetDialogText(L"");
  auto* combo = static_cast<CComboUI*>(m_pm.FindControl(L"combo_type"));
  CControlUI* word = m_pm.FindControl(L"edit_mingling");
  CControlUI* target = m_pm.FindControl(L"edit_lujing");
  CControlUI* title = m_pm.FindControl(L"title");
  if (combo == nullptr || word == nullptr || target == nullptr || title == nullptr) return;
  if (m_presetType == -1) {
    Resize(kWidth, kVoiceHeight);
    for (const CustomCommand& command : CCommandManager::Instance()->GetCustomCommands()) {
      if (CDuiString(command.customCmd).CompareNoCase(m_commandText.c_str()) != 0) continue;
      m_found = true;
      m_foundWord = command.customCmd;
      word->SetText(command.customCmd.c_str());
      target->SetText(command.customName.c_str());
      combo->SelectItem(TypeIndexOf(command.cmdType));
      combo->SetEnabled(false);
      title->SetText(L"编辑个性化指令");
      break;
    }
    // Adding starts at "file", the type the dialog is made with.
    if (!m_found) combo->SelectItem(1);
  } else {
    Resize(kWidth, kKeyHeight);
    const bool known = m_presetType >= 0 && m_presetType < kTypeCount && m_presetType != 3;
    combo->SelectItem(known ? m_presetType : -1);
    combo->SetEnabled(false);
    std::wstring command;
    std::wstring value;
    CModelConfig::Instance()->GetCommandConfig(m_commandText, command, value);
    word->SetText(command.c_str());
    target->SetText(value.c_str());
    title->SetText(L"编辑指令");
    if (CControlUI* panel = m_pm.FindControl(L"mingling_panel")) panel->SetVisible(false);
  }
  // What the list shows is what is saved: a preset that selects nothing
  // leaves no type chosen.
  if (combo->GetCurSel() < 0) m_selectedType = -1;
}

void CAddZLWnd::OnItemSelect(TNotifyUI& msg) {
  auto* combo = static_cast<CComboUI*>(m_pm.FindControl(L"combo_type"));
  if (combo == nullptr || msg.pSender != combo) return;
  const int selected = combo->GetCurSel();
  CControlUI* item = selected >= 0 ? combo->GetItemAt(selected) : nullptr;
  if (item == nullptr) return;
  m_selectedType = std::wcstol(item->GetName().GetData(), nullptr, 10);
  if (CControlUI* browse = m_pm.FindControl(L"btn_browser")) browse->SetVisible(m_selectedType < 2);
  CControlUI* label = m_pm.FindControl(L"label_lujing");
  CControlUI* panel = m_pm.FindControl(L"panel_lujing");
  const wchar_t* labelText = L"id_software_settings_window_tab2_lable_path_text";
  int panelHeight = 34;
  int height = kVoiceHeight;
  if (m_selectedType == 4) {
    labelText = L"id_software_settings_window_tab2_type_word_text";
    panelHeight = 100;
    height = kTextHeight;
  } else if (m_selectedType == 2) {
    labelText = L"id_software_settings_window_tab2_type_website_tip_text";
  }
  if (label != nullptr) label->SetText(labelText);
  if (panel != nullptr) panel->SetFixedHeight(panelHeight);
  Resize(kWidth, height);
}

void CAddZLWnd::ClearEdits() {
  for (const wchar_t* name : {L"edit_mingling", L"edit_lujing"}) {
    if (CControlUI* edit = m_pm.FindControl(name)) edit->SetText(L"");
  }
}

void CAddZLWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name == CDuiString(L"close") || name.CompareNoCase(L"btn_cancel") == 0) {
    ClearEdits();
    Close(0);
  } else if (name.CompareNoCase(L"btn_browser") == 0) {
    Browse();
  } else if (name.CompareNoCase(L"btn_add") == 0) {
    Add();
  }
}

void CAddZLWnd::Browse() {
  CControlUI* target = m_pm.FindControl(L"edit_lujing");
  if (target == nullptr) return;
  std::optional<std::wstring> chosen;
  if (m_selectedType == 0) {
    os::BrowseFolderDialog dialog;
    dialog.owner = GetHWND();
    dialog.title = L"Select the current directory";
    dialog.flags = os::BIF_NEWDIALOGSTYLE | os::BIF_RETURNONLYFSDIRS;
    chosen = os::BrowseForFolderW(dialog);
  } else if (m_selectedType == 1) {
    os::OpenFileDialog dialog;
    dialog.owner = GetHWND();
    dialog.filters = {{L"all file(*.*)", L"*.*"}, {L"Exe file(*.exe)", L"*.exe"}};
    dialog.initialFolder = InitialFileFolder();
    dialog.flags = os::OFN_EXPLORER | os::OFN_FILEMUSTEXIST | os::OFN_PATHMUSTEXIST;
    dialog.maxPath = 260;
    chosen = os::GetOpenFileNameW(dialog);
  }
  if (chosen) target->SetText(chosen->c_str());
}

void CAddZLWnd::Add() {
  CControlUI* wordEdit = m_pm.FindControl(L"edit_mingling");
  CControlUI* targetEdit = m_pm.FindControl(L"edit_lujing");
  if (wordEdit == nullptr || targetEdit == nullptr) return;
  const std::wstring word = wordEdit->GetText().GetData();
  const std::wstring target = targetEdit->GetText().GetData();
  CAppConfig* config = CAppConfig::Instance();
  const std::map<int, std::wstring> texts = config->GetCommandErrorTexts();
  const int slot = GetMessageLanguageSlot(config->GetDisplayLanguage());
  const auto text = [&](int message) { return texts.at(5 * message + slot); };
  const std::wstring caption = text(3);
  const bool voiceCommand = m_presetType == -1;
  if (voiceCommand && word.empty()) {
    os::MessageBoxW(GetHWND(), text(0), caption, os::MB_OK);
    return;
  }
  if (m_selectedType < 0 || m_selectedType >= kTypeCount) {
    os::MessageBoxW(GetHWND(), text(1), caption, os::MB_OK);
    return;
  }
  if (target.empty()) {
    os::MessageBoxW(GetHWND(), text(2), caption, os::MB_OK);
    return;
  }
  if (!IsNetworkConnected()) {
    PostParamBlock(FindMainWindow(), UM_SHOW_TIP_TEXT, kNetworkErrorTip);
    return;
  }
  ClearEdits();
  if (!voiceCommand) {
    GetCommandDialogText().SetDialogText(target);
    Close(1);
    return;
  }
  CCommandManager* manager = CCommandManager::Instance();
  const std::string kind = WideToAnsi(kTypeNames[m_selectedType]);
  const int mode = config->m_commandEditMode.load();
  if (mode == 2) {
    // The record the dialog found, by its stored word, so a word handed over
    // in another case is replaced rather than kept beside the new one.
    const std::wstring old = m_found ? m_foundWord : std::wstring(config->m_commandEditName.Get().GetData());
    if (manager->DeleteCommand(old, kDeleteUserCommand)) {
      Close(manager->SaveCommand(kind, word, target) ? 1 : 0);
    } else {
      Close(1);
    }
    config->m_commandEditMode = 0;
  } else if (mode == 1) {
    Close(manager->SaveCommand(kind, word, target) ? 1 : 0);
    config->m_commandEditMode = 0;
  }
}
