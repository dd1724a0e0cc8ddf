// Not yet built: the client of the maker's speech service. Until it comes,
// no connection ever opens, so every voice session may start and every
// frame is dropped.
#include "voice/speech_service.h"

bool WsAsrIsConnected() { return false; }
void WsAsrDisconnect() {}
void WsAsrSetFrameStatus(int) {}
void WsAsrConnectAsync() {}
void WsAsrSetCallback(ISpeechRecognizerEngineCallBack*) {}
void WsAsrSendFrame(const char*, int, bool) {}
void WsAsrSendText(const std::string&) {}
