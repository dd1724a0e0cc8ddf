// Device audio: the decoders against the test encoder and fixed vectors, the
// block layouts as the report path applies them, the hand-off thresholds to
// the speech-service client and to the main window's engine (both recording
// twins, reached through the program's device-audio sink), the end of a
// family-2 recording, the decoder state across recordings and the save copy.
// The main window itself is real but never shown.
#include "device/device_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_wnd.h"
#include "app/program_seams.h"
#include "config/app_config.h"
#include "device/audio_descramble_table.h"
#include "device/supported_devices.h"
#include "support/ima_adpcm_encoder.h"
#include "support/neighbour_doubles.h"
#include "support/temp_folder.h"
#include "voice/speech_engine.h"

// Allocations of the threads that count them: the audio path must not
// allocate per report.
namespace {
thread_local bool t_countAllocations = false;
thread_local long t_allocations = 0;
}  // namespace

// Out of line, so the compiler does not pair an inlined malloc with a delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (t_countAllocations) ++t_allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using testsupport::ImaEncoderState;
using testsupport::Neighbours;

// What the engine double was given.
struct EngineLog {
  std::mutex mutex;  // guards calls and pcm
  Strings calls;     // "write <bytes>[ last]", "stop"
  Samples pcm;       // every sample written, in order
};

EngineLog& Engine() {
  static EngineLog log;
  return log;
}

Strings EngineCalls() {
  std::lock_guard<std::mutex> lock(Engine().mutex);
  return Engine().calls;
}

Samples EnginePcm() {
  std::lock_guard<std::mutex> lock(Engine().mutex);
  return Engine().pcm;
}

}  // namespace

namespace {

// The main window's dictation engine, as a recording twin.
class RecordingDictationEngine final : public ISpeechRecognizerEngine {
 public:
  bool Init(ISpeechRecognizerEngineCallBack*, bool) override { return true; }
  bool UnInit() override { return true; }
  bool Reserved3() override { return true; }
  bool Start() override { return true; }
  bool WriteAudio(const std::uint8_t* data, int length, bool isLast) override {
    std::lock_guard<std::mutex> lock(Engine().mutex);
    Engine().calls.push_back("write " + std::to_string(length) + (isLast ? " last" : ""));
    const auto* samples = reinterpret_cast<const std::int16_t*>(data);
    Engine().pcm.insert(Engine().pcm.end(), samples, samples + length / 2);
    return true;
  }
  bool Stop() override {
    std::lock_guard<std::mutex> lock(Engine().mutex);
    Engine().calls.push_back("stop");
    return true;
  }
  bool Cancel() override { return true; }
  bool SwitchLanguage(bool) override { return true; }
  bool UpdateUserWords() override { return true; }
  bool Reserved10() override { return true; }
  int GetEngineKind() override { return 1; }
};

}  // namespace

namespace {

// A two-tone signal at 16 kHz, from sample start on, that IMA tracks well.
Samples Tone(std::size_t count, std::size_t start = 0) {
  constexpr double kPi = std::numbers::pi;
  Samples out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(start + i) / 16000.0;
    out[i] = static_cast<std::int16_t>(6000.0 * std::sin(2 * kPi * 440 * t) +
                                       1500.0 * std::sin(2 * kPi * 1250 * t));
  }
  return out;
}

// The largest difference between decoded audio and its source; sizes must match.
int MaxError(const Samples& decoded, const Samples& source) {
  EXPECT_EQ(decoded.size(), source.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(decoded.size(), source.size()); ++i) {
    worst = std::max(worst, std::abs(decoded[i] - source[i]));
  }
  return worst;
}

// Well within IMA's error for the tone once the step has adapted.
constexpr int kImaTolerance = 700;

// An encoder state that has already followed the tone up to sample start, so
// the blocks it starts carry a settled step index.
ImaEncoderState SettledEncoder(std::size_t start) {
  ImaEncoderState state;
  testsupport::EncodeImaCodes(state, Tone(start));
  return state;
}

