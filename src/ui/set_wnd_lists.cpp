// The command, software and recite-word lists: every rebuild starts from
// empty and reads the current lists of the command manager and the
// installed-application table, so the rows keep no state of their own. Each
// row holds its key text in its user data; its buttons hold the row in their
// tag.
#include <memory>
#include <string>
#include <vector>

#include "commands/add_command_wnd.h"
#include "commands/command_manager.h"
#include "commands/installed_apps.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "ui/user_words.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"

namespace {

constexpr DWORD kEditorStyle = 0x80CC0000;   // popup, caption, system menu, sizing border
constexpr DWORD kEditorExStyle = 0x00000100;  // window edge
constexpr int kNoPreset = -1;
constexpr int kPhraseListKind = 3;
constexpr int kWordEdits = 4;

CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
}

void SetSubText(CContainerUI& row, const wchar_t* name, const std::wstring& text, bool withToolTip = false) {
  CControlUI* control = row.FindSubControl(name);
  if (control == nullptr) return;
  control->SetText(text.c_str());
  if (withToolTip) control->SetToolTip(text.c_str());
}

void TagWithRow(CContainerUI& row, const wchar_t* button) {
  if (CControlUI* control = row.FindSubControl(button)) control->SetTag(reinterpret_cast<std::uintptr_t>(&row));
}

// The key text of the row a row button belongs to; empty without one.
CDuiString RowKeyText(const CControlUI* button) {
  const auto* row = reinterpret_cast<const CControlUI*>(button->GetTag());
  return row != nullptr ? row->GetUserData() : CDuiString();
}

std::wstring FromField(const char16_t* field) {
  std::wstring text;
  for (; *field != u'\0'; ++field) text.push_back(static_cast<wchar_t>(*field));
  return text;
}

}  // namespace

CContainerUI* CSetWnd::AddListRow(const wchar_t* listName, const wchar_t* layout) {
  CContainerUI* list = AsContainer(m_pm.FindControl(listName));
  if (list == nullptr) return nullptr;
  CControlUI* built = CDialogBuilder().Create(layout, nullptr, this, &m_pm, nullptr);
  CContainerUI* row = AsContainer(built);
  if (row == nullptr || !list->Add(row)) {
    delete built;
    return nullptr;
  }
  return row;
}

void CSetWnd::LoadCustomCommands() {
  CContainerUI* list = AsContainer(m_pm.FindControl(L"list_custonCmd"));
  if (list == nullptr) return;
  list->RemoveAll();
  const std::vector<CustomCommand> commands = CCommandManager::Instance()->GetCustomCommands();
  CControlUI* empty = m_pm.FindControl(L"list_custonCmd_empty");
  if (commands.empty()) {
    if (empty != nullptr) empty->SetVisible(true);
    return;
  }
  if (empty != nullptr) empty->SetVisible(false);
  AddListRow(L"list_custonCmd", L"listitem_title.xml");
  for (const CustomCommand& command : commands) {
    AddCustomCmdItem(command.customCmd, L"set/person/type_" + command.cmdType + L".png", command.cmdType,
                     command.customName);
  }
}

void CSetWnd::AddCustomCmdItem(const std::wstring& word, const std::wstring& icon, const std::wstring& type,
                               const std::wstring& target) {
  CContainerUI* row = AddListRow(L"list_custonCmd", L"listitem.xml");
  if (row == nullptr) return;
  row->SetUserData(word.c_str());
  if (CControlUI* label = row->FindSubControl(L"item_label_icon")) label->SetBkImage(icon.c_str());
  SetSubText(*row, L"item_label_gongneng", type);
  SetSubText(*row, L"item_label_cmdName", word);
  SetSubText(*row, L"item_label_lujing", target);
  TagWithRow(*row, L"item_btn_edit");
  TagWithRow(*row, L"item_btn_del");
}

void CSetWnd::LoadSoftwareList() {
  CContainerUI* list = AsContainer(m_pm.FindControl(L"list_soft"));
  if (list == nullptr) return;
  list->RemoveAll();
  const std::vector<InstalledApp> apps = GetInstalledAppTable().GetInstalledAppList();
  CControlUI* empty = m_pm.FindControl(L"list_soft_empty");
  if (empty != nullptr) empty->SetVisible(apps.empty());
  if (apps.empty()) return;
  const std::wstring function = CAppConfig::Instance()->GetDisplayLanguage() == L"ZH_CN" ? L"应用" : L"APP";
  for (const InstalledApp& app : apps) {
    CContainerUI* row = AddListRow(L"list_soft", L"listitem_soft.xml");
    if (row == nullptr) continue;
    const std::wstring name = FromField(app.name);
    row->SetUserData(name.c_str());
    if (CControlUI* label = row->FindSubControl(L"item_label_icon")) label->SetBkImage(L"set/person/type_file.png");
    SetSubText(*row, L"item_label_gongneng", function);
    SetSubText(*row, L"item_label_cmdName", name, true);
    SetSubText(*row, L"item_label_lujing", FromField(app.path), true);
    TagWithRow(*row, L"soft_item_btn_edit");
    TagWithRow(*row, L"soft_item_btn_del");
  }
}

