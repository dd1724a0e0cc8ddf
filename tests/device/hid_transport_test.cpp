// The HID transport over the simulated backend: collection choice, padding,
// output reports, reads of a vanished device and the shared ownership that
// keeps a dropped handle open until its last write.
#include "device/hid_transport.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "device/hid_backend.h"
#include "device/reader_wake.h"
#include "support/simulated_devices.h"

namespace {

using testsupport::DeviceWrite;
using testsupport::SimulatedCollection;
using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;
using testsupport::SimulatedKind;
using Bytes = std::vector<std::uint8_t>;

struct DeviceCloser {
  void operator()(hid_device* device) const { hid_close(device); }
};
using OpenDevice = std::unique_ptr<hid_device, DeviceCloser>;

// Writes one byte and tells which collection of the device received it.
std::string CollectionWrittenTo(hid_device* device, const SimulatedDevice& sim) {
  const unsigned char probe[] = {0x0D};
  if (hid_write(device, probe, sizeof probe) < 0) return "<write failed>";
  const std::vector<DeviceWrite> writes = sim.Writes();
  return writes.empty() ? "<nothing>" : writes.back().path;
}

TEST(HidPathNumbers, InterfaceAndCollectionComeFromThePath) {
  struct Case {
    const char* path;
    int interfaceNumber;
    int collection;
  } cases[] = {
      {R"(\\?\hid#vid_3151&pid_50ab&mi_04&col02#7&2a&0&0001#{4d1e55b2})", 4, 2},
      {R"(\\?\hid#vid_3151&pid_50ab&mi_02#7&1b&0&0000#{4d1e55b2})", 2, -1},
      {R"(\\?\hid#vid_3151&pid_50ab&mi_01&colzz#1)", 1, -1},  // no digit after "&col"
      {R"(\\?\hid#vid_3151&pid_50ab&col1a#1)", -1, 0x1A},
      {R"(\\?\hid#vid_3151&pid_50ab&MI_03&COL01#1)", -1, -1},  // the search is case-sensitive
      {"/dev/hidraw3", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParseHidPathNumber(c.path, "&mi_"), c.interfaceNumber);
    EXPECT_EQ(ParseHidPathNumber(c.path, "&col"), c.collection);
  }
}

TEST(HidEnumerate, RecordsCarryThePathNumbersAndFilterByIds) {
  SimulatedHidBus bus;
  bus.AddDevice(SimulatedKind::Family2Receiver, 0x3151, 0x50AB,
                {{0x0001, 0x0006, 1, 1, false}, {0xFF05, 0x0000, 1, 2, true}});
  bus.AddTeLinkReceiver();

  hid_device_info* all = hid_enumerate(0, 0);
  int count = 0;
  for (hid_device_info* info = all; info; info = info->next) ++count;
  EXPECT_EQ(count, 4);
  hid_free_enumeration(all);

  hid_device_info* list = hid_enumerate(0x3151, 0x50AB);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->interface_number, 1);
  EXPECT_EQ(list->collection_number, 1);
  EXPECT_EQ(list->usage_page, 0x0001);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->collection_number, 2);
  EXPECT_EQ(list->next->usage_page, 0xFF05);
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_EQ(list->serial_number, nullptr);
  hid_free_enumeration(list);
}

class HidOpenExtTest : public ::testing::Test {
 protected:
  SimulatedHidBus bus_;
};

TEST_F(HidOpenExtTest, CompositeReceiverOpensTheCollectionWhoseUsageMatches) {
  // Several top-level collections on one interface; the vendor collection
  // with usage 0 is listed last.
  SimulatedDevice& receiver = bus_.AddDevice(
      SimulatedKind::Family2Receiver, 0x3151, 0x50AB,
      {{0x0001, 0x0002, 2, 1, false}, {0xFF05, 0x0001, 2, 2, false}, {0xFF05, 0x0000, 2, 3, true}});
  OpenDevice device(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(CollectionWrittenTo(device.get(), receiver), receiver.ProtocolPath());
}

TEST_F(HidOpenExtTest, UsageZeroIsNotAWildcard) {
  bus_.AddDevice(SimulatedKind::Family2Receiver, 0x3151, 0x50AB, {{0xFF05, 0x0001, 2, -1, true}});
  EXPECT_EQ(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0), nullptr);
  OpenDevice anyUsage(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, -1));
  EXPECT_NE(anyUsage, nullptr);
}