ReportBuffer Family2AudioReport(const Bytes& codes) {
  ReportBuffer report{};
  report[0] = 0x0D;
  report[1] = 0x5A;
  report[2] = 0x3F;
  report[3] = 0x02;
  std::copy(codes.begin(), codes.end(), report.begin() + 6);
  return report;
}

// Report 0x1B with the block from byte 1 and a filler after it that no
// layout may read.
ReportBuffer TeLinkAudioReport(const Bytes& block) {
  ReportBuffer report;
  report.fill(0xA5);
  report[0] = 0x1B;
  std::copy(block.begin(), block.end(), report.begin() + 1);
  return report;
}

class DeviceAudioTest : public ::testing::Test {
 protected:
  // The program's slots first (its device-audio sink), then the twins over them.
  struct ProgramSeams {
    ProgramSeams() { InstallProgramSeams(); }
  } programSeams_;
  testsupport::RecordedNeighbours neighbours_;

  void SetUp() override {
    UseSpeechService();
    config_->m_audioRateMode = 1;
    window_ = std::make_unique<CMainWnd>();
    window_->SetRecognizerForTesting(std::make_shared<RecordingDictationEngine>());
    // Buffers and decoder state as a fresh process has them, even when the
    // cases share one process.
    OnReceiverAudioEnd(nullptr);
    TakeDevicePcmBuffer();
    TakeDeviceSaveBuffer();
    ReceiverAdpcmState = {};
    ClearLogs();
  }

  static void ClearLogs() {
    Neighbours().calls.clear();
    std::lock_guard<std::mutex> lock(Engine().mutex);
    Engine().calls.clear();
    Engine().pcm.clear();
  }

  // Back-end kind 1: the engine.
  void UseEngine() {
    config_->SetAsrLang("off");
    config_->SetLanguage("ZH_CN");
    ASSERT_EQ(config_->GetAsrBackendKind(), kAsrBackendXfEngine);
  }
  // Back-end kind 4: the speech-service sender.
  void UseSpeechService() {
    config_->SetAsrLang("EN_US");
    ASSERT_EQ(config_->GetAsrBackendKind(), kAsrBackendDeviceStream);
  }

  // The calls to the speech-service sender since the last clear.
  static Strings ServiceCalls() { return Neighbours().calls; }

  // One TeLink report of the layout's size holding the next piece of the
  // tone, scrambled when the layout says so; returns the source samples.
  Samples SendTeLinkReport(int family, const AudioBlockLayout& layout) {
    const Samples source = Tone(static_cast<std::size_t>(layout.samples), teLinkPosition_);
    ImaEncoderState state = SettledEncoder(teLinkPosition_);
    Bytes block = testsupport::EncodeImaBlock(state, source);
    if (layout.descrambled) testsupport::ScrambleImaBlock(block);
    OnTeLinkAudioReport(window_.get(), TeLinkAudioReport(block), family);
    teLinkPosition_ += source.size();
    return source;
  }

  // The next family-2 report of one continuous tone (100 samples each).
  void SendFamily2Report(CMainWnd* window) {
    const Bytes codes = testsupport::EncodeImaCodes(family2Encoder_, Tone(100, family2Position_));
    family2Position_ += 100;
    OnReceiverAudioReport(window, Family2AudioReport(codes));
  }
  void SendFamily2Report() { SendFamily2Report(window_.get()); }

  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  std::unique_ptr<CMainWnd> window_;
  std::size_t teLinkPosition_ = 256;
  ImaEncoderState family2Encoder_;
  std::size_t family2Position_ = 0;
};

// ---- the decoders -----------------------------------------------------------------

