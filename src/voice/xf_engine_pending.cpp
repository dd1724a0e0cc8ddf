// Not yet built: the dictation engine. Until it comes, the engine connects
// to nothing and every session operation reports that it did no work.
#include "voice/xf_engine.h"

bool XFEngine::Init(ISpeechRecognizerEngineCallBack*, bool) { return false; }
bool XFEngine::UnInit() { return false; }
bool XFEngine::Start() { return false; }
bool XFEngine::WriteAudio(const std::uint8_t*, int, bool) { return false; }
bool XFEngine::Stop() { return false; }
bool XFEngine::Cancel() { return false; }
bool XFEngine::SwitchLanguage(bool) { return false; }
