// The firmware upgrade over HID: the image reader, the frames of mouse and
// receiver byte for byte with their progress, and whole upgrades through
// the real receiver reader against the simulated family-2 receiver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_fixture.h"
#include "app/main_wnd.h"
#include "app/ota_steps.h"
#include "app/program_seams.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/receiver_reader.h"
#include "device/bluetooth_reader.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/reader_body.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::SimulatedDevice;
using testsupport::SimulatedHidBus;

constexpr const char* kMouseImage = "Talvex_Mouse_FM.dat";
constexpr const char* kDongleImage = "Talvex_Dongle_FM.dat";

// An image file of the bytes: a 12-character header, one byte a line.
std::string ImageText(const Bytes& bytes, const std::string& lineBreak = "\r\n") {
  std::string text = "TVXFW1 V0001" + lineBreak;
  static const char* digits = "0123456789ABCDEF";
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
    text += lineBreak;
  }
  return text;
}

Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---- the image -----------------------------------------------------------------

TEST(OtaImageTest, OnlyAWellFormedImageLoads) {
  const struct Case {
    const char* name;
    std::string file;
    bool loads;
    Bytes bytes;
  } cases[] = {
      {"two lines", "TVXFW1123456\r\n0A\r\nFF\r\n", true, {0x0A, 0xFF}},
      {"spaces between the header parts", "TVXFW1 \t 123456\n0a\nF\n", true, {0x0A, 0x0F}},
      {"runs of line breaks", "TVXFW1123456\r\n\r\n\n01\r\r02", true, {0x01, 0x02}},
      {"ends at the first space", "TVXFW1123456\r\n01\r\n02 03\r\n", true, {0x01, 0x02}},
      {"ends at a form feed", "TVXFW1123456\r\n01\f02\r\n", true, {0x01}},
      {"fewer than 12 characters", "TVXFW112345", false, {}},
      {"empty", "", false, {}},
      {"header only", "TVXFW1123456\r\n", false, {}},
      {"a line G1", "TVXFW1123456\r\n01\r\nG1\r\n02\r\n", false, {}},
      {"three digits", "TVXFW1123456\r\n100\r\n", false, {}},
      {"a sign", "TVXFW1123456\r\n-1\r\n", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OtaImage image;
    image.bytes = {0x55};
    ASSERT_EQ(ParseOtaImage(c.file, image), c.loads);
    if (!c.loads) {
      EXPECT_EQ(image.bytes, Bytes{0x55});  // a failed load keeps what was there
      continue;
    }
    EXPECT_EQ(image.bytes, c.bytes);
  }
  OtaImage image;
  ASSERT_TRUE(ParseOtaImage("TVXFW1123456\r\n0A\r\nFF\r\n", image));
  EXPECT_EQ(image.byteCount, 2);
  EXPECT_EQ(image.byteSum, 265);
}

TEST(OtaImageTest, AnImageTheMouseCannotNumberIsRefused) {
  std::string file = "TVXFW1123456";
  file.reserve(file.size() + 3 * (kOtaMaxImageBytes + 1));
  for (std::size_t i = 0; i < kOtaMaxImageBytes; ++i) file += "\n7";
  OtaImage image;
  ASSERT_TRUE(ParseOtaImage(file, image));
  EXPECT_EQ(image.bytes.size(), kOtaMaxImageBytes);
  file += "\n7";
  EXPECT_FALSE(ParseOtaImage(file, image));
}

// ---- frames and progress on the hub --------------------------------------------

// The main window's hub without its window: the cases run as the hub runs
// them, on this thread.
class OtaHub : public CMainWnd {
 public:
  void Post(unsigned message) {
    bool handled = false;
    HandleCustomMessage(message, 0, 0, handled);
  }
};

// A window of the settings window's class that records what reaches it.
class ProgressRecorder {
 public:
  ProgressRecorder() {
    os::WindowCreateParams params;
    params.className = kSettingsWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_MOUSE_OTA_PROGRESS || message == UM_RECEIVER_OTA_PROGRESS ||
          message == UM_MOUSE_OTA_FINISHED || message == UM_RECEIVER_OTA_FINISHED) {
        seen.push_back({message, CAppConfig::Instance()->m_otaProgressText.Get()});
      }
      // The switch blocks the main window passes on are the settings window's to free.
      if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) TakeParamBlock(wParam);
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~ProgressRecorder() { os::DestroyWindow(window); }

  std::vector<std::string> Values(unsigned message) const {
    std::vector<std::string> values;
    for (const auto& [m, text] : seen)
      if (m == message) values.push_back(text);
    return values;
  }

  HWND window = nullptr;
  std::vector<std::pair<unsigned, std::string>> seen;
};

