// Not yet built: the firmware upgrade's image reading and block senders.
// Until they come, no image loads, so every upgrade waits after its start
// acknowledgement and nothing is sent.
#include "app/main_wnd.h"
#include "app/ota_steps.h"

bool LoadOtaImage(const std::string&) { return false; }

void CMainWnd::SendMouseOtaBlock() {}
int CMainWnd::SendMouseOtaEnd() { return -1; }
int CMainWnd::SendMouseOtaCancel() { return -1; }
void CMainWnd::SendReceiverOtaBlock() {}
int CMainWnd::SendReceiverOtaEnd() { return -1; }
