// A fake of the maker's HTTP API for tests and the demo tool: a server on
// 127.0.0.1 at a free port, plain HTTP or TLS with a leaf of the test CA. It
// serves the catalogue of the API's routes with default replies, files
// (pictures) and scripted replies per route, and logs every request.
//
// Paths are matched with runs of "/" taken as one, so "//api/commonCmd" and
// "/api/commonCmd" are the same route. Everything here is safe to call from
// any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/test_ca.h"

namespace testsupport {

// One request as the fake read it.
struct MakerApiRequest {
  std::string method;
  std::string path;   // normalised, without the query
  std::string query;  // as sent, without "?"
  // The query's pairs, then (for a form body) the body's pairs, decoded
  // ("+" as space, "%XX" as the byte), in the order sent.
  std::vector<std::pair<std::string, std::string>> fields;
  std::multimap<std::string, std::string> headers;
  std::string body;

  // The first field of the name; empty when there is none.
  std::string Field(const std::string& name) const;
  bool HasField(const std::string& name) const;
  std::string Header(const std::string& name) const;
};

// How the fake answers one request.
struct MakerApiReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};  // before anything is sent
  // After the status line, the headers and the first half of the body,
  // nothing more is sent for this long (then the rest follows).
  std::chrono::milliseconds stall{0};
  std::string redirect;  // a Location header (give a 3xx status)
  bool drop = false;     // headers sent, then the connection closes before the body

  static MakerApiReply Json(std::string body, int status = 200);
  static MakerApiReply Redirect(std::string location, int status = 302);
};

class FakeMakerApi {
 public:
  enum class Transport { kPlain, kTls };

  // A TLS fake serves the leaf given, or one issued by ca for 127.0.0.1 and
  // localhost.
  explicit FakeMakerApi(Transport transport = Transport::kPlain, const TestCa* ca = nullptr,
                        const TestCertificate* leaf = nullptr);
  ~FakeMakerApi();  // stops
  FakeMakerApi(const FakeMakerApi&) = delete;
  FakeMakerApi& operator=(const FakeMakerApi&) = delete;

  // Listens on 127.0.0.1 at a free port; false when it cannot.
  bool Start();
  // Ends delays and stalls at once and stops the server.
  void Stop();

  int port() const;
  // The host setting to point the program at: "127.0.0.1:<port>" for plain
  // HTTP, "https://127.0.0.1:<port>" for TLS.
  std::string Host() const;
  // The address of a path on the fake.
  std::string Url(const std::string& path) const;

  // Replies for a route, played in order; the last one repeats. Replaces an
  // earlier script of the route and its default reply.
  void Script(const std::string& path, std::vector<MakerApiReply> replies);
  void Script(const std::string& path, MakerApiReply reply) { Script(path, std::vector{std::move(reply)}); }
  // The model-info document that "/api/getModelInfo.json" answers for the
  // product code (its "productCode" field), unless the route is scripted.
  void ServeModelInfo(const std::string& productCode, std::string document);
  // Makes the fake Baidu's translation endpoint "/api/trans/vip/translate"
  // (unless the route is scripted). It checks each request itself: "appid"
  // must be appId and "sign" the MD5 hex digest of appid, q, salt and secret
  // (the decoded fields); a request that fails gets Baidu's error object
  // (error_code "52003" for another app id, "54001" for a wrong signature), a
  // good one a "trans_result" element per translation, each with q as "src".
  void ServeBaidu(std::string appId, std::string secret, std::vector<std::string> translations);
  // A file (a picture) served by GET at the path.
  void ServeFile(const std::string& path, std::string bytes, std::string contentType = "image/jpeg");

  // Copies of the log, in arrival order.
  std::vector<MakerApiRequest> Requests() const;
  std::vector<MakerApiRequest> Requests(const std::string& path) const;
  // Waits until the route has had count requests; false on time-out.
  bool WaitForRequests(const std::string& path, std::size_t count, std::chrono::milliseconds timeout) const;

  // The default reply of each route of the catalogue.
  static const std::map<std::string, std::string>& Catalogue();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
