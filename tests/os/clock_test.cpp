#include "os/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>
#include "support/manual_clock.h"

namespace {

using os::Milliseconds;

TEST(ManualClock, MovesOnlyWhenToldAndSleepReturnsAtOnce) {
  testsupport::ManualClock clock(5'000, 1'700'000'000);
  EXPECT_EQ(clock.NowMs(), 5'000);
  EXPECT_EQ(clock.UnixSeconds(), 1'700'000'000);

  clock.Sleep(Milliseconds(999));
  EXPECT_EQ(clock.NowMs(), 5'999);
  EXPECT_EQ(clock.UnixSeconds(), 1'700'000'000);  // not yet a whole second

  clock.Advance(Milliseconds(1));
  EXPECT_EQ(clock.NowMs(), 6'000);
  EXPECT_EQ(clock.UnixSeconds(), 1'700'000'001);

  clock.Advance(Milliseconds(-500));  // time never runs backwards
  clock.Sleep(Milliseconds(0));
  EXPECT_EQ(clock.NowMs(), 6'000);

  clock.Sleep(Milliseconds(60'000));
  EXPECT_EQ(clock.UnixSeconds(), 1'700'000'061);
}

TEST(Clock, InstalledClockServesEveryCallerUntilRemoved) {
  testsupport::ManualClock manual(100);
  os::InstallClock(&manual);
  EXPECT_EQ(&os::GetClock(), &manual);
  os::Sleep(Milliseconds(250));  // the free function goes through the installed clock
  EXPECT_EQ(manual.NowMs(), 350);
  EXPECT_EQ(os::GetClock().NowMs(), 350);

  os::InstallClock(nullptr);
  EXPECT_NE(&os::GetClock(), &manual);
}

// Waits on the clock's time look again whenever it jumps; the listener sees
// the new time, and may read the clock (no clock lock is held).
TEST(Clock, ListenersHearEveryJumpUntilRemoved) {
  testsupport::ManualClock manual(0);
  std::vector<std::int64_t> seen;
  const int token = os::AddClockListener([&] { seen.push_back(manual.NowMs()); });
  os::InstallClock(&manual);
  manual.Advance(Milliseconds(100));
  os::Sleep(Milliseconds(50));
  manual.Advance(Milliseconds(0));  // no move, no notice
  os::RemoveClockListener(token);
  manual.Advance(Milliseconds(10));
  os::InstallClock(nullptr);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 100, 150}));
}

TEST(Clock, SystemClockFollowsRealTime) {
  os::InstallClock(nullptr);
  os::IClock& clock = os::GetClock();
  EXPECT_NEAR(static_cast<double>(clock.UnixSeconds()), static_cast<double>(std::time(nullptr)), 2.0);
  const std::int64_t before = clock.NowMs();
  clock.Sleep(Milliseconds(20));
  const std::int64_t slept = clock.NowMs() - before;
  EXPECT_GE(slept, 20);
  EXPECT_LT(slept, 2'000);
}

}  // namespace
