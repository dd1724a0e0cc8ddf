// Not yet built: the tray menu's options and commands. Until they come, the
// menu opens with its layout as it stands and its items do nothing.
#include "app/tray_menu.h"

void CTrayMenu::InitWindow() {}
void CTrayMenu::OnClick(TNotifyUI&) {}
void CTrayMenu::OnSelectChanged(TNotifyUI&) {}