TEST(ImaAdpcmDecodeTest, FixedCodesFromTheZeroState) {
  // Codes 0, 7, 7, 15, 0, 8, low nibble first. By hand: code 0 at step 7 adds
  // 7 >> 3 = 0 and the index stays at 0; code 7 adds 0 + 7 + 3 + 1 = 11 (index
  // 8, step 16); code 7 adds 2 + 16 + 8 + 4 = 30 (index 16, step 34); code 15
  // subtracts 4 + 34 + 17 + 8 = 63 (index 24, step 73); code 0 adds 9 (index
  // 23, step 66); code 8 subtracts 8 (index 22).
  const Bytes codes = {0x70, 0xF7, 0x80};
  ImaAdpcmState state;
  Samples out(6);
  ImaAdpcmDecode(state, codes.data(), 6, out.data());
  EXPECT_EQ(out, (Samples{0, 11, 41, -22, -13, -21}));
  EXPECT_EQ(state.predictor, -21);
  EXPECT_EQ(state.index, 22);
}

TEST(ImaAdpcmDecodeTest, FollowsTheEncoderAndKeepsItsState) {
  const Samples source = Tone(4000);
  ImaEncoderState encoder;
  const Bytes codes = testsupport::EncodeImaCodes(encoder, source);

  // Decoded in pieces of 100 codes, as family-2 reports arrive.
  ImaAdpcmState state;
  Samples decoded(source.size());
  for (std::size_t at = 0; at < source.size(); at += 100) {
    ImaAdpcmDecode(state, codes.data() + at / 2, 100, decoded.data() + at);
  }
  EXPECT_EQ(state.predictor, encoder.predictor);
  EXPECT_EQ(state.index, encoder.index);
  // The step starts at 7 and needs a few codes to reach the tone.
  const Samples settled(decoded.begin() + 40, decoded.end());
  EXPECT_LE(MaxError(settled, Samples(source.begin() + 40, source.end())), kImaTolerance);
}

