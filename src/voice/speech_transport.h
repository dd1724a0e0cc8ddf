// One WebSocket client connection to the speech service, over websocketpp:
// the plain configuration for "ws://", the TLS configuration for "wss://"
// with the peer verified (system CA paths, host name). The connection runs
// on the thread that calls RunSpeechSocket; the socket handed to the open
// event can be used from any thread.
//
// The library's headers need an older language mode than the rest of the
// program, so this header keeps to the standard library alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SpeechSocket {
 public:
  virtual ~SpeechSocket() = default;
  // Queues one text message; it is dropped when the connection is no longer
  // open. Safe from any thread.
  virtual void SendText(std::string text) = 0;
  // Starts the closing handshake with the code and an empty reason. Safe
  // from any thread; an error (the connection is already closing) is
  // traced and dropped.
  virtual void Close(std::uint16_t code) = 0;
};

// The events of one connection, run on the connection's thread.
struct SpeechSocketEvents {
  // The handshake has completed.
  std::function<void(const std::shared_ptr<SpeechSocket>&)> onOpen;
  std::function<void(const std::string& payload)> onText;
  // An opened connection has closed, by either side or by a broken link.
  std::function<void()> onClose;
  // The connection never opened: refused, unreachable, TLS or WebSocket
  // handshake failed, or timed out.
  std::function<void(const std::string& reason)> onFail;
  // Trace texts (no message contents).
  std::function<void(const std::string& text)> trace;
};

// Extra request headers of the opening handshake (name, value).
using SpeechSocketHeaders = std::vector<std::pair<std::string, std::string>>;

// Connects to url and runs the connection's I/O on the calling thread until
// it has closed or failed. Exactly one of onClose and onFail runs for a
// connection that was created; false (and no event) when it could not be
// created (a malformed URL), with the reason in error.
bool RunSpeechSocket(const std::string& url, bool tls, const SpeechSocketEvents& events, std::string& error,
                     const SpeechSocketHeaders& headers = {});
