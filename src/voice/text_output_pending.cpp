// Not yet built: text output into the foreground application. Until it
// comes, a recognised text is typed nowhere.
#include "app/main_wnd.h"

bool CMainWnd::TypeRecognizedText(const std::wstring&, int) { return true; }
void CMainWnd::TypeQueuedText(const std::wstring&, bool, int) {}
bool CMainWnd::TypeTranslationResult(const std::string&) { return true; }
