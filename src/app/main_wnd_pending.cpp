// Not yet built: the main window's side of the voice flow (the session, the
// engine callbacks and the voice cases of the hub). Until it
// comes, a voice key and a result that reach the main window are dropped.
#include "app/main_wnd.h"

bool CMainWnd::OnStatus(int, bool, int) { return true; }
bool CMainWnd::OnTranslateText(std::string) { return true; }
bool CMainWnd::OnResultText(std::string, int) { return true; }
bool CMainWnd::OnResultJson(std::string, bool) { return true; }
bool CMainWnd::OnTimeLimit(int, char, int) { return true; }
bool CMainWnd::OnTranslateResult(std::string) { return true; }

bool CMainWnd::StartRecognition() { return true; }
int CMainWnd::StopRecognition() { return 1; }
void CMainWnd::PostResultText(int) {}
void CMainWnd::PostResultJson(bool, const std::string&) {}

void CMainWnd::OnVoiceKeyDown(WPARAM) {}
void CMainWnd::OnVoiceKeyUp() {}
void CMainWnd::OnRecordingEnded(bool) {}
void CMainWnd::OnEngineResult(WPARAM) {}
void CMainWnd::OnResultPacingTimer() {}
void CMainWnd::OnEngineStopped() {}
void CMainWnd::UseXfEngine() {}
void CMainWnd::UseWsEngine() {}
void CMainWnd::OnRecognitionLanguageChanged(WPARAM) {}
void CMainWnd::OnUserWordsUpdated() {}
void CMainWnd::OnVoiceHotKey(WPARAM) {}
