// A fake of the iFlytek streaming-dictation service for tests: a WebSocket
// server over TLS on 127.0.0.1 at a free port, with a leaf certificate of
// the shared test CA, serving on a thread of its own.
//
// At the handshake it checks the signed request (the path, the host, the
// date within a tolerance of its clock, the API key and the signature it
// recomputes with the secret it was given) and the "Origin" header, and
// refuses with 401 when any check fails. On each connection it parses and
// logs every frame, checks the frame sequence (one first frame with
// "common" and "business", middle frames, one last frame, nothing after)
// and plays a script of replies.
//
// Everything here is safe to call from any thread. (The WebSocket library
// builds only in an older language mode, so this header keeps to the
// standard library.)
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TestCa;

// One frame as the fake read it; members that are absent (or of another
// JSON type) stay empty.
struct FakeDictationFrame {
  std::string raw;
  bool parsed = false;
  std::optional<int> status;  // "data"."status"
  bool hasCommon = false;
  bool hasBusiness = false;
  std::string appId;
  std::optional<std::string> accent, domain, dwa, language;
  std::optional<int> ptt, vadEos;
  std::optional<std::string> audio;  // decoded bytes of "data"."audio"
  std::optional<std::string> encoding, format;
  std::chrono::steady_clock::time_point received;
};

struct FakeDictationConnection {
  std::string resource;
  std::string origin;
  std::vector<FakeDictationFrame> frames;
  // Frame-sequence faults, in order ("second first frame", "frame after the last", ...).
  std::vector<std::string> sequenceFaults;
  bool closed = false;
  bool closedByService = false;
  int clientCloseCode = 0;  // the client's close code; 1005/1006 when it sent none
};

// One step of the reply script, played on every accepted connection.
struct FakeDictationStep {
  enum class Trigger { kAfterFrame, kOnLastFrame };
  enum class Action { kReply, kRawText, kClose };

  static FakeDictationStep AfterFrame(int n);  // after the connection's frame n (from 1)
  static FakeDictationStep OnLastFrame();      // on its frame with status 2
  // A reply {"code", "message", "sid", "data": {"status", "result"}}; the
  // result is a JSON text put in as it stands.
  FakeDictationStep Reply(int code, int dataStatus, std::string resultJson) const;
  FakeDictationStep RawText(std::string message) const;
  FakeDictationStep Close() const;  // by the service, code 1000

  Trigger trigger = Trigger::kAfterFrame;
  int frame = 1;
  Action action = Action::kReply;
  int code = 0;
  int dataStatus = 0;
  std::string text;
};

// A wpgs result object: sn, "ls", "pgs" ("apd" or "rpl" with the range), the
// words (each word one candidate unless a vector of several is given).
std::string DictationResult(int sn, bool isLast, const std::string& text);
std::string DictationReplace(int sn, bool isLast, int first, int last, const std::string& text);

struct FakeDictationAccount {
  std::string appId;
  std::string apiKey;
  std::string apiSecret;
};

class FakeDictationService {
 public:
  // The account whose signatures it accepts; the date check compares with
  // the system clock.
  FakeDictationService(const TestCa& ca, FakeDictationAccount account);
  ~FakeDictationService();  // stops
  FakeDictationService(const FakeDictationService&) = delete;
  FakeDictationService& operator=(const FakeDictationService&) = delete;

  void SetScript(std::vector<FakeDictationStep> steps);
  // Refuses every handshake with 401, whatever it carries.
  void SetRefuseAll(bool on);
  // Serves a leaf of another CA instead (set before Start).
  void UseCertificate(std::string certificatePem, std::string keyPem);

  bool Start();
  void Stop();
  std::string Host() const;  // "127.0.0.1:<port>"

  // Plays one step on a connection now.
  void Play(std::size_t connection, const FakeDictationStep& step);

  std::vector<FakeDictationConnection> Connections() const;
  FakeDictationConnection Connection(std::size_t connection) const;
  // Handshakes refused, with the reason of each.
  std::vector<std::string> Refusals() const;

  bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForFrames(std::size_t connection, std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForLastFrame(std::size_t connection, std::chrono::milliseconds timeout) const;
  bool WaitForClosed(std::size_t connection, std::chrono::milliseconds timeout) const;
  bool WaitForRefusals(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
