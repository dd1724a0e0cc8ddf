// The audio capture layer's contract, run against the in-process backend
// and, when one can be started, against a private PulseAudio server with a
// null source: buffers come back full or, on reset, partly filled; an
// unprepared buffer is refused; notifications arrive in order on the
// capture thread or on the thread they were posted to.
#include "os/audio_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "os/audio_capture_pulse.h"
#include "os/window_system.h"
#include "support/installed.h"
#include "support/private_pulse_server.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 5s;

// ---- what a device told ------------------------------------------------------

struct Notice {
  os::CaptureNotice kind;
  os::CaptureBuffer* buffer;
  std::uint32_t bytes;  // bytesRecorded when it came
  std::uint32_t flags;
  std::thread::id thread;
};

class NoticeLog {
 public:
  os::CaptureNotify Notify(std::thread::id target = {}) {
    return os::CaptureNotify{[this](os::CaptureNotice kind, os::CaptureBuffer* buffer) {
                               std::lock_guard<std::mutex> lock(mutex_);
                               notices_.push_back({kind, buffer, buffer != nullptr ? buffer->bytesRecorded : 0,
                                                   buffer != nullptr ? buffer->flags : 0,
                                                   std::this_thread::get_id()});
                               changed_.notify_all();
                             },
                             target};
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return notices_.size() >= count; });
  }
  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }

 private:
  std::mutex mutex_;  // guards notices_
  std::condition_variable changed_;
  std::vector<Notice> notices_;
};

struct Buffer {
  explicit Buffer(std::uint32_t size) : storage(size) {
    header.data = storage.data();
    header.bufferLength = size;
  }
  std::vector<char> storage;
  os::CaptureBuffer header;
};

// A recording of a ramp: each 16-bit sample its own index, so every
// position in the stream is recognisable.
std::vector<char> Ramp(int samples) {
  std::vector<char> pcm;
  for (int i = 0; i < samples; ++i) {
    pcm.push_back(static_cast<char>(i & 0xFF));
    pcm.push_back(static_cast<char>((i >> 8) & 0xFF));
  }
  return pcm;
}

// ---- the contract, on both backends ----------------------------------------

struct Backend {
  const char* name;
  bool pulse;
};

void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class AudioCaptureContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam().pulse) {
      pulse_ = std::make_unique<testsupport::PrivatePulseServer>();
      if (pulse_->capture() == nullptr) GTEST_SKIP() << "no private PulseAudio server: " << pulse_->why();
      capture_ = pulse_->capture();
      microphone_ = L"test_mic";
      return;
    }
    inProcess_.AddMicrophone({L"mic", L"Microphone", Ramp(16000 * 4), true, false, false});
    inProcess_.AddMicrophone({L"out.monitor", L"Monitor of Speakers", {}, false, false, true});
    capture_ = &inProcess_;
    microphone_ = L"mic";
  }

  std::unique_ptr<os::ICaptureDevice> OpenDevice(NoticeLog& log, std::thread::id target = {}) {
    std::unique_ptr<os::ICaptureDevice> device;
    EXPECT_EQ(capture_->Open(microphone_, os::CaptureFormat{}, log.Notify(target), &device), os::kCaptureOk);
    return device;
  }

  os::InProcessAudioCapture inProcess_;
  std::unique_ptr<testsupport::PrivatePulseServer> pulse_;
  os::IAudioCapture* capture_ = nullptr;
  std::wstring microphone_;
};

TEST_P(AudioCaptureContractTest, ListsMicrophonesButNoMonitorsAndSetsTheDefault) {
  const std::vector<os::CaptureEndpoint> endpoints = capture_->ActiveEndpoints();
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(endpoints[0].id, microphone_);
  EXPECT_FALSE(endpoints[0].friendlyName.empty());
  EXPECT_EQ(capture_->DeviceCount(), 1);
  EXPECT_EQ(capture_->SetDefaultEndpoint(microphone_), os::kCaptureOk);
  EXPECT_EQ(capture_->DefaultEndpoint(), microphone_);
  EXPECT_NE(capture_->SetDefaultEndpoint(L"no-such-source"), os::kCaptureOk);
  std::unique_ptr<os::ICaptureDevice> device;
  NoticeLog log;
  EXPECT_EQ(capture_->Open(L"no-such-source", os::CaptureFormat{}, log.Notify(), &device), os::kCaptureBadDevice);
  EXPECT_EQ(device, nullptr);
}