TEST_F(HidOpenExtTest, EveryGivenFieldMustMatch) {
  bus_.AddDevice(SimulatedKind::Family2Receiver, 0x3151, 0x50AB, {{0xFF05, 0x0000, 2, 3, true}}, 0x0105);
  struct Case {
    unsigned short vendor, product;
    int release, interfaceNumber, collection, usagePage, usage;
    bool opens;
  } cases[] = {
      {0x3151, 0x50AB, -1, -1, -1, -1, -1, true},
      {0x3151, 0x50AB, 0x0105, 2, 3, 0xFF05, 0, true},
      {0x3151, 0x50AB, 0x0104, -1, -1, -1, -1, false},
      {0x3151, 0x50AB, -1, 1, -1, -1, -1, false},
      {0x3151, 0x50AB, -1, -1, 2, -1, -1, false},
      {0x3151, 0x50AB, -1, -1, -1, 0xFF91, -1, false},
      {0x3151, 0x20AB, -1, -1, -1, -1, -1, false},
      {0, 0, -1, -1, -1, -1, -1, false},  // ids 0 list everything but match nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.release << " " << c.interfaceNumber << " " << c.collection << " "
                                      << c.usagePage << " " << c.usage);
    OpenDevice device(
        hid_open_ext(c.vendor, c.product, c.release, c.interfaceNumber, c.collection, c.usagePage, c.usage));
    EXPECT_EQ(device != nullptr, c.opens);
  }
}

TEST_F(HidOpenExtTest, OfTwoMatchingRecordsTheFirstListedIsOpened) {
  SimulatedDevice& first =
      bus_.AddDevice(SimulatedKind::Family2Receiver, 0x3151, 0x50AB, {{0xFF05, 0x0000, 2, -1, true}});
  SimulatedDevice& second =
      bus_.AddDevice(SimulatedKind::Family2Receiver, 0x3151, 0x50AB, {{0xFF05, 0x0000, 2, -1, true}});
  OpenDevice device(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(CollectionWrittenTo(device.get(), first), first.ProtocolPath());
  EXPECT_TRUE(second.Writes().empty());
}

TEST_F(HidOpenExtTest, AbsentDeviceOpensNothing) {
  SimulatedDevice& receiver = bus_.AddTeLinkReceiver();
  receiver.Vanish();
  EXPECT_EQ(hid_open_ext(0x248A, 0x60AB, -1, -1, -1, 0xFF91, 0), nullptr);
  receiver.ComeBack();
  OpenDevice device(hid_open_ext(0x248A, 0x60AB, -1, -1, -1, 0xFF91, 0));
  EXPECT_NE(device, nullptr);
}

class HidIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.reset(hid_open_ext(0x248A, 0x60AB, -1, -1, -1, 0xFF91, 0));
    ASSERT_NE(device_, nullptr);
  }

  SimulatedHidBus bus_;
  SimulatedDevice& sim_ = bus_.AddTeLinkReceiver();
  OpenDevice device_;
};

TEST_F(HidIoTest, ShortWriteIsPaddedWithZerosToTheReportLength) {
  Bytes frame(21, 0);
  frame[0] = 0x0C, frame[1] = 0x4D, frame[2] = 0x04, frame[3] = 0x10, frame[4] = 0x4C;
  EXPECT_EQ(hid_write(device_.get(), frame.data(), frame.size()), 64);
  Bytes expected = frame;
  expected.resize(64, 0);
  ASSERT_EQ(sim_.Frames().size(), 1u);
  EXPECT_EQ(sim_.Frames()[0], expected);
}

TEST_F(HidIoTest, WritesAtOrAboveTheReportLengthOrOfUnknownLengthGoAsTheyAre) {
  Bytes full(64, 0x11);
  EXPECT_EQ(hid_write(device_.get(), full.data(), full.size()), 64);
  sim_.SetOutputReportLength(0);
  const unsigned char shortFrame[] = {0x0C, 0x4D};
  EXPECT_EQ(hid_write(device_.get(), shortFrame, sizeof shortFrame), 2);
  ASSERT_EQ(sim_.Frames().size(), 2u);
  EXPECT_EQ(sim_.Frames()[0], full);
  EXPECT_EQ(sim_.Frames()[1], (Bytes{0x0C, 0x4D}));
}

