// Not yet built: the tip windows. Until they come, a tip is an object whose
// window is never created and never shows.
#include "voice/voice_tips.h"

struct CSmartTipsWnd::State {};
CSmartTipsWnd::CSmartTipsWnd() = default;
CSmartTipsWnd::~CSmartTipsWnd() = default;
bool CSmartTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t) { return true; }
void CSmartTipsWnd::Hide() {}
bool CSmartTipsWnd::IsWindowAlive() const { return true; }
void CSmartTipsWnd::SetMode(int) {}
void CSmartTipsWnd::ShowStatus(int) {}
void CSmartTipsWnd::ShowTextAtCaret(const std::wstring&) {}
void CSmartTipsWnd::ShowAtCaret(const std::string&, bool) {}
void CSmartTipsWnd::ShowVoiceResult(const os::GUIThreadInfo*, const std::string&, int) {}
void CSmartTipsWnd::StartHideTimer(int) {}
void CSmartTipsWnd::KillTip() {}
void CSmartTipsWnd::StartIconAnimation() {}
void CSmartTipsWnd::StopIconAnimation() {}
bool CSmartTipsWnd::OnTranslateResult(std::string) { return true; }
CControlUI* CSmartTipsWnd::CreateControl(const wchar_t*) { return nullptr; }
void CSmartTipsWnd::InitWindow() {}
void CSmartTipsWnd::OnFinalMessage(HWND) {}
LRESULT CSmartTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

struct CVoiceTipsWnd::State {};
CVoiceTipsWnd::CVoiceTipsWnd() = default;
CVoiceTipsWnd::~CVoiceTipsWnd() = default;
bool CVoiceTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t) { return true; }
void CVoiceTipsWnd::Hide() {}
bool CVoiceTipsWnd::IsWindowAlive() const { return true; }
void CVoiceTipsWnd::SetIconAnimation(int) {}
void CVoiceTipsWnd::ShowStatusAtCaret(int) {}
void CVoiceTipsWnd::PlayIconLoop() {}
void CVoiceTipsWnd::ResetIcon() {}
void CVoiceTipsWnd::StartHideTimer(int) {}
void CVoiceTipsWnd::StopHideTimer() {}
void CVoiceTipsWnd::ShowTextAtCaret(const std::wstring&) {}
void CVoiceTipsWnd::ShowAtCaret(const std::string&, bool) {}
bool CVoiceTipsWnd::OnTranslateResult(std::string) { return true; }
CControlUI* CVoiceTipsWnd::CreateControl(const wchar_t*) { return nullptr; }
void CVoiceTipsWnd::InitWindow() {}
void CVoiceTipsWnd::OnFinalMessage(HWND) {}
LRESULT CVoiceTipsWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}