TEST_P(AudioCaptureContractTest, BuffersMustBePreparedAndComeBackFullInOrder) {
  NoticeLog log;
  std::unique_ptr<os::ICaptureDevice> device = OpenDevice(log);
  ASSERT_NE(device, nullptr);
  Buffer unprepared(1280);
  EXPECT_EQ(device->AddBuffer(&unprepared.header), os::kCaptureUnprepared);

  Buffer a(1280), b(1280);
  ASSERT_EQ(device->PrepareBuffer(&a.header), os::kCaptureOk);
  ASSERT_EQ(device->PrepareBuffer(&b.header), os::kCaptureOk);
  ASSERT_EQ(device->AddBuffer(&a.header), os::kCaptureOk);
  EXPECT_EQ(device->AddBuffer(&a.header), os::kCaptureStillQueued);
  EXPECT_EQ(device->UnprepareBuffer(&a.header), os::kCaptureStillQueued);
  ASSERT_EQ(device->AddBuffer(&b.header), os::kCaptureOk);
  ASSERT_EQ(device->Start(), os::kCaptureOk);
  ASSERT_TRUE(log.WaitFor(3));  // opened, a, b
  device->Close();

  const std::vector<Notice> notices = log.Notices();
  ASSERT_GE(notices.size(), 4u);
  EXPECT_EQ(notices.front().kind, os::CaptureNotice::kOpened);
  EXPECT_EQ(notices.back().kind, os::CaptureNotice::kClosed);
  EXPECT_EQ(notices[1].buffer, &a.header);
  EXPECT_EQ(notices[2].buffer, &b.header);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(notices[i].bytes, 1280u);
    EXPECT_EQ(notices[i].flags & (os::kCaptureBufferDone | os::kCaptureBufferQueued), os::kCaptureBufferDone);
  }
  EXPECT_EQ(device->UnprepareBuffer(&a.header), os::kCaptureOk);
  if (!GetParam().pulse) {
    // The ramp goes on from one buffer into the next.
    const std::vector<char> ramp = Ramp(1280);
    EXPECT_TRUE(std::equal(a.storage.begin(), a.storage.end(), ramp.begin()));
    EXPECT_TRUE(std::equal(b.storage.begin(), b.storage.end(), ramp.begin() + 1280));
  }
}

TEST_P(AudioCaptureContractTest, ResetHandsBackEveryQueuedBufferPartlyFilledOnesIncluded) {
  NoticeLog log;
  std::unique_ptr<os::ICaptureDevice> device = OpenDevice(log);
  ASSERT_NE(device, nullptr);
  Buffer big(32000 * 10), idle(1280);  // ten seconds: never full during the test
  ASSERT_EQ(device->PrepareBuffer(&big.header), os::kCaptureOk);
  ASSERT_EQ(device->PrepareBuffer(&idle.header), os::kCaptureOk);
  ASSERT_EQ(device->AddBuffer(&big.header), os::kCaptureOk);
  ASSERT_EQ(device->AddBuffer(&idle.header), os::kCaptureOk);
  ASSERT_EQ(device->Start(), os::kCaptureOk);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(device->Reset(), os::kCaptureOk);

  // By the time Reset returns, the callbacks have run.
  const std::vector<Notice> notices = log.Notices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[1].buffer, &big.header);
  EXPECT_GT(notices[1].bytes, 0u);
  EXPECT_LT(notices[1].bytes, big.header.bufferLength);
  EXPECT_EQ(notices[2].buffer, &idle.header);
  EXPECT_EQ(notices[2].bytes, 0u);
  for (const Notice& n : {notices[1], notices[2]}) {
    EXPECT_EQ(n.flags & (os::kCaptureBufferDone | os::kCaptureBufferQueued), os::kCaptureBufferDone);
  }
  // A device that was reset records again.
  ASSERT_EQ(device->AddBuffer(&idle.header), os::kCaptureOk);
  ASSERT_EQ(device->Start(), os::kCaptureOk);
  EXPECT_TRUE(log.WaitFor(4));
}