TEST_F(HidIoTest, OutputReportGoesThroughTheSetReportRequest) {
  Bytes light(16, 0);
  light[0] = 0x0D, light[1] = 0x11, light[2] = 0x01;
  EXPECT_EQ(hid_send_output_report(device_.get(), light.data(), light.size()), 16);
  const std::vector<DeviceWrite> writes = sim_.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].via, DeviceWrite::Via::OutputReport);
  EXPECT_EQ(writes[0].bytes, light);
  EXPECT_EQ(hid_error(device_.get()), L"");
}

TEST_F(HidIoTest, RefusedOutputReportReturnsMinusOneAndRecordsTheError) {
  sim_.RefuseOutputReports(true);
  Bytes light(16, 0);
  light[0] = 0x0D;
  EXPECT_EQ(hid_send_output_report(device_.get(), light.data(), light.size()), -1);
  EXPECT_EQ(hid_error(device_.get()), L"HidD_SetOutputReport");
}

TEST_F(HidIoTest, NonBlockingReadsReturnZeroUntilAReportWaits) {
  ASSERT_EQ(hid_set_nonblocking(device_.get(), 1), 0);
  unsigned char buffer[256] = {};
  EXPECT_EQ(hid_read(device_.get(), buffer, 128), 0);
  sim_.PressKey(0x33);
  ASSERT_EQ(hid_read(device_.get(), buffer, 128), 128);
  EXPECT_EQ((Bytes(buffer, buffer + 5)), (Bytes{0x0C, 0x4D, 0x04, 0x33, 0x4C}));
  EXPECT_EQ(hid_read_timeout(device_.get(), buffer, 128, 10), 0);
}

TEST_F(HidIoTest, VanishedDeviceFailsReadsAndWritesAndStaysDeadAfterComingBack) {
  ASSERT_EQ(hid_set_nonblocking(device_.get(), 1), 0);
  sim_.PressKey(0x33);
  sim_.Vanish();
  unsigned char buffer[256] = {};
  EXPECT_EQ(hid_read(device_.get(), buffer, 128), -1);
  EXPECT_EQ(hid_write(device_.get(), buffer, 21), -1);
  sim_.ComeBack();
  EXPECT_EQ(hid_read(device_.get(), buffer, 128), -1);
  OpenDevice reopened(hid_open_ext(0x248A, 0x60AB, -1, -1, -1, 0xFF91, 0));
  ASSERT_NE(reopened, nullptr);
  hid_set_nonblocking(reopened.get(), 1);
  EXPECT_EQ(hid_read(reopened.get(), buffer, 128), 0);
}

TEST_F(HidIoTest, BlockingReadWakesWhenTheDeviceVanishes) {
  unsigned char buffer[256] = {};
  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim_.Vanish();
  });
  EXPECT_EQ(hid_read(device_.get(), buffer, 128), -1);
  unplug.join();
}

