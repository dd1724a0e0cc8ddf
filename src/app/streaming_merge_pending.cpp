// Not yet built: the merge of the dictation engine's streaming results.
// Until it comes, a streaming result assembles to nothing and types nothing.
#include "app/main_wnd.h"

std::string CMainWnd::AssembleStreamingResult(const std::string&) { return {}; }
std::wstring CMainWnd::AssembleAndTypeStreamingResult(const std::string&, int) { return {}; }
std::wstring CMainWnd::MergeStreamingResult(const std::string&) { return {}; }
