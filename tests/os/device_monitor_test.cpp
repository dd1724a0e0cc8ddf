#include "os/device_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Events handed in by the test, waited for as the udev source waits.
class ScriptedEvents final : public os::DeviceEventSource {
 public:
  void Emit(int count = 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ += count;
    changed_.notify_all();
  }
  bool WaitForEvents(milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return pending_ > 0 || interrupted_; };
    if (timeout.count() < 0) {
      changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, timeout, ready)) {
      return false;
    }
    if (interrupted_) return false;
    pending_ = 0;
    return true;
  }
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;  // guards pending_, interrupted_
  std::condition_variable changed_;
  int pending_ = 0;
  bool interrupted_ = false;
};

class DeviceMonitorTest : public ::testing::Test {
 protected:
  void StartMonitor(milliseconds quiet) {
    auto source = std::make_unique<ScriptedEvents>();
    events_ = source.get();
    ASSERT_TRUE(monitor_.Start(std::move(source), [this] { ++notices_; }, quiet));
  }
  int NoticesAfter(milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return notices_;
  }

  os::DeviceMonitor monitor_;
  ScriptedEvents* events_ = nullptr;  // owned by the monitor
  std::atomic<int> notices_{0};
};

TEST_F(DeviceMonitorTest, ABurstOfEventsGivesOneNoticeAfterTheQuietTime) {
  StartMonitor(milliseconds(60));
  // One plug-in: the device, its interfaces and collections, close together.
  for (int i = 0; i < 5; ++i) {
    events_->Emit();
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(notices_, 0) << "still inside the burst";
  EXPECT_EQ(NoticesAfter(milliseconds(300)), 1);

  // A second plug-in later is a notice of its own.
  events_->Emit(3);
  EXPECT_EQ(NoticesAfter(milliseconds(300)), 2);
}

TEST_F(DeviceMonitorTest, StopEndsTheThreadAndDropsAnUnreportedBurst) {
  StartMonitor(milliseconds(500));
  events_->Emit();
  std::this_thread::sleep_for(milliseconds(20));
  const auto before = std::chrono::steady_clock::now();
  monitor_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(400));
  EXPECT_FALSE(monitor_.IsRunning());
  EXPECT_EQ(notices_, 0);
  monitor_.Stop();  // a second stop is harmless
}

TEST_F(DeviceMonitorTest, StartRefusesANullSourceAndASecondStart) {
  EXPECT_FALSE(monitor_.Start(nullptr, [] {}));
  StartMonitor(milliseconds(50));
  EXPECT_FALSE(monitor_.Start(std::make_unique<ScriptedEvents>(), [] {}));
}

TEST(UdevDeviceEvents, OpensOrReportsThatUdevIsAbsent) {
  // Either way nothing blocks: an open source can be interrupted at once.
  std::unique_ptr<os::DeviceEventSource> source = os::OpenUdevDeviceEvents();
  if (source == nullptr) GTEST_SKIP() << "no udev here";
  source->Interrupt();
  EXPECT_FALSE(source->WaitForEvents(milliseconds(-1)));
}

}  // namespace