TEST(AdpcmDecodeBlockTest, FirstSampleFromTheHeader) {
  struct Case {
    const char* name;
    std::int16_t predictor;
    std::uint8_t index;
    std::uint8_t code;
    std::int16_t firstSample;
  };
  const Case cases[] = {
      {"the header predictor is not emitted", 1000, 0, 7, 1011},
      {"the predictor is signed little-endian", -2, 0, 0, -2},
      {"top step index", 0, 88, 1, 12286},  // 32767 >> 3 + 32767 >> 2
      {"index 89 is taken as 88", 0, 89, 1, 12286},
      {"index 200 is taken as 88", 0, 200, 1, 12286},
      {"index 255 is taken as 88", 0, 255, 1, 12286},
      {"clamped at the top", 32000, 88, 7, 32767},
      {"clamped at the bottom", -32768, 88, 15, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raw = static_cast<std::uint16_t>(c.predictor);
    const Bytes block = {static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>(raw >> 8), c.index,
                         0xEE, c.code};
    std::int16_t out[2] = {0, 0};
    AdpcmDecodeBlock(block.data(), out, 2);
    EXPECT_EQ(out[0], c.firstSample);
  }
}

TEST(AdpcmDecodeBlockTest, ConsecutiveBlocksFollowTheEncoder) {
  const Samples source = Tone(248 * 12);
  ImaEncoderState encoder = SettledEncoder(0);
  Samples decoded(source.size());
  for (std::size_t at = 0; at < source.size(); at += 248) {
    const Bytes block =
        testsupport::EncodeImaBlock(encoder, Samples(source.begin() + at, source.begin() + at + 248));
    ASSERT_EQ(block.size(), 128u);
    AdpcmDecodeBlock(block.data(), decoded.data() + at, 248);
  }
  EXPECT_LE(
      MaxError(Samples(decoded.begin() + 40, decoded.end()), Samples(source.begin() + 40, source.end())),
      kImaTolerance);
}

TEST(DescrambleAudioTest, XorsWithTheTableFromIndexZeroForAtMostHundredBytes) {
  Bytes source(120, 0x5A);
  Bytes destination(120, 0x00);
  DescrambleAudio(source.data(), destination.data(), 120);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(destination[i], 0x5A ^ kAudioDescrambleTable[i]) << i;
  for (std::size_t i = 100; i < 120; ++i) ASSERT_EQ(destination[i], 0x00) << i;

  Bytes again(32, 0x00);
  DescrambleAudio(destination.data(), again.data(), 32);
  EXPECT_EQ(again, Bytes(32, 0x5A));
}

// ---- the block layouts --------------------------------------------------------------

TEST(FirmwareNumberTest, LeadingDecimalDigits) {
  struct Case {
    const wchar_t* fv;
    int v;
  };
  // The fv text is the firmware byte in hexadecimal, read here as decimal:
  // byte 0x1F gives "1F" and so v = 1.
  const Case cases[] = {{L"22", 22},  {L"30", 30},  {L"1F", 1},
                        {L"", 0},     {L"abc", 0},  {L"0A", 0},
                        {L"12a", 12}, {L"023", 23}, {L"99999999999999", 1000000}};
  for (const Case& c : cases) EXPECT_EQ(FirmwareNumber(c.fv), c.v) << std::string(c.fv, c.fv + wcslen(c.fv));
}

struct LayoutCase {
  const wchar_t* fv;
  const char* mouseType;
  int family;
  int blockBytes;
  bool descrambled;
  int samples;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) {
  return out << "fv '" << std::string(c.fv, c.fv + wcslen(c.fv)) << "' type '" << c.mouseType << "' family "
             << c.family;
}

const LayoutCase kLayoutCases[] = {
    {L"22", "", FamilyTeLinkBluetooth, 100, false, 192},
    {L"23", "", FamilyTeLinkBluetooth, 100, true, 192},
    {L"30", "", FamilyTeLinkBluetooth, 100, true, 192},
    {L"12", "149", FamilyTeLinkBluetooth, 64, false, 120},
    {L"12", "50", FamilyTeLinkBluetooth, 128, false, 248},
    {L"21", "", FamilyTeLinkBluetooth, 128, false, 248},
    {L"13", "149", FamilyTeLinkBluetooth, 128, false, 248},
    {L"11", "149", FamilyTeLinkBluetooth, 64, false, 120},
    {L"", "", FamilyTeLinkBluetooth, 64, false, 120},
    {L"abc", "", FamilyTeLinkBluetooth, 64, false, 120},
    {L"1F", "", FamilyTeLinkBluetooth, 64, false, 120},
    {L"22", "", FamilyTeLinkReceiver, 32, false, 56},
    {L"23", "", FamilyTeLinkReceiver, 32, true, 56},
    {L"30", "", FamilyTeLinkReceiver, 32, true, 56},
    {L"", "", FamilyTeLinkReceiver, 32, false, 56},
    {L"1F", "", FamilyTeLinkReceiver, 32, false, 56},
};

// Each report is encoded (and scrambled) for the layout the table expects;
// the samples come out right only when the report path reads the same block
// size, descrambles exactly when it should and decodes the block.
TEST_F(DeviceAudioTest, TeLinkReportsFollowTheBlockLayout) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(testing::PrintToString(c));
    config_->SetFirmwareVersion(c.fv);
    config_->SetMouseType(c.mouseType);
    const AudioBlockLayout layout = TeLinkAudioLayout(c.family, FirmwareNumber(c.fv), c.mouseType);
    EXPECT_EQ(layout.blockBytes, c.blockBytes);
    EXPECT_EQ(layout.descrambled, c.descrambled);
    EXPECT_EQ(layout.samples, c.samples);

    const Samples source = SendTeLinkReport(c.family, {c.blockBytes, c.descrambled, c.samples});
    EXPECT_LE(MaxError(TakeDevicePcmBuffer(), source), kImaTolerance);
  }
  // Report 0x1B of no TeLink family carries no block.
  EXPECT_EQ(TeLinkAudioLayout(FamilyDisconnected, 22, "").blockBytes, 0);
  OnTeLinkAudioReport(window_.get(), TeLinkAudioReport(Bytes(100, 0x11)), FamilyDisconnected);
  EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  EXPECT_EQ(ServiceCalls(), Strings{});
}

// ---- hand-off thresholds ------------------------------------------------------------

