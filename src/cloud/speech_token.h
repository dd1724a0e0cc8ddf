// The speech-token request behind CModelConfig::RequestSpeechTokenAsync:
// the server's request by default; tests of the device replies install a
// recording twin.
#pragma once

#include <string>

class ISpeechTokenRequest {
 public:
  virtual ~ISpeechTokenRequest() = default;
  // Returns at once; true when a request was started.
  virtual bool RequestSpeechTokenAsync(const std::string& text) = 0;
};

ISpeechTokenRequest& GetSpeechTokenRequest();
ISpeechTokenRequest* InstallSpeechTokenRequest(ISpeechTokenRequest* request);
