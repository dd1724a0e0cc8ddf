// Not yet built: the low-level keyboard and mouse hooks. Until they come,
// no hook is installed.
#include "app/main_wnd.h"

bool CMainWnd::InstallInputHooks() { return false; }