TEST_F(DeviceAudioTest, HandOffFollowsTheReportThatReachesTheThreshold) {
  struct Case {
    const char* name;
    bool engine;
    std::function<void()> sendReport;
    int reports;
    Strings handOff;  // to the engine or the sender, after the last report
  };
  const AudioBlockLayout receiverBlock = TeLinkReceiverAudioLayout(22);
  const AudioBlockLayout bluetoothBlock = BluetoothAudioLayout(22, "");
  const Case cases[] = {
      {"TeLink receiver: 25 x 56",
       false,
       [&] { SendTeLinkReport(FamilyTeLinkReceiver, receiverBlock); },
       25,
       {"send_frame 2800"}},
      {"Bluetooth mouse: 8 x 192",
       false,
       [&] { SendTeLinkReport(FamilyTeLinkBluetooth, bluetoothBlock); },
       8,
       {"send_frame 3072"}},
      {"Bluetooth mouse to the engine",
       true,
       [&] { SendTeLinkReport(FamilyTeLinkBluetooth, bluetoothBlock); },
       8,
       {"write 3072"}},
      {"family 2 to the sender: 16 x 50 bytes", false, [&] { SendFamily2Report(); }, 16, {"send_frame 800"}},
      {"family 2 to the engine: 16 x 100", true, [&] { SendFamily2Report(); }, 16, {"write 3200"}},
  };
  config_->SetFirmwareVersion(L"22");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.engine) {
      UseEngine();
    } else {
      UseSpeechService();
    }
    ClearLogs();
    for (int i = 1; i < c.reports; ++i) c.sendReport();
    EXPECT_EQ(ServiceCalls(), Strings{});
    EXPECT_EQ(EngineCalls(), Strings{});
    c.sendReport();
    EXPECT_EQ(c.engine ? EngineCalls() : ServiceCalls(), c.handOff);
    EXPECT_EQ(c.engine ? ServiceCalls() : EngineCalls(), Strings{});
    EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  }
}

