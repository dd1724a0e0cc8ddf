// Not yet built: the speech-token request; it needs the program's HTTP
// helpers. Until it comes, no token is requested.
#include "cloud/model_config.h"
#include "cloud/speech_token.h"
#include "os/seam.h"

namespace {

class ServerSpeechTokenRequest final : public ISpeechTokenRequest {
 public:
  bool RequestSpeechTokenAsync(const std::string&) override { return false; }
};

ISpeechTokenRequest& DefaultSpeechTokenRequest() {
  static ServerSpeechTokenRequest request;
  return request;
}

os::Seam<ISpeechTokenRequest> g_speechTokenRequest(DefaultSpeechTokenRequest);

}  // namespace

ISpeechTokenRequest& GetSpeechTokenRequest() { return g_speechTokenRequest.Get(); }
ISpeechTokenRequest* InstallSpeechTokenRequest(ISpeechTokenRequest* request) {
  return g_speechTokenRequest.Install(request);
}

bool CModelConfig::RequestSpeechTokenAsync(const std::string& text) {
  return GetSpeechTokenRequest().RequestSpeechTokenAsync(text);
}