class OtaFramesTest : public ::testing::Test {
 protected:
  struct ProgramSeams {
    ProgramSeams() { InstallProgramSeams(); }
  } programSeams_;

  void SetUp() override {
    hid_device* handle = hid_open_ext(0x3151, 0x50AB, -1, -1, -1, 0xFF05, 0);
    ASSERT_NE(handle, nullptr);
    config_->m_hidReceiver.store(ShareHidDevice(handle));
    config_->m_otaProgressText.Set("");
    hub_ = std::make_unique<OtaHub>();
  }
  void TearDown() override {
    hub_.reset();
    config_->m_hidReceiver.store(nullptr);
    os::testing::ResetWindowSystem();
  }

  void WriteImage(const char* file, const std::string& text) {
    testsupport::WriteFileBytes(os::ProgramFileForWriting(file), text);
  }

  // Runs an upgrade to its end frame, acknowledging every block as the
  // device would; returns the frames written.
  std::vector<Bytes> RunUpgrade(unsigned startAck, unsigned dataAck, std::size_t acks) {
    receiver_.ClearWrites();
    hub_->Post(startAck);
    os::RunUntilIdle();  // the settings window reads each value as it comes
    for (std::size_t i = 0; i < acks; ++i) {
      hub_->Post(dataAck);
      os::RunUntilIdle();
    }
    return receiver_.Frames();
  }

  testsupport::ScopedProgramFolders folders_;
  SimulatedHidBus bus_;
  SimulatedDevice& receiver_ = bus_.AddFamily2Receiver();
  CAppConfig* config_ = CAppConfig::Instance();
  std::unique_ptr<OtaHub> hub_;
};

Bytes MouseBlock(int index, const Bytes& image, std::size_t first, std::size_t n) {
  Bytes frame(64, 0);
  const std::uint8_t head[] = {0x0D, 0xA6, 0x4D, static_cast<std::uint8_t>(n + 5), 0x71,
                               static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  std::copy(std::begin(head), std::end(head), frame.begin());
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(first), n, frame.begin() + 7);
  return frame;
}

Bytes ReceiverBlock(int index, const Bytes& image, std::size_t first, std::size_t n) {
  Bytes frame(64, 0);
  const std::uint8_t head[] = {0x0D, 0xBA, 0xC1, static_cast<std::uint8_t>(index),
                               static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(n), 0x00};
  std::copy(std::begin(head), std::end(head), frame.begin());
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(first), n, frame.begin() + 7);
  return frame;
}

Bytes MouseEnd(std::uint32_t count, std::uint32_t sum) {
  Bytes frame(64, 0);
  const std::uint8_t head[] = {0x0D, 0xA6, 0x4D, 0x0C, 0x72};
  std::copy(std::begin(head), std::end(head), frame.begin());
  for (int i = 0; i < 4; ++i) {
    frame[5 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    frame[9 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  }
  frame[13] = 0x4C;
  return frame;
}

Bytes ReceiverEnd(int index, std::uint32_t count, std::uint32_t sum) {
  Bytes frame(64, 0);
  frame[0] = 0x0D;
  frame[1] = 0xBA;
  frame[2] = 0xC2;
  frame[3] = static_cast<std::uint8_t>(index);
  frame[4] = static_cast<std::uint8_t>(index >> 8);
  for (int i = 0; i < 3; ++i) {
    frame[5 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    frame[8 + i] = static_cast<std::uint8_t>(count >> (8 * i));
  }
  return frame;
}

std::uint32_t Sum(const Bytes& bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return sum;
}

TEST_F(OtaFramesTest, BlocksAndEndFramesAreByteExactForEachImageSize) {
  for (std::size_t size : {std::size_t{57}, std::size_t{58}, std::size_t{120}}) {
    SCOPED_TRACE(size);
    const Bytes image = Counting(size);
    const std::size_t blocks = (size + 56) / 57;
    std::vector<Bytes> mouse, dongle;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t n = std::min<std::size_t>(57, size - b * 57);
      mouse.push_back(MouseBlock(static_cast<int>(b), image, b * 57, n));
      dongle.push_back(ReceiverBlock(static_cast<int>(b + 1), image, b * 57, n));
    }
    mouse.push_back(MouseEnd(static_cast<std::uint32_t>(size), Sum(image)));
    dongle.push_back(ReceiverEnd(static_cast<int>(blocks + 1), static_cast<std::uint32_t>(size), Sum(image)));

    WriteImage(kMouseImage, ImageText(image));
    EXPECT_EQ(RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, blocks), mouse);
    WriteImage(kDongleImage, ImageText(image, "\n"));
    EXPECT_EQ(RunUpgrade(UM_RECEIVER_OTA_START_ACK, UM_RECEIVER_OTA_DATA_ACK, blocks), dongle);
  }
  // The one-byte tail of 58 bytes: length byte 6.
  WriteImage(kMouseImage, ImageText(Counting(58)));
  const std::vector<Bytes> frames = RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, 1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1][3], 6);
}

