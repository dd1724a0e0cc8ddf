// Not yet built: the client of the maker's speech service. Until it comes,
// no connection ever opens, so every voice session may start.
#include "voice/speech_service.h"

bool WsAsrIsConnected() { return false; }
void WsAsrDisconnect() {}
void WsAsrSetFrameStatus(int) {}
void WsAsrConnectAsync() {}
