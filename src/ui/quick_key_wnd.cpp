#include "ui/quick_key_wnd.h"

#include "config/app_config.h"
#include "os/input.h"
#include "ui/set_wnd.h"

namespace {

constexpr wchar_t kNoKey[] = L"无";
constexpr int kCtrl = 1;
constexpr int kShift = 2;
constexpr int kAlt = 4;

// The dialog's frame: a captioned popup with a system menu.
constexpr DWORD kClipSiblings = 0x04000000;
constexpr DWORD kClipChildren = 0x02000000;
constexpr DWORD kCaption = 0x00C00000;
constexpr DWORD kSysMenu = 0x00080000;

bool IsDown(unsigned vk) { return os::GetKeyState(vk) < 0; }

}  // namespace

bool IsAcceptedHotKey(int vk) {
  return (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x30 && vk <= 0x39) || (vk >= 0x60 && vk <= 0x7B) ||
         (vk >= 0x20 && vk <= 0x2F);
}

CControlUI* CQuickKeyWnd::CreateControl(const wchar_t*) { return nullptr; }

const CNotifyPump::MessageMap* CQuickKeyWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {MapEntry<CQuickKeyWnd>(DUI_MSGTYPE_CLICK, L"", &CQuickKeyWnd::OnClick)}};
  return &map;
}

void CQuickKeyWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void CQuickKeyWnd::InitWindow() {
  CAppConfig* config = CAppConfig::Instance();
  m_vk = config->GetKeyLanguage(m_name);
  m_modifiers = config->GetCtrlKeyLanguage(m_name);
  UpdateLabel();
}

LRESULT CQuickKeyWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  // System keys (Alt without Ctrl, F10) arrive as WM_SYSKEYDOWN and never
  // get here, so Alt is captured only together with Ctrl.
  if (uMsg != os::WM_KEYDOWN) return 0;
  const int vk = static_cast<int>(wParam);
  if (vk == static_cast<int>(os::VK_ESCAPE)) {
    Close(2);
    bHandled = true;
  } else if (IsAcceptedHotKey(vk)) {
    m_modifiers = (IsDown(os::VK_CONTROL) ? kCtrl : 0) | (IsDown(os::VK_SHIFT) ? kShift : 0) |
                  (IsDown(os::VK_MENU) ? kAlt : 0);
    m_vk = vk;
    UpdateLabel();
  } else {
    m_vk = 0;  // the modifiers stay those of the last accepted key
    UpdateLabel();
  }
  return 0;
}

void CQuickKeyWnd::UpdateLabel() {
  CControlUI* label = m_pm.FindControl(L"label_text");
  if (!IsAcceptedHotKey(m_vk)) {
    // A stored key outside the set keeps the layout's text.
    if (m_vk == 0) {
      if (label != nullptr) label->SetText(kNoKey);
      m_text = kNoKey;
    }
    return;
  }
  CDuiString text;
  if ((m_modifiers & kCtrl) != 0) text += L"Ctrl";
  if ((m_modifiers & kShift) != 0) {
    if (!text.IsEmpty()) text += L"+";
    text += L"Shift";
  }
  if ((m_modifiers & kAlt) != 0) {
    if (!text.IsEmpty()) text += L"+";
    text += L"Alt";
  }
  if (!text.IsEmpty()) text += L"+";
  text += GetKeyName(m_vk, false);
  if (label != nullptr) label->SetText(text.IsEmpty() ? kNoKey : text.GetData());
  m_text = text;
}

CDuiString CQuickKeyWnd::GetKeyName(int virtualKey, bool) {
  const auto vk = static_cast<unsigned>(virtualKey);
  unsigned scan = os::MapVirtualKeyExW(vk, os::MAPVK_VK_TO_VSC, os::GetKeyboardLayout(0));
  // Page up to the arrows, Insert and Delete share their scan codes with the
  // keypad; the extended flag gives them their own names.
  if ((vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E) scan |= 0x100;
  wchar_t name[260] = {};
  os::GetKeyNameTextW(static_cast<long>(scan << 16), name, 260);
  return CDuiString(name);
}

void CQuickKeyWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  CDuiString name = msg.pSender->GetName();
  name.MakeLower();
  if (name == L"closebtn") {
    Close(2);
  } else if (name == L"confirm_btn") {
    CAppConfig* config = CAppConfig::Instance();
    config->SetKeyLanguage(m_modifiers, m_vk, m_name);
    config->SetQuickKeyLanguage(m_text, m_name);
    Close(1);
  } else if (name == L"cancel_btn") {
    Close(2);
  }
}

UINT CSetWnd::OpenQuickKeyWnd(HWND owner, const CDuiString& name) {
  auto* editor = new CQuickKeyWnd();
  editor->m_name = name;
  if (editor->Create(owner, L"QuickKey",
                     os::WS_POPUP | os::WS_VISIBLE | kClipSiblings | kClipChildren | kCaption | kSysMenu,
                     os::WS_EX_TOPMOST) == nullptr) {
    return 2;  // no window: nothing was edited
  }
  editor->CenterWindow();
  return editor->ShowModal();
}
