// A pick in a key row of the mouse page assigns the action to that key and
// press kind: in [device_key_event] and on the mouse at once, on the server
// (with the local choice file) at once or, for the actions whose parameter
// the user enters, once the editor has run. The editors run from a request
// the window posts to itself, outside the combo's notification.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "ui/set_wnd.h"
#include "ui/settings_shell.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"

namespace {

using EventSetter = void (CAppConfig::*)(const std::wstring&);

// The keys the mouse remaps, with its key numbers and the [device_key_event]
// setters of their short and long press.
struct RemappedKey {
  const wchar_t* name;
  int number;
  EventSetter shortPress;
  EventSetter longPress;
};

constexpr RemappedKey kRemappedKeys[] = {
    {L"voice_key", 1, &CAppConfig::SetVoiceSkEvent, &CAppConfig::SetVoiceLkEvent},
    {L"search_key", 2, &CAppConfig::SetSearchSkEvent, &CAppConfig::SetSearchLkEvent},
    {L"translate_key", 3, &CAppConfig::SetTranslateSkEvent, &CAppConfig::SetTranslateLkEvent},
    {L"M_key", 4, &CAppConfig::SetMacroSkEvent, &CAppConfig::SetMacroLkEvent},
    {L"AI_key", 5, &CAppConfig::SetAiSkEvent, &CAppConfig::SetAiLkEvent},
    {L"left_key", 6, &CAppConfig::SetLeftSkEvent, &CAppConfig::SetLeftLkEvent},
    {L"center_key", 7, &CAppConfig::SetCenterSkEvent, &CAppConfig::SetCenterLkEvent},
    {L"right_key", 8, &CAppConfig::SetRightSkEvent, &CAppConfig::SetRightLkEvent},
};

constexpr int kShortPressNumber = 1;
constexpr int kLongPressNumber = 3;

constexpr wchar_t kLeftClick[] = L"Action_LeftKey_OneClick";
constexpr wchar_t kLeftShortPath[] = L"left_key|sk";
constexpr wchar_t kRightShortPath[] = L"right_key|sk";

// The key paths of the ordinary keys whose plain actions the server hears
// (lower case). The AI key's double press is not among them.
constexpr const wchar_t* kServerAssignedPaths[] = {
    L"m_key|sk",         L"m_key|dk",         L"m_key|lk",         L"translate_key|sk", L"translate_key|dk",
    L"translate_key|lk", L"voice_key|sk",     L"voice_key|dk",     L"voice_key|lk",     L"search_key|sk",
    L"search_key|dk",    L"search_key|lk",    L"ai_key|lk",        L"ai_key|sk",
};

// The editor's type for the four command-editor requests, from the first.
constexpr int kEditorTypes[] = {2, 1, 0, 4};
constexpr unsigned kOpenWebPage = UM_SET_KEY_SELECTION_FIRST;
constexpr unsigned kOpenFile = UM_SET_KEY_SELECTION_FIRST + 1;
constexpr unsigned kOpenFolder = UM_SET_KEY_SELECTION_FIRST + 2;
constexpr unsigned kPasteText = UM_SET_KEY_SELECTION_FIRST + 3;
constexpr unsigned kSendKeystroke = UM_SET_KEY_SELECTION_LAST;
static_assert(kPasteText + 1 == kSendKeystroke);

int ActionId(const std::wstring& cmd) {
  const std::map<std::wstring, int> ids = CAppConfig::Instance()->GetActionIds();
  const auto found = ids.find(cmd);
  return found != ids.end() ? found->second : 0;
}

bool SameNoCase(const std::wstring& a, const wchar_t* b) { return CDuiString(a).CompareNoCase(b) == 0; }

// Stores cmd for the key's press kind and remaps it on the mouse; nothing
// for a path that is no "key|kind", a key the mouse does not remap or a
// press kind other than short and long.
void RemapOnDevice(const std::wstring& path, const std::wstring& cmd) {
  if (path.empty()) return;
  const std::vector<CDuiString> pieces = CSetWnd::SplitKeyString(path, L"|");
  if (pieces.size() != 2) return;
  const auto key = std::find_if(std::begin(kRemappedKeys), std::end(kRemappedKeys),
                                [&](const RemappedKey& k) { return pieces[0] == k.name; });
  if (key == std::end(kRemappedKeys)) return;
  const bool shortPress = pieces[1] == L"sk";
  if (!shortPress && pieces[1] != L"lk") return;
  CAppConfig* config = CAppConfig::Instance();
  (config->*(shortPress ? key->shortPress : key->longPress))(cmd);
  config->SetKeyMapping(key->number, shortPress ? kShortPressNumber : kLongPressNumber, ActionId(cmd));
}

void AssignOnServer(const std::wstring& path, const std::wstring& cmd, const std::wstring& parameter = {}) {
  CModelConfig::Instance()->AddCustomerKey(path, cmd, parameter);
}

// The request finishing a selection after the notification; the record is
// the receiver's once posted, and freed here or with a lost message.
void PostKeySelection(HWND window, unsigned message, const std::wstring& target, const std::wstring& cmd) {
  auto record = std::make_unique<KeySelectionRecord>();
  record->target = WideStringToUtf8(target);
  record->cmd = WideStringToUtf8(cmd);
  KeySelectionRecord* raw = record.get();
  if (os::PostMessageW(window, message, reinterpret_cast<os::Wparam>(raw), 0, [raw] { delete raw; })) {
    record.release();
  }
}

}  // namespace

std::vector<CDuiString> CSetWnd::SplitKeyString(const CDuiString& text, const CDuiString& separator) {
  return SplitDuiString(text, separator);
}

