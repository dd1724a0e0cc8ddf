// Reachability probes over libcurl: the stand-in for the system's Internet
// session and URL opening. TLS peers are verified; the system's proxy
// settings (the *_proxy environment) apply.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace os {

// An Internet session: the agent name and the time-outs of its requests.
class InternetSession {
 public:
  explicit InternetSession(std::string agent,
                           std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
                           std::chrono::milliseconds totalTimeout = std::chrono::seconds(10));
  // False when the network library could not be set up.
  bool IsOpen() const { return open_; }
  const std::string& Agent() const { return agent_; }
  std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
  std::chrono::milliseconds TotalTimeout() const { return totalTimeout_; }

 private:
  std::string agent_;
  std::chrono::milliseconds connectTimeout_;
  std::chrono::milliseconds totalTimeout_;
  bool open_;
};

// True when the server answers the URL (UTF-8) with any HTTP status; false
// when the name does not resolve, the connection fails or times out, or the
// TLS peer does not verify. The body is not read.
bool OpenUrl(const InternetSession& session, std::string_view url);

// Global set-up and clean-up of the network library (once per process).
void InitNetworkLibrary();
void CleanupNetworkLibrary();

}  // namespace os