TEST_F(DeviceAudioTest, EngineGetsTheDecodedAudioInOrder) {
  UseEngine();
  config_->SetFirmwareVersion(L"23");  // scrambled 100-byte blocks
  const AudioBlockLayout layout = BluetoothAudioLayout(23, "");
  Samples sent;
  for (int i = 0; i < 16; ++i) {
    const Samples piece = SendTeLinkReport(FamilyTeLinkBluetooth, layout);
    sent.insert(sent.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(EngineCalls(), (Strings{"write 3072", "write 3072"}));
  EXPECT_LE(MaxError(EnginePcm(), sent), kImaTolerance);
}

TEST_F(DeviceAudioTest, EightKilohertzFlagOfTeLinkFrames) {
  struct Case {
    int rateMode;
    const wchar_t* fv;
    const char* frame;
  };
  const Case cases[] = {
      {1, L"10", "send_frame 2800"}, {0, L"10", "send_frame 2800 8k"}, {2, L"10", "send_frame 2800 8k"},
      {2, L"22", "send_frame 2800"}, {0, L"22", "send_frame 2800 8k"}, {2, L"010", "send_frame 2800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.rateMode << " fv "
                                    << std::string(c.fv, c.fv + wcslen(c.fv)));
    config_->m_audioRateMode = c.rateMode;
    config_->SetFirmwareVersion(c.fv);
    Neighbours().calls.clear();
    for (int i = 0; i < 25; ++i) SendTeLinkReport(FamilyTeLinkReceiver, TeLinkReceiverAudioLayout(10));
    EXPECT_EQ(ServiceCalls(), Strings{c.frame});
  }
}

// The back-end kind in force at each report decides where that report goes.
TEST_F(DeviceAudioTest, Family2AsksTheBackEndKindForEveryReport) {
  for (int i = 0; i < 15; ++i) SendFamily2Report();
  UseEngine();
  SendFamily2Report();
  UseSpeechService();
  EXPECT_EQ(ServiceCalls(), Strings{});
  SendFamily2Report();
  EXPECT_EQ(ServiceCalls(), Strings{"send_frame 800"});
  EXPECT_EQ(TakeDevicePcmBuffer().size(), 100u);
}

// ---- the end of a family-2 recording ------------------------------------------------

TEST_F(DeviceAudioTest, EndOfAudioHandsOnTheRestEvenWhenEmpty) {
  struct Case {
    const char* name;
    bool engine;
    int reports;
    Strings service;
    Strings engineCalls;
  };
  const Case cases[] = {
      {"sender, empty", false, 0, {"frame_status 2", "send_frame 0"}, {}},
      {"sender, three reports", false, 3, {"frame_status 2", "send_frame 150"}, {}},
      {"engine, empty", true, 0, {"frame_status 2"}, {"write 0", "stop"}},
      {"engine, three reports", true, 3, {"frame_status 2"}, {"write 600", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.engine) {
      UseEngine();
    } else {
      UseSpeechService();
    }
    ClearLogs();
    for (int i = 0; i < c.reports; ++i) SendFamily2Report();
    EXPECT_EQ(ReceiverAudioActive.load(), c.reports > 0 ? 100 : 0);
    OnReceiverAudioEnd(window_.get());
    EXPECT_EQ(ReceiverAudioActive.load(), 0);
    EXPECT_EQ(ServiceCalls(), c.service);
    EXPECT_EQ(EngineCalls(), c.engineCalls);
    EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  }
}

// The decoder state is never reset: the second recording's codes continue the
// first one's signal, and only a decoder that kept its state reproduces it.
TEST_F(DeviceAudioTest, SecondFamily2RecordingContinuesTheDecoderState) {
  UseEngine();
  for (int recording = 0; recording < 2; ++recording) {
    for (int i = 0; i < 20; ++i) SendFamily2Report();
    OnReceiverAudioEnd(window_.get());
  }
  EXPECT_EQ(EngineCalls(), (Strings{"write 3200", "write 800", "stop", "write 3200", "write 800", "stop"}));
  const Samples pcm = EnginePcm();
  ASSERT_EQ(pcm.size(), 4000u);
  const Samples source = Tone(4000);
  EXPECT_LE(MaxError(Samples(pcm.begin() + 40, pcm.end()), Samples(source.begin() + 40, source.end())),
            kImaTolerance);
  EXPECT_EQ(ReceiverAdpcmState.predictor, family2Encoder_.predictor);
  EXPECT_EQ(ReceiverAdpcmState.index, family2Encoder_.index);
}

// Without a main window there is no engine: the audio is dropped, the
// buffer emptied all the same.
TEST_F(DeviceAudioTest, NoMainWindowMeansNoEngine) {
  UseEngine();
  for (int i = 0; i < 16; ++i) SendFamily2Report(nullptr);
  EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  SendFamily2Report(nullptr);
  OnReceiverAudioEnd(nullptr);
  EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  const Bytes block = testsupport::EncodeImaBlock(family2Encoder_, Tone(56));
  for (int i = 0; i < 25; ++i) OnTeLinkAudioReport(nullptr, TeLinkAudioReport(block), FamilyTeLinkReceiver);
  EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  EXPECT_EQ(EngineCalls(), Strings{});
}

// ---- the save copy ------------------------------------------------------------------

TEST_F(DeviceAudioTest, SaveCopyOnlyWhenSaveDataIsExactlyOn) {
  struct Case {
    const char* saveData;
    bool saved;
  };
  const Case cases[] = {{"on", true},   {"On", false}, {"1", false},
                        {"off", false}, {"", false},   {"on ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("save_data '") + c.saveData + "'");
    config_->SetSaveData(c.saveData);
    const Samples source = SendTeLinkReport(FamilyTeLinkReceiver, TeLinkReceiverAudioLayout(0));
    const Samples saved = TakeDeviceSaveBuffer();
    const Samples pcm = TakeDevicePcmBuffer();
    EXPECT_LE(MaxError(pcm, source), kImaTolerance);
    EXPECT_EQ(saved, c.saved ? pcm : Samples{});
    EXPECT_EQ(TakeDeviceSaveBuffer(), Samples{});  // taking empties
    EXPECT_EQ(TakeDevicePcmBuffer(), Samples{});
  }
}

TEST_F(DeviceAudioTest, Family2NeverFillsTheSaveCopy) {
  config_->SetSaveData("on");
  UseEngine();
  for (int i = 0; i < 3; ++i) SendFamily2Report();
  EXPECT_EQ(TakeDevicePcmBuffer().size(), 300u);
  EXPECT_EQ(TakeDeviceSaveBuffer(), Samples{});
}

// ---- the device-audio lock ----------------------------------------------------------

// A reader thread hands off while the UI thread takes the rest: every sample
// ends up in exactly one of the two, none lost or doubled.
TEST_F(DeviceAudioTest, TakingWhileAReaderAppendsLosesNothing) {
  config_->SetFirmwareVersion(L"22");
  const AudioBlockLayout layout = BluetoothAudioLayout(22, "");
  ImaEncoderState state;
  const ReportBuffer report = TeLinkAudioReport(testsupport::EncodeImaBlock(state, Tone(192)));
  constexpr int kReports = 20000;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int i = 0; i < kReports; ++i) OnTeLinkAudioReport(window_.get(), report, FamilyTeLinkBluetooth);
    done = true;
  });
  std::size_t taken = 0;
  while (!done) taken += TakeDevicePcmBuffer().size();
  reader.join();
  taken += TakeDevicePcmBuffer().size();

  std::size_t handedOn = 0;
  for (const std::string& call : ServiceCalls()) handedOn += std::stoul(call.substr(call.find(' ') + 1)) / 2;
  EXPECT_EQ(taken + handedOn, static_cast<std::size_t>(kReports * layout.samples));
}

}  // namespace

