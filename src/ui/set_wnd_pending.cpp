// Not yet built: the settings window's pages. Until they come, the window
// exists, hidden, with its bare layout, and a refresh changes nothing.
#include "ui/set_wnd.h"

void CSetWnd::ShowVersionInfo() {}
void CSetWnd::InitSwitches() {}
void CSetWnd::ShowLightingPage() {}
void CSetWnd::LoadCustomCommands() {}
void CSetWnd::LoadReciteWords() {}
void CSetWnd::LoadSoftwareList() {}
void CSetWnd::FillReportRateCombo() {}
void CSetWnd::ShowLogo() {}
