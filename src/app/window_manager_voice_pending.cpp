// Not yet built: the chat window, the pen animation window and the desktop
// subtitle window that the voice flow reaches through the window manager.
// Until they come, there is no chat tab (-1) and nothing is shown.
#include "app/window_manager.h"

int CWindowManager::GetChatTab() { return -1; }
void CWindowManager::InputChatText(const std::wstring&, bool) {}
void CWindowManager::ShowPenAtCaret() {}
void CWindowManager::StopPenAnimation() {}
void CWindowManager::StartDesktopTimer() {}
