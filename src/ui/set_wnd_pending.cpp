// Not yet built: the settings window's other pages and handlers. Until they
// come, a refresh changes nothing and the notifications they serve reach an
// empty handler.
#include "ui/set_wnd.h"

void CSetWnd::ShowLightingPage() {}
void CSetWnd::LoadCustomCommands() {}
void CSetWnd::LoadReciteWords() {}
void CSetWnd::LoadSoftwareList() {}
void CSetWnd::ShowLogo() {}
void CSetWnd::ShowPenPage() {}

void CSetWnd::OnClick(TNotifyUI&) {}
void CSetWnd::OnDbClick(TNotifyUI&) {}
void CSetWnd::OnValueChanged(TNotifyUI&) {}
void CSetWnd::OnItemClick(TNotifyUI&) {}
void CSetWnd::OnItemSelect(TNotifyUI&) {}
void CSetWnd::OnTextChanged(TNotifyUI&) {}