TEST_F(OtaFramesTest, ABadOrMissingImageSendsNothingAfterTheStartAcknowledgement) {
  for (const char* text : {"TVXFW112345", "TVXFW1123456\r\n0A\r\nG1\r\n"}) {
    SCOPED_TRACE(text);
    WriteImage(kMouseImage, text);
    WriteImage(kDongleImage, text);
    EXPECT_TRUE(RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, 0).empty());
    EXPECT_TRUE(RunUpgrade(UM_RECEIVER_OTA_START_ACK, UM_RECEIVER_OTA_DATA_ACK, 0).empty());
  }
  std::filesystem::remove(os::ProgramFileForWriting(kMouseImage));
  EXPECT_TRUE(RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, 0).empty());
}

TEST_F(OtaFramesTest, ProgressIsPostedOnlyWhenItChangesAndOnlyToAnExistingSettingsWindow) {
  WriteImage(kMouseImage, ImageText(Counting(120)));
  WriteImage(kDongleImage, ImageText(Counting(120)));
  {
    ProgressRecorder settings;
    RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, 3);
    RunUpgrade(UM_RECEIVER_OTA_START_ACK, UM_RECEIVER_OTA_DATA_ACK, 3);
    EXPECT_EQ(settings.Values(UM_MOUSE_OTA_PROGRESS), (std::vector<std::string>{"0", "33", "66"}));
    EXPECT_EQ(settings.Values(UM_RECEIVER_OTA_PROGRESS), (std::vector<std::string>{"33", "66", "100"}));

    // Many blocks: a value repeats between blocks and is posted once.
    settings.seen.clear();
    config_->m_otaProgressText.Set("");
    WriteImage(kMouseImage, ImageText(Counting(57 * 150)));
    RunUpgrade(UM_MOUSE_OTA_START_ACK, UM_MOUSE_OTA_DATA_ACK, 150);
    const std::vector<std::string> values = settings.Values(UM_MOUSE_OTA_PROGRESS);
    EXPECT_EQ(values.size(), 100u);
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_NE(values[i], values[i - 1]);
  }
  // No settings window: blocks go out, the progress text keeps its value.
  config_->m_otaProgressText.Set("keep");
  const std::vector<Bytes> frames = RunUpgrade(UM_RECEIVER_OTA_START_ACK, UM_RECEIVER_OTA_DATA_ACK, 3);
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_EQ(config_->m_otaProgressText.Get(), "keep");
}

TEST_F(OtaFramesTest, ACutShortUpgradeEndsWithTheCountAndSumOfTheImageSent) {
  // An earlier receiver upgrade of another image ran to its end.
  WriteImage(kDongleImage, ImageText(Counting(10)));
  RunUpgrade(UM_RECEIVER_OTA_START_ACK, UM_RECEIVER_OTA_DATA_ACK, 1);
  const Bytes image = Counting(120);
  WriteImage(kMouseImage, ImageText(image));
  receiver_.ClearWrites();
  hub_->Post(UM_MOUSE_OTA_START_ACK);
  hub_->Post(UM_MOUSE_OTA_DATA_DONE);
  const std::vector<Bytes> frames = receiver_.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], MouseEnd(120, Sum(image)));

  receiver_.ClearWrites();
  hub_->Post(UM_MOUSE_OTA_CANCEL);
  Bytes cancel(64, 0);
  const std::uint8_t head[] = {0x0D, 0xA6, 0x4D, 0x04, 0x74, 0x4C};
  std::copy(std::begin(head), std::end(head), cancel.begin());
  EXPECT_EQ(receiver_.Frames(), std::vector<Bytes>{cancel});
}

