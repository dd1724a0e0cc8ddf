// Not yet built: the PC-microphone engine. Until it comes, the engine opens
// no device and every session operation reports that it did no work.
#include "voice/ws_engine.h"

bool CWSEngine::Init(ISpeechRecognizerEngineCallBack*, bool) { return false; }
bool CWSEngine::UnInit() { return false; }
bool CWSEngine::Start() { return false; }
bool CWSEngine::WriteAudio(const std::uint8_t*, int, bool) { return false; }
bool CWSEngine::Stop() { return false; }
bool CWSEngine::Cancel() { return false; }
bool CWSEngine::SwitchLanguage(bool) { return false; }
