// A fake of the maker's speech service for tests and the demo tool: a
// WebSocket server on 127.0.0.1 at a free port, serving on a thread of its
// own. It parses and logs every frame of every connection and answers by a
// script of replies. Point the client's host setting at Host().
//
// Everything here is safe to call from any thread. (The WebSocket library
// builds only in an older language mode, so this header keeps to the
// standard library.)
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One frame as the fake read it. Members the frame lacks (or holds with
// another JSON type) stay empty.
struct FakeSpeechFrame {
  std::string raw;      // the message as received
  bool parsed = false;  // it was a JSON object
  bool start = false;
  bool end = false;
  std::string clientId;
  std::string content;           // the decoded audio bytes
  bool contentCanonical = true;  // "content" was padded standard Base64 of exactly those bytes
  std::optional<std::string> format;
  std::optional<std::string> rate;
  std::optional<std::string> dwa;
  std::optional<std::string> ptt;
  std::string language;
  std::string apiKey;
  std::string deviceNo;
  std::string serialNo;
};

// One connection, in the order the connections opened.
struct FakeSpeechConnection {
  std::string resource;  // path and query of the request, as "/ws?region=in"
  std::vector<FakeSpeechFrame> frames;
  bool closed = false;
  bool closedByService = false;  // the fake sent the first close frame
  // The close code the client sent (its own close, or its answer to the
  // fake's); 1005/1006 when it sent none; 0 while open.
  int clientCloseCode = 0;
};

// One step of the reply script, played on every connection.
struct FakeSpeechStep {
  enum class Trigger { kAfterFrame, kOnEndFrame };
  enum class Action { kReply, kRawText, kClose };

  // When: after the connection's frame number n (counted from 1), or on its
  // first frame with "end" true.
  static FakeSpeechStep AfterFrame(int n);
  static FakeSpeechStep OnEndFrame();
  // What: a reply {"status", "data": {"type", "text", "clientId"}}, a text
  // sent as it stands, or a close by the service (code 1000).
  FakeSpeechStep Reply(int replyStatus, std::string replyType, std::string replyText) const;
  FakeSpeechStep RawText(std::string message) const;
  FakeSpeechStep Close() const;

  Trigger trigger = Trigger::kAfterFrame;
  int frame = 1;
  Action action = Action::kReply;
  int status = 200;
  std::string type;
  std::string text;  // the reply's text; kRawText: the whole message
};

class FakeSpeechService {
 public:
  FakeSpeechService();
  ~FakeSpeechService();  // stops
  FakeSpeechService(const FakeSpeechService&) = delete;
  FakeSpeechService& operator=(const FakeSpeechService&) = delete;

  // The script and the modes apply to connections that open afterwards.
  void SetScript(std::vector<FakeSpeechStep> steps);
  // "Close first": the service closes every connection right after it opens.
  void SetCloseFirst(bool on);

  // Listens on 127.0.0.1 at a free port. Once per object; false when it
  // cannot listen.
  bool Start();
  // Closes the open connections (code 1001) and the listener and ends the
  // thread; the port stays known, so Host() then names a closed port.
  void Stop();
  // "Refuse": Start and Stop, so a client connecting to Host() is refused.
  bool Refuse();

  int port() const;
  // "127.0.0.1:<port>"
  std::string Host() const;

  // Plays one step on a connection now, whatever its trigger.
  void Play(std::size_t connection, const FakeSpeechStep& step);
  // Holds the service's thread until Thaw: nothing is read, answered or
  // accepted meanwhile (a client's close handshake stays open). Returns
  // once the thread is held.
  void Freeze();
  void Thaw();

  // Copies of the log.
  std::vector<FakeSpeechConnection> Connections() const;
  std::size_t ConnectionCount() const;
  // The connection's log; an empty one when there is no such connection.
  FakeSpeechConnection Connection(std::size_t connection) const;

  // Each waits until the condition holds; false on time-out.
  bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForFrames(std::size_t connection, std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForEndFrame(std::size_t connection, std::chrono::milliseconds timeout) const;
  bool WaitForClosed(std::size_t connection, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
