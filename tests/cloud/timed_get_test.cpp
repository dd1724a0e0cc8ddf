#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cloud/timed_get.h"
#include "os/network_state.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/os_doubles.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using Clock = std::chrono::steady_clock;

using testsupport::ForcedNetworkState;

bool WaitForNoWorkers(std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  while (RunningTimedGetWorkers() != 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TimedGetTest : public ::testing::Test {
 protected:
  TimedGetTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
  }
  ~TimedGetTest() override { EXPECT_TRUE(WaitForNoWorkers(5s)); }

  ForcedNetworkState connected_{true};
  testsupport::Installed<os::INetworkState> network_{os::InstallNetworkState, &connected_};
  FakeMakerApi api_;
};

TEST_F(TimedGetTest, AWholeReplyIsAppendedAfterWhatTheOutputHeld) {
  std::string body;
  for (int i = 0; i < 10000; ++i) body += static_cast<char>('a' + i % 26);
  api_.Script("/firmware", MakerApiReply::Json(body));
  std::string output = "before:";
  EXPECT_EQ(HttpGetWithTimeout(api_.Url("/firmware").c_str(), output, 3), 1);
  EXPECT_EQ(output, "before:" + body);
  EXPECT_EQ(api_.Requests("/firmware").at(0).Header("User-Agent"), "UrlTest");
}

TEST_F(TimedGetTest, EachPieceEndsAtItsFirstZeroByte) {
  // Three pieces of 4,095 bytes: a zero in the first and in the third.
  std::string body(10000, 'x');
  body[100] = '\0';
  body[4095] = 'y';
  body[8190 + 5] = '\0';
  api_.Script("/text", MakerApiReply::Json(body));
  std::string output;
  EXPECT_EQ(HttpGetWithTimeout(api_.Url("/text").c_str(), output, 3), 1);
  EXPECT_EQ(output, std::string(100, 'x') + "y" + std::string(4094, 'x') + std::string(5, 'x'));
}

TEST_F(TimedGetTest, AnErrorStatusIsAReply) {
  api_.Script("/missing", MakerApiReply::Json("not here", 404));
  std::string output;
  EXPECT_EQ(HttpGetWithTimeout(api_.Url("/missing").c_str(), output, 3), 1);
  EXPECT_EQ(output, "not here");
}

TEST_F(TimedGetTest, AReplyAfterTheTimeOutLeavesTheOutputUnchanged) {
  for (bool stall : {false, true}) {
    SCOPED_TRACE(stall ? "stalled body" : "late reply");
    MakerApiReply late = MakerApiReply::Json(std::string(5000, 'z'));
    (stall ? late.stall : late.delay) = 2500ms;
    api_.Script("/late", late);
    std::string output = "kept";
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HttpGetWithTimeout(api_.Url("/late").c_str(), output, 1), 0);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 950ms);
    EXPECT_LE(elapsed, 1800ms);
    EXPECT_EQ(output, "kept");
    // The cancelled worker ends on its own, long before the reply would come.
    EXPECT_TRUE(WaitForNoWorkers(1000ms));
  }
}

TEST_F(TimedGetTest, AnAddressThatCannotBeOpenedGivesZero) {
  std::string output = "kept";
  testsupport::LocalHttpServer closed(200);
  const std::string refused = "http://127.0.0.1:1/";
  EXPECT_EQ(HttpGetWithTimeout(refused.c_str(), output, 3), 0);
  EXPECT_EQ(HttpGetWithTimeout("file:///etc/hostname", output, 3), 0);
  EXPECT_EQ(HttpGetWithTimeout("", output, 3), 0);
  EXPECT_EQ(output, "kept");
}

TEST_F(TimedGetTest, WithoutANetworkItReturnsAtOnceWithoutAWorker) {
  ForcedNetworkState offline(false);
  testsupport::Installed<os::INetworkState> guard(os::InstallNetworkState, &offline);
  std::string output = "kept";
  EXPECT_EQ(HttpGetWithTimeout(api_.Url("/firmware").c_str(), output, 3), 0);
  EXPECT_EQ(RunningTimedGetWorkers(), 0);
  EXPECT_EQ(output, "kept");
  EXPECT_TRUE(api_.Requests().empty());
}

}  // namespace
