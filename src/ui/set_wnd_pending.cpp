// Not yet built: the settings window's other pages and handlers. Until they
// come, a refresh changes nothing and the notifications they serve reach an
// empty handler.
#include "ui/set_wnd.h"

void CSetWnd::LoadCustomCommands() {}
void CSetWnd::LoadReciteWords() {}
void CSetWnd::LoadSoftwareList() {}
void CSetWnd::ShowLogo() {}

void CSetWnd::OnDbClick(TNotifyUI&) {}
void CSetWnd::OnItemClick(TNotifyUI&) {}
void CSetWnd::OnItemSelect(TNotifyUI&) {}

UINT CSetWnd::OpenAddCommandWnd(HWND, const CDuiString&, int) { return 0; }
bool CSetWnd::RouteListClick(TNotifyUI&, const CDuiString&) { return false; }
bool CSetWnd::RouteDiagnosisClick(const CDuiString&) { return false; }
void CSetWnd::ShowMicState(bool) {}
void CSetWnd::ShowServerState() {}
void CSetWnd::FillDefaultMicCombo() {}
void CSetWnd::UpdateBatteryIcon() {}
void CSetWnd::ShowConnectionPicture() {}
void CSetWnd::ShowMousePicture() {}
bool CSetWnd::RouteUpdatePageClick(const CDuiString&) { return false; }
void CSetWnd::RunKeySelection(UINT, WPARAM wParam) { delete reinterpret_cast<KeySelectionRecord*>(wParam); }
