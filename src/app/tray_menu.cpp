#include "app/tray_menu.h"

void CTrayMenu::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
