// Not yet built: the main window's side of the voice flow (the engine and
// translation callbacks). Until it comes, a result that reaches the main
// window is accepted and dropped.
#include "app/main_wnd.h"

bool CMainWnd::OnStatus(int, bool, int) { return true; }
bool CMainWnd::OnTranslateText(std::string) { return true; }
bool CMainWnd::OnResultText(std::string, int) { return true; }
bool CMainWnd::OnResultJson(std::string, bool) { return true; }
bool CMainWnd::OnTimeLimit(int, char, int) { return true; }
bool CMainWnd::OnTranslateResult(std::string) { return true; }
