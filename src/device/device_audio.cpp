// Device audio: the shared buffers, the IMA ADPCM decoders, the block
// layouts and the hand-offs to the speech engine or the speech service.
//
// The reader threads call in for every audio report without pausing, so
// nothing here allocates per report: the buffers keep a reserved capacity,
// each report decodes into stack arrays, and a hand-off copies into a
// per-thread scratch buffer whose capacity stays. The settings and the
// engine are asked before the device-audio lock is taken or after it is
// released, so no other lock is ever taken while it is held.
#include "device/device_audio.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "config/app_config.h"
#include "device/audio_descramble_table.h"
#include "device/ima_adpcm_tables.h"
#include "device/supported_devices.h"
#include "os/seam.h"
#include "os/thread_annotations.h"

std::atomic<int> ReceiverAudioActive{0};
ImaAdpcmState ReceiverAdpcmState;

namespace {

// Family 2: 50 code bytes per report from byte 6, 100 samples.
constexpr int kFamily2CodeOffset = 6;
constexpr int kFamily2CodeBytes = 50;
constexpr int kFamily2Samples = 2 * kFamily2CodeBytes;
// Hand-off thresholds.
constexpr std::size_t kFamily2PcmHandOff = 1600;   // samples, to the engine
constexpr std::size_t kFamily2AdpcmHandOff = 800;  // ADPCM bytes, to the speech service
constexpr std::size_t kTeLinkPcmHandOff = 1400;    // samples, families 10 and 11
// The largest TeLink block (family 11, bytes 1-128) and its samples.
constexpr int kMaxBlockBytes = 128;
constexpr int kMaxBlockSamples = 2 * (kMaxBlockBytes - 4);

// Room for what a buffer can hold between two hand-offs; the save copy
// starts with ten seconds of 16 kHz audio and grows as a recording needs.
constexpr std::size_t kPcmReserve = 4096;
constexpr std::size_t kAdpcmReserve = 1024;
constexpr std::size_t kSaveReserve = 160000;

struct DeviceAudioBuffers {
  DeviceAudioBuffers() {
    pcm.reserve(kPcmReserve);
    receiverAdpcm.reserve(kAdpcmReserve);
  }
  os::Mutex mutex;
  std::vector<std::int16_t> pcm GUARDED_BY(mutex);            // DevicePcmBuffer
  std::vector<std::int16_t> save GUARDED_BY(mutex);           // DeviceSaveBuffer
  std::vector<std::uint8_t> receiverAdpcm GUARDED_BY(mutex);  // ReceiverAdpcmBuffer
};

DeviceAudioBuffers& Buffers() {
  static DeviceAudioBuffers buffers;
  return buffers;
}

// The hand-off copies of the calling thread: a reader thread lives for the
// whole link, so after its first hand-off these never allocate again.
std::vector<std::int16_t>& PcmScratch() {
  thread_local std::vector<std::int16_t> scratch = [] {
    std::vector<std::int16_t> v;
    v.reserve(kPcmReserve);
    return v;
  }();
  return scratch;
}

std::vector<std::uint8_t>& AdpcmScratch() {
  thread_local std::vector<std::uint8_t> scratch = [] {
    std::vector<std::uint8_t> v;
    v.reserve(kAdpcmReserve);
    return v;
  }();
  return scratch;
}

// One code of the IMA algorithm; predictor and index are kept in range.
inline std::int16_t DecodeCode(int code, int& predictor, int& index) {
  const int step = kImaStepTable[index];
  int diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  predictor = (code & 8) ? predictor - diff : predictor + diff;
  predictor = std::clamp(predictor, -32768, 32767);
  index = std::clamp(index + kImaIndexTable[code], 0, kImaMaxStepIndex);
  return static_cast<std::int16_t>(predictor);
}

void DecodeCodes(const std::uint8_t* data, int count, int& predictor, int& index, std::int16_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = data[i / 2];
    const int code = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
    out[i] = DecodeCode(code, predictor, index);
  }
}

// Copies the whole buffer into the scratch copy and empties it; the caller
// holds the device-audio lock, so nothing is appended in between.
template <typename T>
void MoveToScratch(std::vector<T>& buffer, std::vector<T>& scratch) {
  scratch.assign(buffer.begin(), buffer.end());
  buffer.clear();
}

const std::uint8_t* PcmBytes(const std::vector<std::int16_t>& samples) {
  return reinterpret_cast<const std::uint8_t*>(samples.data());
}

int PcmByteCount(const std::vector<std::int16_t>& samples) {
  return static_cast<int>(samples.size() * sizeof(std::int16_t));
}

// Writes the samples to the current engine, if there is one; with end, the
// engine's session is stopped after the write.
void WritePcmToEngine(CMainWnd* mainWindow, const std::vector<std::int16_t>& samples, bool end) {
  GetDeviceAudioSink().WriteToEngine(mainWindow, PcmBytes(samples), PcmByteCount(samples), end);
}

