#include "ui/function_tip.h"

#include <array>

#include "config/app_config.h"
#include "os/seam.h"
#include "os/window_system.h"
#include "uilib/label_ui.h"

namespace {

constexpr std::uintptr_t kCloseTimer = 1;
constexpr unsigned kCloseAfterMs = 1000;

// Created with these styles, as the tip always was; InitWindow then turns it
// into a tool window, so it never gets a taskbar button.
constexpr DWORD kTipStyle = 0x100;
constexpr DWORD kTipExStyle = 0x110;
constexpr DWORD kAppWindowExStyle = 0x00040000;  // WS_EX_APPWINDOW

// Near the bottom centre of the full-screen client area (the screen: the
// window system has no taskbar to leave out).
constexpr int kTipWidth = 150;
constexpr int kTipHeight = 180;
constexpr int kTipTopAboveBottom = 300;

struct FunctionKind {
  const wchar_t* icon;
  const wchar_t* chineseName;
  const wchar_t* otherName;  // every UI language but "ZH_CN"
};

// Kinds 0 to 4 are the presentation tools, which have Chinese names only;
// the mouse mode shares the subtitle's picture.
constexpr std::array<FunctionKind, 10> kKinds{{
    {L"file='function\\yjg.png'", L"硬激光", L"硬激光"},
    {L"file='function\\tx.png'", L"突出显示", L"突出显示"},
    {L"file='function\\smgd.png'", L"数码光点", L"数码光点"},
    {L"file='function\\fdj.png'", L"放大镜", L"放大镜"},
    {L"file='function\\hb.png'", L"画笔标准", L"画笔标准"},
    {L"file='function\\yy.png'", L"语音输入", L"Voice input"},
    {L"file='function\\fy.png'", L"语音翻译", L"Translation"},
    {L"file='function\\zmtp.png'", L"字幕投屏", L"Subtitle"},
    {L"file='function\\ss.png'", L"语音搜索", L"Search"},
    {L"file='function\\zmtp.png'", L"鼠标模式", L"Mouse"},
}};

// The one tip of the process; UI thread only.
CFunctionTip* g_functionTip = nullptr;

CLabelUI* FindLabel(CPaintManagerUI& pm, const wchar_t* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CLabelUI*>(control->GetInterface(L"Label")) : nullptr;
}

class WindowFunctionTips final : public IFunctionTips {
 public:
  IFunctionTip* ShowFunctionTip(HWND parent) override {
    if (g_functionTip != nullptr) return g_functionTip;
    auto* tip = new CFunctionTip();
    // A failed creation deletes the object with its window.
    if (tip->Create(parent, L"FunTipsDlg", kTipStyle, kTipExStyle) == nullptr) return nullptr;
    tip->ShowWindow(false, false);
    g_functionTip = tip;
    return tip;
  }
};

IFunctionTips& DefaultFunctionTips() {
  static WindowFunctionTips tips;
  return tips;
}

os::Seam<IFunctionTips> g_functionTips(DefaultFunctionTips);

}  // namespace

IFunctionTips& GetFunctionTips() { return g_functionTips.Get(); }
IFunctionTips* InstallFunctionTips(IFunctionTips* tips) { return g_functionTips.Install(tips); }

IFunctionTip* ShowFunctionTip(HWND parent) { return GetFunctionTips().ShowFunctionTip(parent); }

void CFunctionTip::InitWindow() {
  os::SetWindowExStyle(m_hWnd, (os::GetWindowExStyle(m_hWnd) & ~kAppWindowExStyle) | os::WS_EX_TOOLWINDOW);
  m_icon = FindLabel(m_pm, L"fun_icon");
  m_text = FindLabel(m_pm, L"fun_text");
}

void CFunctionTip::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  if (g_functionTip == this) g_functionTip = nullptr;
  delete this;
}

void CFunctionTip::Popup(int kind, const std::string&) {
  const bool chinese = CAppConfig::Instance()->GetDisplayLanguage() == L"ZH_CN";
  // Each popup restarts the period, so the tip stays up until 1000 ms after
  // the last one.
  os::SetTimer(m_hWnd, kCloseTimer, kCloseAfterMs, &CFunctionTip::CloseTimerProc);
  ShowWindow(true, true);
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, os::GetScreenWidth() / 2 - kTipWidth / 2,
                   os::GetScreenHeight() - kTipTopAboveBottom, kTipWidth, kTipHeight, os::SWP_NOACTIVATE);
  if (kind < 0 || kind >= static_cast<int>(kKinds.size())) return;
  const FunctionKind& shown = kKinds[static_cast<std::size_t>(kind)];
  if (m_icon != nullptr) m_icon->SetBkImage(shown.icon);
  if (m_text != nullptr) m_text->SetText(chinese ? shown.chineseName : shown.otherName);
}

void CFunctionTip::CloseTimerProc(HWND, UINT, std::uintptr_t id, std::uint32_t) {
  if (id != kCloseTimer || g_functionTip == nullptr) return;
  os::KillTimer(g_functionTip->GetHWND(), kCloseTimer);
  g_functionTip->ShowWindow(false, false);
}