// ---- whole upgrades through the receiver reader ---------------------------------

class OtaRoadTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    RequestBluetoothReaderStop();
    ClearReceiverReaderStop();
    config_.SetVid(L"3151");
    config_.SetPid(L"50AB");
    config_.m_otaProgressText.Set("");
    hwnd_ = CreateMainWindow();
    ASSERT_NE(hwnd_, nullptr);
    ASSERT_TRUE(Eventually([&] { return receiver_.OpenConnections() == 1 && config_.m_hidReceiver.IsOpen(); }));
  }
  void TearDown() override {
    RequestReceiverReaderStop();
    EXPECT_TRUE(Eventually([] { return !IsReceiverReaderRunning(); }));
    apptest::MainWindowTest::TearDown();
    config_.m_hidReceiver.store(nullptr);
    CMainWnd::SetDeviceMonitorEnabled(true);
  }

  bool PumpUntil(const std::function<bool()>& done) {
    return Eventually([&] {
      os::RunUntilIdle();
      return done();
    });
  }

  SimulatedHidBus bus_;  // outlives the reader
  SimulatedDevice& receiver_ = bus_.AddFamily2Receiver();
  CAppConfig& config_ = *CAppConfig::Instance();
  HWND hwnd_ = nullptr;
};

TEST_F(OtaRoadTest, TheMouseAndTheReceiverReceiveExactlyTheImageFileAndTheFileGoes) {
  ProgressRecorder settings;
  const Bytes image = Counting(300);
  const std::filesystem::path mouseFile = os::ProgramFileForWriting(kMouseImage);
  const std::filesystem::path dongleFile = os::ProgramFileForWriting(kDongleImage);
  testsupport::WriteFileBytes(mouseFile, ImageText(image));
  testsupport::WriteFileBytes(dongleFile, ImageText(image));

  ASSERT_GT(config_.StartMouseOta(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !settings.Values(UM_MOUSE_OTA_FINISHED).empty(); }));
  const testsupport::SimulatedOtaResult mouse = receiver_.MouseOta();
  EXPECT_EQ(mouse.image, image);
  EXPECT_TRUE(mouse.EndMatchesImage());
  EXPECT_EQ(mouse.blockIndices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(std::filesystem::exists(mouseFile));
  EXPECT_EQ(settings.Values(UM_MOUSE_OTA_PROGRESS), (std::vector<std::string>{"0", "16", "33", "50", "66", "83"}));

  ASSERT_GT(config_.StartReceiverOta(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !settings.Values(UM_RECEIVER_OTA_FINISHED).empty(); }));
  const testsupport::SimulatedOtaResult dongle = receiver_.ReceiverOta();
  EXPECT_EQ(dongle.image, image);
  EXPECT_TRUE(dongle.EndMatchesImage());
  EXPECT_EQ(dongle.endIndex, 7);
  EXPECT_FALSE(std::filesystem::exists(dongleFile));
}

TEST_F(OtaRoadTest, TheDeviceStopsOrShortensAnUpgradeAsItAnswers) {
  const Bytes image = Counting(300);
  const std::filesystem::path mouseFile = os::ProgramFileForWriting(kMouseImage);
  const struct Case {
    const char* name;
    testsupport::SimulatedOtaScript script;
    std::size_t blocks;  // blocks the device receives
    bool ended;
    int cancels;
  } cases[] = {
      {"refused start", {.startStatus = 3}, 0, false, 0},
      {"done after block 2", {.doneAtBlock = 2}, 3, true, 0},
      {"cancel at block 1", {.cancelAtBlock = 1}, 2, false, 1},
      {"silent from block 3", {.silentAtBlock = 3}, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(mouseFile, ImageText(image));
    receiver_.ScriptMouseOta(c.script);
    ASSERT_GT(config_.StartMouseOta(), 0);
    ASSERT_TRUE(PumpUntil([&] {
      const auto r = receiver_.MouseOta();
      return r.started && r.blockIndices.size() == c.blocks && r.ended == c.ended && r.cancels == c.cancels;
    }));
    // Nothing more follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    os::RunUntilIdle();
    const testsupport::SimulatedOtaResult r = receiver_.MouseOta();
    EXPECT_EQ(r.blockIndices.size(), c.blocks);
    if (c.ended) {
      // Cut short, the end frame still names the whole image.
      EXPECT_EQ(r.endCount, image.size());
      EXPECT_EQ(r.endSum, Sum(image));
    }
  }
}

}  // namespace
