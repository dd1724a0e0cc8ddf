// The owners of the process-wide tips and the slots of the tips and the caret pen.
#include "config/system_helpers.h"
#include "os/seam.h"
#include "os/thread_annotations.h"
#include "voice/tip_windows.h"
#include "voice/voice_tips.h"

namespace {

// The UI library's dialog style and the tips' extended style.
constexpr std::uint32_t kTipStyle = 0x96C80000;
constexpr std::uint32_t kTipExStyle = 0x98;  // topmost, tool window, accept files

// The process-wide tips. The UI thread creates them first (a voice session
// asks for them before any other thread does); reader and engine threads then
// find them alive, and the lock keeps a rebuild from racing with them.
os::Mutex g_tipMutex;
CSmartTipsWnd* g_smartTip GUARDED_BY(g_tipMutex) = nullptr;
CVoiceTipsWnd* g_voiceTip GUARDED_BY(g_tipMutex) = nullptr;

template <typename Tip>
Tip* GetTipWindow(Tip*& tip, os::WindowHandle parent, const wchar_t* name) REQUIRES(g_tipMutex) {
  if (tip != nullptr && tip->IsWindowAlive()) return tip;
  delete tip;  // its window is gone
  tip = new Tip();
  tip->Create(parent, name, kTipStyle, kTipExStyle);
  tip->Hide();
  DebugLog("******** tip window created ********");
  return tip;
}

// The tip windows themselves.
class WindowTips final : public ITipWindows {
 public:
  ISmartTip* SmartTip(os::WindowHandle parent) override {
    os::MutexLock lock(g_tipMutex);
    return GetTipWindow(g_smartTip, parent, L"Talvex_SmartTip");
  }
  IVoiceTip* VoiceTip(os::WindowHandle parent) override {
    os::MutexLock lock(g_tipMutex);
    return GetTipWindow(g_voiceTip, parent, L"Talvex_Voice_Tip");
  }
};

ITipWindows& DefaultTipWindows() {
  static WindowTips tips;
  return tips;
}

os::Seam<ITipWindows> g_tipWindows(DefaultTipWindows);

class NoCaretPen final : public ICaretPen {
 public:
  void ShowPenAtCaret() override {}
  void StopPenAnimation() override {}
};

ICaretPen& DefaultCaretPen() {
  static NoCaretPen none;
  return none;
}

os::Seam<ICaretPen> g_caretPen(DefaultCaretPen);

}  // namespace

ITipWindows& GetTipWindows() { return g_tipWindows.Get(); }
ITipWindows* InstallTipWindows(ITipWindows* tips) { return g_tipWindows.Install(tips); }

ISmartTip* GetSmartTipWnd(os::WindowHandle parent) { return GetTipWindows().SmartTip(parent); }
IVoiceTip* GetVoiceTipWnd(os::WindowHandle parent) { return GetTipWindows().VoiceTip(parent); }

ICaretPen& GetCaretPen() { return g_caretPen.Get(); }
ICaretPen* InstallCaretPen(ICaretPen* pen) { return g_caretPen.Install(pen); }