void CSetWnd::LoadReciteWords() {
  if (CContainerUI* list = AsContainer(m_pm.FindControl(L"list_reciTotal"))) list->RemoveAll();
  const std::vector<CustomCommand> phrases = CCommandManager::Instance()->GetPhrases();
  // Without phrases the file keeps what it held and the speech side is not
  // told: nothing reads it back.
  if (phrases.empty()) return;
  std::vector<std::wstring> words;
  words.reserve(phrases.size());
  for (const CustomCommand& phrase : phrases) {
    AddReciteWordItem(phrase.customCmd, phrase.customCmd);
    words.push_back(phrase.customCmd);
  }
  // A file that cannot be written still leaves the list rebuilt and the
  // notice sent.
  WriteUserWordsFile(words);
  if (const os::WindowHandle main = FindMainWindow()) os::PostMessageW(main, UM_USER_WORDS_UPDATED, 0, 0);
}

void CSetWnd::AddReciteWordItem(const std::wstring& word, const std::wstring& text) {
  CContainerUI* row = AddListRow(L"list_reciTotal", L"listitem_reci.xml");
  if (row == nullptr) return;
  row->SetUserData(word.c_str());
  SetSubText(*row, L"item_label_text", text);
  TagWithRow(*row, L"item_btn_word_del");
}

UINT CSetWnd::OpenAddCommandWnd(HWND owner, const CDuiString& word, int presetType) {
  CAppConfig* config = CAppConfig::Instance();
  config->m_commandEditName.Set(CDuiString());
  if (word.IsEmpty()) {
    config->m_commandEditMode = 1;
  } else {
    config->m_commandEditMode = 2;
    config->m_commandEditName.Set(word);
  }
  // The opener owns the editor: it goes once its modal run is over.
  auto editor = std::make_unique<CAddZLWnd>();
  editor->m_commandText = word.str();
  editor->m_presetType = presetType;
  if (editor->Create(owner, L"TalvexAddZLWnd", kEditorStyle, kEditorExStyle) == nullptr) return 0;
  editor->CenterWindow();
  return editor->ShowModal() == 1 ? 1 : 0;
}

bool CSetWnd::RouteListClick(TNotifyUI& msg, const CDuiString& name) {
  if (name == L"zhiling_add_btn") {
    if (OpenAddCommandWnd(m_hWnd, CDuiString(), kNoPreset) == 1) LoadCustomCommands();
    return true;
  }
  if (name == L"item_btn_edit") {
    // Read before the editor runs: a rebuild meanwhile removes this row.
    const CDuiString word = RowKeyText(msg.pSender);
    if (OpenAddCommandWnd(m_hWnd, word, kNoPreset) == 1) LoadCustomCommands();
    return true;
  }
  if (name == L"item_btn_del") {
    const CDuiString word = RowKeyText(msg.pSender);
    if (IsNetworkConnected()) {
      CCommandManager::Instance()->DeleteCommand(word.str(), kNoPreset);
      LoadCustomCommands();
    } else {
      PostParamBlock(FindMainWindow(), UM_SHOW_TIP_TEXT, kShowNetworkErrorTip);
    }
    return true;
  }
  if (name == L"soft_item_btn_edit") return true;
  if (name == L"soft_item_btn_del") {
    // Display only: the table keeps the application for the next rebuild.
    auto* row = reinterpret_cast<CControlUI*>(msg.pSender->GetTag());
    CContainerUI* list = AsContainer(m_pm.FindControl(L"list_soft"));
    if (row != nullptr && list != nullptr) list->Remove(row);
    return true;
  }
  if (name == L"item_btn_word_del") {
    const CDuiString word = RowKeyText(msg.pSender);
    CCommandManager::Instance()->DeleteCommand(word.str(), kPhraseListKind);
    LoadReciteWords();
    return true;
  }
  if (name == L"btn_add_word") {
    for (int i = 0; i < kWordEdits; ++i) {
      const std::wstring editName = L"edit_word" + IntToWString(i);
      CControlUI* edit = m_pm.FindControl(editName.c_str());
      if (edit != nullptr && !edit->GetText().IsEmpty()) {
        CCommandManager::Instance()->SaveCommand("phrase", edit->GetText().str(), std::wstring());
      }
      LoadReciteWords();
    }
    return true;
  }
  return false;
}
