// The client of the maker's speech service: a module of free functions over
// process-wide state, callable from any thread. One connection per
// utterance: opened at voice key down, fed audio frames by the readers (or
// the PC-microphone engine), closed after the service's last result.
#pragma once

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
