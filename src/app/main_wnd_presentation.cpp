// The main window's presentation tools: the tool the presentation key
// switches to, the pen key's follow timers and the countdown's end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/main_wnd.h"
#include "app/main_wnd_parts.h"
#include "app/window_manager.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "os/window_system.h"

namespace {

using namespace mainwnd;

constexpr unsigned kFollowPeriodMs = 10;

// Tells the device the presentation countdown is about to end.
constexpr std::array<unsigned char, 16> kPenCountdownEndReport = {0x0D, 0x05, 0x15, 0x32, 0x00, 0x03};

// What a presentation tool of m_penToolList switches to.
struct PresentationTool {
  int tool;
  int mode;  // m_presentationMode, also the value the device is sent
  int tipKind;
  bool showsDrawingOverlay;
};
constexpr PresentationTool kPresentationTools[] = {
    {1, 0, 0, false}, {2, 5, 9, false}, {3, 1, 1, false},
    {4, 2, 2, false}, {5, 3, 3, false}, {6, 4, 4, true},
};

const PresentationTool* FindPresentationTool(int tool) {
  for (const PresentationTool& row : kPresentationTools) {
    if (row.tool == tool) return &row;
  }
  return nullptr;
}

}  // namespace

void CMainWnd::OnPenKey(bool down) {
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  const int mode = config->m_presentationMode;
  if (mode < 1 || mode > 5) return;  // plain, or no tool enabled
  config->SetMouseMode(down);
  if (down) {
    switch (mode) {
      case 1: os::SetTimer(m_hWnd, kSpotlightTimer, kFollowPeriodMs); break;
      case 2: os::SetTimer(m_hWnd, kLaserTimer, kFollowPeriodMs); break;
      case 3: os::SetTimer(m_hWnd, kMagnifierTimer, kFollowPeriodMs); break;
      case 4: windows->SetPenDown(); break;
      default: break;
    }
    return;
  }
  switch (mode) {
    case 1: windows->HideSpotlight(); break;
    case 2: windows->HideLaserPointer(); break;
    case 3: windows->HideMagnifier(); break;
    case 4: windows->SetPenUp(); break;
    default: break;
  }
}

void CMainWnd::SwitchPresentationMode(int position) {
  CAppConfig* config = CAppConfig::Instance();
  const std::vector<int> tools = config->m_penToolList.Get();
  if (position < 0 || position >= static_cast<int>(tools.size())) return;
  const PresentationTool* tool = FindPresentationTool(tools[static_cast<std::size_t>(position)]);
  if (tool == nullptr) return;
  config->m_presentationMode = tool->mode;
  if (tool->showsDrawingOverlay) CWindowManager::GetInstance()->ShowDrawingOverlay();
  config->SendPresentationMode(tool->mode);
  PopupFunctionTip(tool->tipKind);
}

void CMainWnd::OnPenCountdownEnd() {
  CWindowManager::GetInstance()->StopPenCountdown();
  const HidDevicePtr receiver = CAppConfig::Instance()->m_hidReceiver.load();
  if (receiver == nullptr) return;
  hid_send_output_report(receiver.get(), kPenCountdownEndReport.data(), kPenCountdownEndReport.size());
}
