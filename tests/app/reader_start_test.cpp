// How the start-up's presence scan and the main window meet at the one
// guarded start of the receiver reader: the scan may end before the window
// exists or after its reader has already looked for ids and found none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/main_wnd.h"
#include "app/program.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/supported_devices.h"
#include "os/device_tree.h"
#include "os/window_system.h"
#include "support/installed.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"

namespace {

using namespace std::chrono_literals;

char g_windowObject;
CMainWnd* const kWindow = reinterpret_cast<CMainWnd*>(&g_windowObject);

// A reader body that counts its runs; each run lasts until released.
class CountedReader final : public IReceiverReaderBody {
 public:
  CountedReader() : installed_(InstallReceiverReaderBody, this) {
    CAppConfig::Instance()->m_deviceConnected = true;  // what the scan found
  }
  ~CountedReader() override {
    ReleaseAll();
    testsupport::WaitUntil([] { return !IsReceiverReaderRunning(); }, 5s);
  }
  unsigned Run(void*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++runs_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ > 0; });
    --released_;
    return 0;
  }
  // Lets one run end (now or when it begins) and waits until the thread is done with it.
  void ReleaseOne() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++released_;
    }
    changed_.notify_all();
  }
  void ReleaseAll() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = 1000;
    }
    changed_.notify_all();
  }
  bool RunsReach(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return runs_ >= count; });
  }
  int Runs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;  // guards runs_ and released_
  std::condition_variable changed_;
  int runs_ = 0;
  int released_ = 0;
  // Last: it goes first, after the destructor has let the runs end.
  const testsupport::Installed<IReceiverReaderBody> installed_;
};

bool ReaderEnded() { return testsupport::WaitUntil([] { return !IsReceiverReaderRunning(); }, 5s); }

TEST(ReaderStart, AScanBeforeTheWindowStartsNothingAndTheWindowsStartFindsTheIds) {
  CountedReader reader;
  StartReceiverReaderAfterScan();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(reader.Runs(), 0);
  EXPECT_TRUE(StartReceiverReader(kWindow));
  EXPECT_TRUE(reader.RunsReach(1));
  reader.ReleaseAll();
  ASSERT_TRUE(ReaderEnded());
  EXPECT_EQ(reader.Runs(), 1);
}

TEST(ReaderStart, AScanAfterTheWindowsReaderEndedStartsItAgain) {
  CountedReader reader;
  reader.ReleaseOne();  // the window's reader found no ids and ended
  ASSERT_TRUE(StartReceiverReader(kWindow));
  ASSERT_TRUE(reader.RunsReach(1));
  ASSERT_TRUE(ReaderEnded());
  StartReceiverReaderAfterScan();
  EXPECT_TRUE(reader.RunsReach(2));
  reader.ReleaseAll();
  ASSERT_TRUE(ReaderEnded());
  EXPECT_EQ(reader.Runs(), 2);
}

TEST(ReaderStart, AScanWhileTheWindowsReaderRunsRunsItOnceMoreWhenItEnds) {
  CountedReader reader;
  ASSERT_TRUE(StartReceiverReader(kWindow));
  ASSERT_TRUE(reader.RunsReach(1));  // it has read the (empty) ids
  StartReceiverReaderAfterScan();
  StartReceiverReaderAfterScan();  // one result is one more run, however often it is told
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(reader.Runs(), 1);  // never two readers at once
  reader.ReleaseOne();
  EXPECT_TRUE(reader.RunsReach(2));
  reader.ReleaseAll();
  ASSERT_TRUE(ReaderEnded());
  EXPECT_EQ(reader.Runs(), 2);
}

TEST(ReaderStart, AScanAfterTheWindowHasBegunToGoStartsNothing) {
  CountedReader reader;
  reader.ReleaseOne();
  ASSERT_TRUE(StartReceiverReader(kWindow));
  ASSERT_TRUE(ReaderEnded());
  StopDeviceReaders(1s);
  StartReceiverReaderAfterScan();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(reader.Runs(), 1);
}

// ---- the whole program -------------------------------------------------------------------

struct ScanCase {
  const char* name;
  std::chrono::milliseconds delay;  // how long the start-up's scan takes
};

class FirstStartTest : public ::testing::TestWithParam<ScanCase> {};

// The bus's device list, given only after a delay.
class SlowDeviceList final : public os::IPresentDeviceSource {
 public:
  SlowDeviceList(os::IPresentDeviceSource& list, std::chrono::milliseconds delay) : list_(list), delay_(delay) {}
  std::optional<std::vector<os::PresentDevice>> ListPresentDevices() override {
    std::this_thread::sleep_for(delay_);
    return list_.ListPresentDevices();
  }

 private:
  os::IPresentDeviceSource& list_;
  std::chrono::milliseconds delay_;
};

// A first start (no custom.ini) with a family-2 receiver plugged in and no
// device-change notice: only the start-up's scan names the receiver.
TEST_P(FirstStartTest, TheReceiverTheScanFindsBecomesReady) {
  const testsupport::PrivateProgramFolders folders(TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR);
  testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  SlowDeviceList slowList(os::GetPresentDeviceSource(), GetParam().delay);
  const testsupport::Installed<os::IPresentDeviceSource> installed(os::InstallPresentDeviceSource, &slowList);
  CMainWnd::SetDeviceMonitorEnabled(false);

  std::atomic<bool> ready{false};
  int openWhenReady = 0;
  std::thread driver([&] {
    ready = testsupport::WaitUntil(
        [] {
          CModelConfig* model = CModelConfig::Instance();
          return CAppConfig::Instance()->m_deviceFamily.load() == FamilyReceiver && model->HasKeys() &&
                 !model->GetLanguages().empty();
        },
        30s);
    openWhenReady = receiver.OpenConnections();
    RequestShutdown();
  });
  char name[] = "talvex";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(wWinMain(1, argv), 0);
  driver.join();
  EXPECT_TRUE(ready) << "the receiver was not identified, or its keys did not load";
  EXPECT_EQ(openWhenReady, 1);  // one reader holds it
}

INSTANTIATE_TEST_SUITE_P(ScanDelays, FirstStartTest,
                         ::testing::Values(ScanCase{"ScanBeforeTheWindow", 0ms},
                                           ScanCase{"ScanAfterTheWindow", 300ms}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