// The 8 kHz flag of a TeLink frame to the speech service.
bool TeLinkFrameIs8k() {
  CAppConfig* config = CAppConfig::Instance();
  const int rateMode = config->m_audioRateMode;
  if (rateMode == 1) return false;
  if (rateMode == 0) return true;
  return config->GetFirmwareVersion() == L"10";
}

}  // namespace

// ---- the decoders ----------------------------------------------------------------

void AdpcmDecodeBlock(const std::uint8_t* block, std::int16_t* out, int count) {
  if (count <= 0) return;
  int predictor = static_cast<std::int16_t>(block[0] | (block[1] << 8));
  int index = std::min<int>(block[2], kImaMaxStepIndex);
  DecodeCodes(block + 4, count, predictor, index, out);
}

void ImaAdpcmDecode(ImaAdpcmState& state, const std::uint8_t* data, int count, std::int16_t* out) {
  if (count <= 0) return;
  int predictor = std::clamp<std::int32_t>(state.predictor, -32768, 32767);
  int index = std::clamp<std::int32_t>(state.index, 0, kImaMaxStepIndex);
  DecodeCodes(data, count, predictor, index, out);
  state.predictor = predictor;
  state.index = index;
}

void DescrambleAudio(const std::uint8_t* source, std::uint8_t* destination, int length) {
  const int n = std::clamp(length, 0, static_cast<int>(kAudioDescrambleTable.size()));
  for (int i = 0; i < n; ++i) destination[i] = source[i] ^ kAudioDescrambleTable[i];
}

// ---- the block layouts ------------------------------------------------------------

int FirmwareNumber(const std::wstring& fvText) {
  // Saturates: every number from 23 up chooses the same layout.
  constexpr int kCap = 1000000;
  int value = 0;
  for (const wchar_t c : fvText) {
    if (c < L'0' || c > L'9') break;
    value = std::min(kCap, value * 10 + static_cast<int>(c - L'0'));
  }
  return value;
}

namespace {
constexpr AudioBlockLayout Layout(int blockBytes, bool descrambled) {
  return AudioBlockLayout{blockBytes, descrambled, 2 * (blockBytes - 4)};
}
}  // namespace

AudioBlockLayout BluetoothAudioLayout(int firmware, const std::string& mouseType) {
  if (firmware == 22) return Layout(100, false);
  if (firmware >= 23) return Layout(100, true);
  if (firmware == 12 && mouseType == "149") return Layout(64, false);
  if (firmware >= 12) return Layout(128, false);
  return Layout(64, false);
}

AudioBlockLayout TeLinkReceiverAudioLayout(int firmware) { return Layout(32, firmware >= 23); }

AudioBlockLayout TeLinkAudioLayout(int family, int firmware, const std::string& mouseType) {
  if (family == FamilyTeLinkBluetooth) return BluetoothAudioLayout(firmware, mouseType);
  if (family == FamilyTeLinkReceiver) return TeLinkReceiverAudioLayout(firmware);
  return AudioBlockLayout{};
}

// ---- family 2 ---------------------------------------------------------------------

namespace {

// The decoders and the hand-offs of this file.
class DecodingAudioReports final : public IDeviceAudioReports {
 public:
  void OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report) override;
  void OnReceiverAudioEnd(CMainWnd* mainWindow) override;
  void OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report, int family) override;
};

}  // namespace

void DecodingAudioReports::OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report) {
  ReceiverAudioActive = 100;
  DeviceAudioBuffers& buffers = Buffers();
  const std::uint8_t* codes = report.data() + kFamily2CodeOffset;
  if (CAppConfig::Instance()->GetAsrBackendKind() == kAsrBackendXfEngine) {
    std::array<std::int16_t, kFamily2Samples> samples;
    ImaAdpcmDecode(ReceiverAdpcmState, codes, kFamily2Samples, samples.data());
    std::vector<std::int16_t>& copy = PcmScratch();
    {
      os::MutexLock lock(buffers.mutex);
      buffers.pcm.insert(buffers.pcm.end(), samples.begin(), samples.end());
      if (buffers.pcm.size() < kFamily2PcmHandOff) return;
      MoveToScratch(buffers.pcm, copy);
    }
    WritePcmToEngine(mainWindow, copy, false);
    return;
  }
  std::vector<std::uint8_t>& copy = AdpcmScratch();
  {
    os::MutexLock lock(buffers.mutex);
    buffers.receiverAdpcm.insert(buffers.receiverAdpcm.end(), codes, codes + kFamily2CodeBytes);
    if (buffers.receiverAdpcm.size() < kFamily2AdpcmHandOff) return;
    MoveToScratch(buffers.receiverAdpcm, copy);
  }
  GetDeviceAudioSink().SendFrame(reinterpret_cast<const char*>(copy.data()), static_cast<int>(copy.size()),
                                 false);
}

