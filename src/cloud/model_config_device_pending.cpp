// Not yet built: the speech-token request; it needs the program's HTTP
// helpers. Until it comes, no token is requested.
#include "cloud/model_config.h"

bool CModelConfig::RequestSpeechTokenAsync(const std::string&) { return false; }
