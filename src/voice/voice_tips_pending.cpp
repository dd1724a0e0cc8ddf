// Not yet built: the tip windows need the window system. Until then a tip
// is an object whose "window" lives from Create on and never shows.
#include "voice/voice_tips.h"

CSmartTipsWnd::CSmartTipsWnd() = default;
CSmartTipsWnd::~CSmartTipsWnd() = default;
bool CSmartTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t) { return true; }
void CSmartTipsWnd::Hide() {}
bool CSmartTipsWnd::IsWindowAlive() const { return true; }
void CSmartTipsWnd::StartHideTimer(int) {}

CVoiceTipsWnd::CVoiceTipsWnd() = default;
CVoiceTipsWnd::~CVoiceTipsWnd() = default;
bool CVoiceTipsWnd::Create(os::WindowHandle, const wchar_t*, std::uint32_t, std::uint32_t) { return true; }
void CVoiceTipsWnd::Hide() {}
bool CVoiceTipsWnd::IsWindowAlive() const { return true; }
void CVoiceTipsWnd::StartHideTimer(int) {}