// ---- no allocation per report -----------------------------------------------------------

// Reports that do not reach a hand-off allocate nothing on the reader's
// thread, on every path, once the first hand-off has sized the buffers.
TEST_F(DeviceAudioTest, ReportsBetweenHandOffsAllocateNothing) {
  struct Case {
    const char* name;
    bool engine;
    int family;  // 2, or the TeLink family
    AudioBlockLayout layout;
    int reportsPerHandOff;
  };
  const Case cases[] = {
      {"family 2 to the speech service", false, FamilyReceiver, {}, 16},
      {"family 2 to the engine", true, FamilyReceiver, {}, 16},
      {"TeLink receiver", false, FamilyTeLinkReceiver, TeLinkReceiverAudioLayout(22), 25},
      {"Bluetooth mouse, scrambled", false, FamilyTeLinkBluetooth, BluetoothAudioLayout(23, "50"), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.engine) UseEngine(); else UseSpeechService();
    // Made before counting: only their handling counts.
    std::vector<ReportBuffer> reports;
    for (int i = 0; i < 2 * c.reportsPerHandOff - 1; ++i) {
      if (c.family == FamilyReceiver) {
        reports.push_back(Family2AudioReport(testsupport::EncodeImaCodes(family2Encoder_, Tone(100))));
      } else {
        ImaEncoderState state = SettledEncoder(256);
        Bytes block = testsupport::EncodeImaBlock(state, Tone(static_cast<std::size_t>(c.layout.samples), 256));
        if (c.layout.descrambled) testsupport::ScrambleImaBlock(block);
        reports.push_back(TeLinkAudioReport(block));
      }
    }
    const auto handle = [&](const ReportBuffer& report) {
      if (c.family == FamilyReceiver) {
        OnReceiverAudioReport(window_.get(), report);
      } else {
        OnTeLinkAudioReport(window_.get(), report, c.family);
      }
    };
    for (int i = 0; i < c.reportsPerHandOff; ++i) handle(reports[i]);  // sizes the buffers and hands off
    long allocations = 0;
    for (std::size_t i = static_cast<std::size_t>(c.reportsPerHandOff); i < reports.size(); ++i) {
      t_allocations = 0;
      t_countAllocations = true;
      handle(reports[i]);
      t_countAllocations = false;
      allocations += t_allocations;
    }
    EXPECT_EQ(allocations, 0);
    OnReceiverAudioEnd(nullptr);
    TakeDevicePcmBuffer();
  }
}
