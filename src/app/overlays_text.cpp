// The windows of text work: the search icon beside a captured word and the
// pen animation beside the caret.
#include <algorithm>
#include <cstdio>

#include "app/overlays.h"
#include "app/window_manager.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/input.h"
#include "translate/language_names.h"
#include "uilib/combo_ui.h"
#include "uilib/list_ui.h"

// ---- search icon ---------------------------------------------------------------

namespace {
constexpr unsigned kWaitBeforeFadeMs = 300;
constexpr unsigned kFadeTickMs = 100;
constexpr int kFadeStep = 10;
}  // namespace

void CIconWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

const CNotifyPump::MessageMap* CIconWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CIconWnd>(DUI_MSGTYPE_CLICK, L"", &CIconWnd::OnClick),
                                  MapEntry<CIconWnd>(DUI_MSGTYPE_MOUSEENTER, L"", &CIconWnd::OnMouseEnter),
                                  MapEntry<CIconWnd>(DUI_MSGTYPE_MOUSELEAVE, L"", &CIconWnd::OnMouseLeave),
                              }};
  return &map;
}

void CIconWnd::ShowAt(HWND focusWindow, int x, int y, const CDuiString& text) {
  m_text = text;
  os::SetParent(m_hWnd, os::GetForegroundWindow());
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, x + 3, y - 3, 0, 0,
                   os::SWP_NOSIZE | os::SWP_NOACTIVATE | os::SWP_SHOWWINDOW);
  os::SetFocus(focusWindow);
  ShowWindow(true, true);
  m_pm.Invalidate();
  os::SetTimer(m_hWnd, kWaitTimer, kWaitBeforeFadeMs);
}

void CIconWnd::HideIcon() {
  if (os::GetWindowRect(m_hWnd).Contains(os::GetCursorPos())) return;
  ShowWindow(false);
  os::SetParent(m_hWnd, nullptr);
  m_opacity = 255;
  os::SetWindowOpacity(m_hWnd, 255);
  os::KillTimer(m_hWnd, kFadeTimer);
}

void CIconWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != L"btn_search") return;
  const os::Rect rect = os::GetWindowRect(m_hWnd);
  CWindowManager::GetInstance()->ShowSearchWnd(os::HWND_TOPMOST, static_cast<int>(rect.right + 2),
                                               static_cast<int>(rect.bottom - 22), m_text);
}

void CIconWnd::OnMouseEnter(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != L"btn_search") return;
  os::SetWindowOpacity(m_hWnd, 255);
  os::KillTimer(m_hWnd, kFadeTimer);
  os::KillTimer(m_hWnd, kWaitTimer);
}

void CIconWnd::OnMouseLeave(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != L"btn_search") return;
  os::SetTimer(m_hWnd, kWaitTimer, kWaitBeforeFadeMs);
}

LRESULT CIconWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;  // every message still reaches the library
  switch (uMsg) {
    case os::WM_TIMER:
      if (wParam == kWaitTimer) {
        os::KillTimer(m_hWnd, kWaitTimer);
        m_opacity = 255;
        os::SetWindowOpacity(m_hWnd, 255);
        os::SetTimer(m_hWnd, kFadeTimer, kFadeTickMs);
      } else if (wParam == kFadeTimer) {
        m_opacity -= kFadeStep;
        if (m_opacity <= 0) {
          m_opacity = 0;
          os::KillTimer(m_hWnd, kFadeTimer);
        }
        os::SetWindowOpacity(m_hWnd, m_opacity);
      }
      break;
    case os::WM_KILLFOCUS:
      HideIcon();
      break;
    case os::WM_NCACTIVATE:
      if (wParam == 0) HideIcon();
      break;
    case os::WM_KEYDOWN:
      if (wParam == os::VK_ESCAPE) HideIcon();
      break;
    default:
      break;
  }
  return 0;
}

// ---- pen animation -------------------------------------------------------------

namespace {
constexpr unsigned kFrameMs = 50;
constexpr int kPenWidth = 800;
constexpr int kPenHeight = 450;
}  // namespace

void CPenWnd::ShowAt(HWND, int x, int y) {
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, x - 75, y - 225, kPenWidth, kPenHeight,
                   os::SWP_NOACTIVATE | os::SWP_SHOWWINDOW);
  os::SetTimer(m_hWnd, kFrameTimer, kFrameMs);
}

void CPenWnd::StopAnimation() {
  os::KillTimer(m_hWnd, kFrameTimer);
  ShowWindow(false);
}

void CPenWnd::ShowFrame() {
  CControlUI* image = m_pm.FindControl(L"ani_image");
  if (image == nullptr) return;
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L"ani/pen/%05d.png", m_frame);
  image->SetBkImage(name);
}

LRESULT CPenWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_TIMER && wParam == kFrameTimer) {
    m_frame = (m_frame + 1) % kFrameCount;
    ShowFrame();
  } else if (uMsg == os::WM_CLOSE) {
    StopAnimation();
    bHandled = true;
  }
  return 0;
}

// ---- text-translation pop-up and desktop subtitle ------------------------------

namespace {
constexpr int kTransMinWidth = 240;
constexpr int kTransMaxWidth = 600;
constexpr int kTransCharWidth = 14;  // the layout's font, one CJK character
constexpr int kTransHeight = 160;
constexpr unsigned kDesktopClearMs = 3000;

void ClearText(CPaintManagerUI& pm, const wchar_t* name) {
  if (CControlUI* control = pm.FindControl(name)) control->SetText(L"");
}
}  // namespace

void CTransWnd::SetSourceText(HWND zOrder, int x, int y, const CDuiString& text) {
  if (CControlUI* source = m_pm.FindControl(L"src_text")) source->SetText(text.GetData());
  const long wanted = static_cast<long>(text.str().size()) * kTransCharWidth + 40;
  const int width = static_cast<int>(std::clamp<long>(wanted, kTransMinWidth, kTransMaxWidth));
  os::SetWindowPos(m_hWnd, zOrder, x, y, width, kTransHeight, os::SWP_NOACTIVATE | os::SWP_SHOWWINDOW);
}

void CTransWnd::ResetAndHide() {
  ClearText(m_pm, L"src_text");
  ClearText(m_pm, L"dst_text");
  ShowWindow(false);
}

void CTransWnd::FillLanguageCombo() {
  CControlUI* control = m_pm.FindControl(L"trans_langs_combo");
  auto* combo = control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
  if (combo == nullptr) return;
  combo->RemoveAll();
  const std::wstring uiLanguage = CAppConfig::Instance()->GetDisplayLanguage();
  for (const LanguageItem& item : CModelConfig::Instance()->GetTransLanguages()) {
    CListLabelElementUI* element = NewLanguageElement(item.code, LanguageDisplayName(item, uiLanguage));
    if (!combo->Add(element)) delete element;
  }
}

LRESULT CTransWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  if (uMsg == UM_LANGUAGES_CHANGED) FillLanguageCombo();
  bHandled = false;
  return 0;
}

void CDesktop::StartClearTimer() { os::SetTimer(m_hWnd, kClearTimer, kDesktopClearMs); }

LRESULT CDesktop::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_TIMER && wParam == kClearTimer) {
    os::KillTimer(m_hWnd, kClearTimer);
    ClearText(m_pm, L"subtitle_src");
    ClearText(m_pm, L"subtitle_dst");
  }
  bHandled = false;
  return 0;
}
