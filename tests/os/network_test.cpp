#include "os/network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/local_http_server.h"

namespace {

using namespace std::chrono_literals;

using testsupport::LocalHttpServer;

// A socket bound to a free port of 127.0.0.1; listening when asked. The
// kernel completes connections to a listening socket that never accepts, so
// a request to it is sent and never answered.
class LocalSocket {
 public:
  explicit LocalSocket(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (listening && listen(fd_, 4) != 0)) {
      ADD_FAILURE() << "local socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~LocalSocket() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

class OpenUrlTest : public ::testing::Test {
 protected:
  // The probes only ever reach 127.0.0.1 here: no proxy from the
  // environment may stand in between. Each test has its own process and no
  // threads yet.
  void SetUp() override { testsupport::ClearProxyEnvironment(); }

  const os::InternetSession session_{"SP_InetStatus/1.0", 1s, 2s};
};

TEST_F(OpenUrlTest, AnyHttpStatusCountsAsAnAnswer) {
  for (const int status : {200, 404, 500}) {
    LocalHttpServer server(status);
    EXPECT_TRUE(os::OpenUrl(session_, server.Url("/missing"))) << status;
  }
}

TEST_F(OpenUrlTest, ClosedPortIsUnreachable) {
  LocalSocket socket(false);
  const std::string url = socket.Url();
  socket.Close();
  EXPECT_FALSE(os::OpenUrl(session_, url));
}

TEST_F(OpenUrlTest, UnresolvableNameIsUnreachable) {
  EXPECT_FALSE(os::OpenUrl(session_, "http://no-such-host.invalid/"));
}

TEST_F(OpenUrlTest, ServerThatNeverAnswersTimesOut) {
  LocalSocket silent(true);
  const os::InternetSession quick("SP_InetStatus/1.0", 300ms, 300ms);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(os::OpenUrl(quick, silent.Url()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(OpenUrlTest, MalformedUrlsAreRefused) {
  LocalHttpServer server(200);
  const std::string withNul = server.Url() + std::string(1, '\0') + "ignored";
  for (const std::string& url : {withNul, std::string("not a url"), std::string()}) {
    EXPECT_FALSE(os::OpenUrl(session_, url)) << url;
  }
}

}  // namespace
