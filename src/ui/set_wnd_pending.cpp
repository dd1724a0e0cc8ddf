// Not yet built: the settings window's other pages and handlers. Until they
// come, a refresh changes nothing and the notifications they serve reach an
// empty handler.
#include "ui/set_wnd.h"

void CSetWnd::ShowLogo() {}

void CSetWnd::UpdateBatteryIcon() {}
void CSetWnd::ShowConnectionPicture() {}
void CSetWnd::ShowMousePicture() {}
bool CSetWnd::RouteUpdatePageClick(const CDuiString&) { return false; }