void DecodingAudioReports::OnReceiverAudioEnd(CMainWnd* mainWindow) {
  GetDeviceAudioSink().SetFrameStatus(2);
  DeviceAudioBuffers& buffers = Buffers();
  if (CAppConfig::Instance()->GetAsrBackendKind() == kAsrBackendXfEngine) {
    std::vector<std::int16_t>& copy = PcmScratch();
    {
      os::MutexLock lock(buffers.mutex);
      MoveToScratch(buffers.pcm, copy);
    }
    WritePcmToEngine(mainWindow, copy, true);
  } else {
    std::vector<std::uint8_t>& copy = AdpcmScratch();
    {
      os::MutexLock lock(buffers.mutex);
      MoveToScratch(buffers.receiverAdpcm, copy);
    }
    GetDeviceAudioSink().SendFrame(reinterpret_cast<const char*>(copy.data()), static_cast<int>(copy.size()),
                                 false);
  }
  ReceiverAudioActive = 0;
}

// ---- families 10 and 11 -----------------------------------------------------------

void DecodingAudioReports::OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report,
                                               int family) {
  if (!IsTeLinkFamily(family)) return;
  CAppConfig* config = CAppConfig::Instance();
  const AudioBlockLayout layout =
      TeLinkAudioLayout(family, FirmwareNumber(config->GetFirmwareVersion()), config->GetMouseType());
  const bool keepCopy = config->GetSaveData() == "on";

  const std::uint8_t* block = report.data() + 1;
  std::array<std::uint8_t, kMaxBlockBytes> scratch;
  if (layout.descrambled) {
    DescrambleAudio(block, scratch.data(), layout.blockBytes);
    block = scratch.data();
  }
  std::array<std::int16_t, kMaxBlockSamples> samples;
  AdpcmDecodeBlock(block, samples.data(), layout.samples);

  DeviceAudioBuffers& buffers = Buffers();
  {
    os::MutexLock lock(buffers.mutex);
    buffers.pcm.insert(buffers.pcm.end(), samples.begin(), samples.begin() + layout.samples);
    if (keepCopy) {
      if (buffers.save.capacity() == 0) buffers.save.reserve(kSaveReserve);
      buffers.save.insert(buffers.save.end(), samples.begin(), samples.begin() + layout.samples);
    }
  }
  HandOffDevicePcm(mainWindow);
}

void HandOffDevicePcm(CMainWnd* mainWindow) {
  DeviceAudioBuffers& buffers = Buffers();
  std::vector<std::int16_t>& copy = PcmScratch();
  {
    os::MutexLock lock(buffers.mutex);
    if (buffers.pcm.size() < kTeLinkPcmHandOff) return;
    MoveToScratch(buffers.pcm, copy);
  }
  if (CAppConfig::Instance()->GetAsrBackendKind() == kAsrBackendXfEngine) {
    WritePcmToEngine(mainWindow, copy, false);
    return;
  }
  GetDeviceAudioSink().SendFrame(reinterpret_cast<const char*>(copy.data()), PcmByteCount(copy),
                                 TeLinkFrameIs8k());
}

// ---- the end-of-recording and key-up handling -------------------------------------

std::vector<std::int16_t> TakeDevicePcmBuffer() {
  DeviceAudioBuffers& buffers = Buffers();
  os::MutexLock lock(buffers.mutex);
  std::vector<std::int16_t> taken(buffers.pcm.begin(), buffers.pcm.end());
  buffers.pcm.clear();
  return taken;
}

std::vector<std::int16_t> TakeDeviceSaveBuffer() {
  DeviceAudioBuffers& buffers = Buffers();
  os::MutexLock lock(buffers.mutex);
  std::vector<std::int16_t> taken(buffers.save.begin(), buffers.save.end());
  buffers.save.clear();
  return taken;
}

namespace {

class NoDeviceAudioSink final : public IDeviceAudioSink {
 public:
  void WriteToEngine(CMainWnd*, const std::uint8_t*, int, bool) override {}
  void SendFrame(const char*, int, bool) override {}
  void SetFrameStatus(int) override {}
};

IDeviceAudioSink& DefaultDeviceAudioSink() {
  static NoDeviceAudioSink none;
  return none;
}

os::Seam<IDeviceAudioSink> g_deviceAudioSink(DefaultDeviceAudioSink);

IDeviceAudioReports& DefaultDeviceAudioReports() {
  static DecodingAudioReports reports;
  return reports;
}

os::Seam<IDeviceAudioReports> g_deviceAudioReports(DefaultDeviceAudioReports);

}  // namespace

IDeviceAudioReports& GetDeviceAudioReports() { return g_deviceAudioReports.Get(); }
IDeviceAudioReports* InstallDeviceAudioReports(IDeviceAudioReports* reports) {
  return g_deviceAudioReports.Install(reports);
}

void OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report) {
  GetDeviceAudioReports().OnReceiverAudioReport(mainWindow, report);
}
void OnReceiverAudioEnd(CMainWnd* mainWindow) { GetDeviceAudioReports().OnReceiverAudioEnd(mainWindow); }
void OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report, int family) {
  GetDeviceAudioReports().OnTeLinkAudioReport(mainWindow, report, family);
}

IDeviceAudioSink& GetDeviceAudioSink() { return g_deviceAudioSink.Get(); }
IDeviceAudioSink* InstallDeviceAudioSink(IDeviceAudioSink* sink) { return g_deviceAudioSink.Install(sink); }
