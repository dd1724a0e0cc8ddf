// The window manager's forwarders to the voice tips.
#include <thread>

#include "app/window_manager.h"
#include "config/app_config.h"
#include "os/input.h"
#include "voice/voice_tips.h"

void CWindowManager::ShowSmartTipResult(const std::string& utf8Text, int status) {
  os::GUIThreadInfo info;
  os::GetGUIThreadInfo(std::thread::id(), info);  // the foreground thread's caret
  GetSmartTipWnd(m_hwndMain)->ShowVoiceResult(&info, utf8Text, status);
}
