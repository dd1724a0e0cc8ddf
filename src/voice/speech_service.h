// The client of the maker's speech service: free functions over the client in
// force, callable from any thread. One connection per
// utterance: opened at voice key down, fed audio frames by the readers (or
// the PC-microphone engine), closed after the service's last result.
#pragma once

#include <chrono>
#include <string>

class ISpeechRecognizerEngineCallBack;

// True while the connection to the speech service is open.
bool WsAsrIsConnected();
// Closes the connection as the program's own close (code 1000, empty
// reason); does nothing without a connection.
void WsAsrDisconnect();
// Status of the next audio frame: 0 first, 1 middle, 2 last, 3 after the
// service's final reply of a sentence.
void WsAsrSetFrameStatus(int status);
// Returns at once; when no connection is open or opening, starts one on a
// connection thread of its own.
void WsAsrConnectAsync();
// Where the service's results go (not owned; may be null).
void WsAsrSetCallback(ISpeechRecognizerEngineCallBack* callback);
// Builds one audio frame from the frame status and sends it; the audio is
// copied during the call. Dropped while no connection is open. data may be
// null with length 0 (an empty frame).
void WsAsrSendFrame(const char* data, int length, bool rate8k);
// One text message on the current connection; a send error is ignored.
void WsAsrSendText(const std::string& text);

// The client behind the functions above: the real one over process-wide
// state unless another is installed (tests install a recording twin).
class ISpeechServiceClient {
 public:
  virtual ~ISpeechServiceClient() = default;
  virtual bool IsConnected() = 0;
  virtual void Disconnect() = 0;
  virtual void SetFrameStatus(int status) = 0;
  virtual void ConnectAsync() = 0;
  virtual void SetCallback(ISpeechRecognizerEngineCallBack* callback) = 0;
  virtual void SendFrame(const char* data, int length, bool rate8k) = 0;
  virtual void SendText(const std::string& text) = 0;
};

ISpeechServiceClient& GetSpeechServiceClient();
ISpeechServiceClient* InstallSpeechServiceClient(ISpeechServiceClient* client);

// The real client's connection threads that have started and not yet ended,
// and a wait until at most count run (false on time-out): whoever lets go of
// what their handlers reach (the callback, a peer) waits for them first.
int WsAsrConnectionThreadCount();
bool WsAsrWaitForConnectionThreads(int count, std::chrono::milliseconds timeout);