TEST_P(AudioCaptureContractTest, CallbacksRunOnOneCaptureThreadAndPostsOnTheTargetThread) {
  {
    NoticeLog log;
    std::unique_ptr<os::ICaptureDevice> device = OpenDevice(log);
    ASSERT_NE(device, nullptr);
    device->Close();
    const std::vector<Notice> notices = log.Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].thread, std::this_thread::get_id());
    EXPECT_EQ(notices[0].thread, notices[1].thread);
  }
  // A thread with a message queue gets every notification posted to it.
  std::promise<std::thread::id> started;
  std::thread queue([&] {
    os::EnsureThreadQueue();
    started.set_value(std::this_thread::get_id());
    os::RunMessageLoop();
  });
  const std::thread::id target = started.get_future().get();
  {
    NoticeLog log;
    std::unique_ptr<os::ICaptureDevice> device = OpenDevice(log, target);
    ASSERT_NE(device, nullptr);
    Buffer a(640);
    ASSERT_EQ(device->PrepareBuffer(&a.header), os::kCaptureOk);
    ASSERT_EQ(device->AddBuffer(&a.header), os::kCaptureOk);
    ASSERT_EQ(device->Start(), os::kCaptureOk);
    ASSERT_TRUE(log.WaitFor(2));
    device->Close();
    ASSERT_TRUE(log.WaitFor(3));
    const std::vector<Notice> notices = log.Notices();
    EXPECT_EQ(notices[0].kind, os::CaptureNotice::kOpened);
    EXPECT_EQ(notices[1].kind, os::CaptureNotice::kData);
    EXPECT_EQ(notices[2].kind, os::CaptureNotice::kClosed);
    for (const Notice& n : notices) EXPECT_EQ(n.thread, target);
  }
  os::PostThreadTask(target, [] { os::PostQuitMessage(0); });
  queue.join();
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioCaptureContractTest,
                         ::testing::Values(Backend{"InProcess", false}, Backend{"PulseAudio", true}),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

// ---- the in-process backend's scripting ---------------------------------------

TEST(InProcessAudioCaptureTest, AnUnpluggedOrFailingMicrophoneDoesNotOpenAndComesBack) {
  os::InProcessAudioCapture capture;
  capture.AddMicrophone({L"a", L"First", {}, false, false, false});
  capture.AddMicrophone({L"b", L"Second", {}, false, false, false});
  EXPECT_EQ(capture.DefaultEndpoint(), L"a");
  capture.Unplug(L"a");
  EXPECT_EQ(capture.ActiveEndpoints().size(), 1u);
  EXPECT_EQ(capture.DefaultEndpoint(), L"b");
  NoticeLog log;
  std::unique_ptr<os::ICaptureDevice> device;
  EXPECT_EQ(capture.Open(L"a", os::CaptureFormat{}, log.Notify(), &device), os::kCaptureBadDevice);
  capture.SetFailsToOpen(L"b", true);
  EXPECT_EQ(capture.Open({}, os::CaptureFormat{}, log.Notify(), &device), os::kCaptureBadDevice);
  capture.PlugBack(L"a");
  EXPECT_EQ(capture.ActiveEndpoints().front().id, L"a") << "back in its old place";
  ASSERT_EQ(capture.Open({}, os::CaptureFormat{}, log.Notify(), &device), os::kCaptureOk);
  EXPECT_EQ(capture.OpenDevices(), 1);
  device.reset();  // destroying a device closes it
  EXPECT_EQ(capture.OpenDevices(), 0);
  EXPECT_EQ(log.Notices().back().kind, os::CaptureNotice::kClosed);
}

TEST(AudioCaptureSeamTest, AnInstalledBackendIsInForceUntilRemoved) {
  os::InProcessAudioCapture capture;
  capture.AddMicrophone({L"a", L"First", {}, false, false, false});
  {
    testsupport::Installed<os::IAudioCapture> guard(os::InstallAudioCapture, &capture);
    EXPECT_EQ(&os::GetAudioCapture(), &capture);
  }
  EXPECT_NE(&os::GetAudioCapture(), &capture);
}

}  // namespace