void CSetWnd::SelectKeyCombos(const std::wstring& path, const std::wstring& cmd) {
  if (path != kLeftShortPath && path != kRightShortPath) return;
  CControlUI* panelControl = m_pm.FindControl(L"mouse_panel");
  auto* panel = panelControl != nullptr ? static_cast<CContainerUI*>(panelControl->GetInterface(L"Container")) : nullptr;
  CControlUI* found = panel != nullptr ? panel->FindSubControl(path.c_str()) : nullptr;
  auto* combo = found != nullptr ? static_cast<CComboUI*>(found->GetInterface(L"Combo")) : nullptr;
  if (combo == nullptr) return;
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (combo->GetItemAt(i)->GetUserData().CompareNoCase(cmd.c_str()) == 0) {
      combo->SelectItemEx(i, false);
      return;
    }
  }
}

void CSetWnd::ApplyLeftClickRule(const std::wstring& cmd, bool afterRight) {
  if (ActionId(cmd) == ActionId(kLeftClick)) return;
  // One of the two primary buttons always keeps the left click: choosing the
  // right one's short press hands it to the left unless it has it already;
  // choosing the left one's hands it to the right.
  if (afterRight && CAppConfig::Instance()->GetLeftSkEvent() == kLeftClick) return;
  const std::wstring path = afterRight ? kLeftShortPath : kRightShortPath;
  RemapOnDevice(path, kLeftClick);
  AssignOnServer(path, kLeftClick);
  // The other button's row shows the change.
  SelectKeyCombos(path, kLeftClick);
}

bool CSetWnd::RouteKeySelection(const CDuiString& name, const std::wstring& path, const std::wstring& cmd,
                                int edit) {
  if (name == L"msitem_combo") {
    RemapOnDevice(path, cmd);
    if (SameNoCase(cmd, L"Action_OW")) {
      if (edit == 1 || edit == 2) {
        PostKeySelection(m_hWnd, kOpenWebPage, path + L"|" + cmd, cmd);
      } else {
        std::wstring parameter;
        CModelConfig::Instance()->GetCommandParam(path, cmd, parameter);
        AssignOnServer(path, cmd, parameter);
      }
    } else if (SameNoCase(cmd, L"Action_OF")) {
      PostKeySelection(m_hWnd, kOpenFile, path + L"|" + cmd, cmd);
    } else if (SameNoCase(cmd, L"Action_OFJ")) {
      PostKeySelection(m_hWnd, kOpenFolder, path + L"|" + cmd, cmd);
    } else if (SameNoCase(cmd, L"Action_FT")) {
      PostKeySelection(m_hWnd, kPasteText, path + L"|" + cmd, cmd);
    } else if (SameNoCase(cmd, L"Action_SK")) {
      PostKeySelection(m_hWnd, kSendKeystroke, path, cmd);
    } else if (std::any_of(std::begin(kServerAssignedPaths), std::end(kServerAssignedPaths),
                           [&](const wchar_t* assigned) { return SameNoCase(path, assigned); })) {
      AssignOnServer(path, cmd);
    }
    return true;
  }
  // The standard buttons' rows never ask for a parameter. Their long presses
  // of the left and middle button are not remapped on the mouse, and the
  // short presses of the primary buttons are not assigned on the server.
  if (name == L"center_key|sk" || name == L"right_key|lk") {
    RemapOnDevice(path, cmd);
    AssignOnServer(path, cmd);
  } else if (name == L"center_key|lk" || name == L"left_key|lk") {
    AssignOnServer(path, cmd);
  } else if (name == L"right_key|sk" || name == L"left_key|sk") {
    RemapOnDevice(path, cmd);
    ApplyLeftClickRule(cmd, name == L"right_key|sk");
  } else {
    return false;
  }
  return true;
}

void CSetWnd::RunKeySelection(UINT uMsg, WPARAM wParam) {
  const std::unique_ptr<KeySelectionRecord> record(reinterpret_cast<KeySelectionRecord*>(wParam));
  if (record == nullptr) return;
  const std::wstring target = Utf8StringToWide(record->target);
  const std::wstring cmd = Utf8StringToWide(record->cmd);
  CModelConfig* model = CModelConfig::Instance();

  if (uMsg == kSendKeystroke) {
    // The editor stores the keystroke under the key path's own sections.
    if (OpenQuickKeyWnd(m_hWnd, target.c_str()) != 1) return;
    CAppConfig* config = CAppConfig::Instance();
    const std::wstring parameter = std::to_wstring(static_cast<unsigned>(config->GetCtrlKeyLanguage(target))) + L"|" +
                                   std::to_wstring(static_cast<unsigned>(config->GetKeyLanguage(target)));
    model->AddCustomerKey(target, cmd, parameter);
    return;
  }

  std::wstring storedType;
  std::wstring storedValue;
  model->GetCommandConfig(target, storedType, storedValue);
  if (OpenAddCommandWnd(m_hWnd, target.c_str(), kEditorTypes[uMsg - UM_SET_KEY_SELECTION_FIRST]) == 1) {
    // The editor leaves the entered path, address or text with the shell.
    model->AddCustomerKey(target, cmd, GetSettingsShell().GetDialogText().str());
  } else if (!storedValue.empty()) {
    // Cancelled: the action keeps the parameter it had before.
    model->AddCustomerKey(target, cmd, storedValue);
  } else {
    // Cancelled with nothing to keep: the rows show the stored assignment again.
    RefreshDevicePanel(true);
  }
}