// A read that waits with a wake-up descriptor: a report, a wake-up and an
// unplug each end the wait at once (the unplug last: the device stays gone).
TEST_F(HidIoTest, AWakeableReadEndsOnAReportAnUnplugOrAWakeUp) {
  using Clock = std::chrono::steady_clock;
  const ReaderWake wake;
  unsigned char buffer[256] = {};
  constexpr int kBoundMs = 5000;
  constexpr auto kAtOnce = std::chrono::milliseconds(1000);
  struct Case {
    const char* name;
    std::function<void()> event;  // 20 ms into the wait
    int result;
  } cases[] = {
      {"report", [&] { sim_.PressKey(0x33); }, 128},
      {"wake-up", [&] { wake.Signal(); }, 0},
      {"unplug", [&] { sim_.Vanish(); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread event([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      c.event();
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(hid_read_wakeable(device_.get(), buffer, 128, kBoundMs, wake.fd()), c.result);
    EXPECT_LT(Clock::now() - start, kAtOnce);
    event.join();
    wake.Drain();
  }
}

TEST_F(HidIoTest, AWakeableReadWithNothingComingWaitsItsBound) {
  using Clock = std::chrono::steady_clock;
  const ReaderWake wake;
  unsigned char buffer[256] = {};
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(hid_read_wakeable(device_.get(), buffer, 128, 100, wake.fd()), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  // A wake-up already pending ends the next wait without waiting.
  wake.Signal();
  const Clock::time_point again = Clock::now();
  EXPECT_EQ(hid_read_wakeable(device_.get(), buffer, 128, 5000, wake.fd()), 0);
  EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(1000));
}

TEST(HidNullDevice, EveryCallRefusesANullDevice) {
  unsigned char buffer[8] = {};
  EXPECT_EQ(hid_read(nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(hid_write(nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(hid_send_output_report(nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(hid_set_nonblocking(nullptr, 1), -1);
  EXPECT_EQ(ShareHidDevice(nullptr), nullptr);
  hid_close(nullptr);
}

// ---- shared ownership ---------------------------------------------------------

TEST(HidHandleSlotTest, DroppedHandleStaysOpenForALateWriteAndClosesAfterIt) {
  SimulatedHidBus bus;
  SimulatedDevice& sim = bus.AddFamily2Receiver();
  HidHandleSlot slot;
  slot.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
  ASSERT_TRUE(slot.IsOpen());
  EXPECT_EQ(sim.OpenConnections(), 1);

  HidDevicePtr sender = slot.load();  // a sender read the handle ...
  slot.store(nullptr);                // ... just before the reader dropped it
  EXPECT_FALSE(slot.IsOpen());
  EXPECT_EQ(sim.OpenConnections(), 1);
  const unsigned char heartbeat[] = {0x0D, 0xA5, 0x4D, 0x04, 0x10, 0x4C};
  EXPECT_EQ(hid_write(sender.get(), heartbeat, sizeof heartbeat), 64);
  sender.reset();
  EXPECT_EQ(sim.OpenConnections(), 0);
}

TEST(HidHandleSlotTest, WritesRacingDropsNeverTouchAClosedHandle) {
  // Under AddressSanitizer a write to a closed handle would be a
  // use-after-free; here every write either finds no handle or an open one.
  SimulatedHidBus bus;
  SimulatedDevice& sim = bus.AddFamily2Receiver();
  HidHandleSlot slot;
  std::atomic<bool> done{false};
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      const unsigned char heartbeat[] = {0x0D, 0xA5, 0x4D, 0x04, 0x10, 0x4C};
      while (!done.load()) {
        if (HidDevicePtr device = slot.load()) hid_write(device.get(), heartbeat, sizeof heartbeat);
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    slot.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
    std::this_thread::yield();
    slot.store(nullptr);
  }
  // On a loaded machine the senders may have missed every short window: keep
  // the device open until one write has gone through (bounded).
  slot.store(ShareHidDevice(hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0)));
  for (int wait = 0; wait < 5000 && sim.HeartbeatCount() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  slot.store(nullptr);
  done.store(true);
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(sim.OpenConnections(), 0);
  EXPECT_GT(sim.HeartbeatCount(), 0);
}

// ---- report descriptors ---------------------------------------------------------

TEST(OutputReportLength, LongestOutputReportPlusTheReportIdByte) {
  struct Case {
    const char* name;
    Bytes descriptor;
    std::size_t length;
  } cases[] = {
      {"vendor collection with report id 0x0D, 63 output bytes",
       {0x06, 0x05, 0xFF, 0x09, 0x00, 0xA1, 0x01, 0x85, 0x0D, 0x75,
        0x08, 0x95, 0x3F, 0x91, 0x02, 0x95, 0x3F, 0x81, 0x02, 0xC0},
       64},
      {"no report ids, 32 output bytes",
       {0x06, 0x91, 0xFF, 0x09, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x20, 0x91, 0x02, 0xC0},
       33},
      {"two reports: the longer counts",
       {0x85, 0x01, 0x75, 0x08, 0x95, 0x07, 0x91, 0x02, 0x85, 0x02, 0x95, 0x14, 0x91, 0x02},
       21},
      {"push and pop restore the size", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x01, 0xB4, 0x91, 0x02}, 5},
      {"input only", {0x75, 0x08, 0x95, 0x40, 0x81, 0x02}, 0},
      {"item cut short", {0x75, 0x08, 0x96, 0x40}, 0},
      {"pop without push", {0xB4, 0x91, 0x02}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputReportLengthFromDescriptor(c.descriptor), c.length);
  }
}

}  // namespace
