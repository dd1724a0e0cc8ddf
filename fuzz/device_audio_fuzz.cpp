// Feeds arbitrary audio to the device-audio decoders and arbitrary firmware
// texts, mouse types and families to the TeLink block layout, and checks what
// must always hold: a layout is one of the known block sizes with its sample
// count, a decoder writes exactly the samples it is asked for, and its state
// stays inside the step table. Every buffer sits on the heap at its exact
// size, so AddressSanitizer sees any read or write outside it. The report
// handlers then take the same input as the readers hand it on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "device/device_audio.h"
#include "device/supported_devices.h"
#include "os/paths.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the input front to back; past its end every read is zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length && at_ < size_; ++i) text.push_back(static_cast<char>(data_[at_++]));
    return text;
  }
  std::vector<std::uint8_t> Rest() { return {data_ + std::min(at_, size_), data_ + size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void CheckLayout(const AudioBlockLayout& layout, int family) {
  if (family != FamilyTeLinkReceiver && family != FamilyTeLinkBluetooth) {
    Check(layout.blockBytes == 0 && layout.samples == 0);
    return;
  }
  const int bytes = layout.blockBytes;
  Check(family == FamilyTeLinkReceiver ? bytes == 32 : (bytes == 64 || bytes == 100 || bytes == 128));
  Check(layout.samples == 2 * (bytes - 4));
  Check(!layout.descrambled || bytes <= 100);
}

// Decodes a block of exactly its layout's size, as the report path does.
void DecodeWithLayout(const AudioBlockLayout& layout, const std::vector<std::uint8_t>& report) {
  if (layout.blockBytes == 0) return;
  auto block = std::make_unique<std::uint8_t[]>(layout.blockBytes);
  for (int i = 0; i < layout.blockBytes; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) + 1;
    block[i] = at < report.size() ? report[at] : 0;
  }
  if (layout.descrambled) {
    auto clear = std::make_unique<std::uint8_t[]>(layout.blockBytes);
    DescrambleAudio(block.get(), clear.get(), layout.blockBytes);
    block = std::move(clear);
  }
  auto out = std::make_unique<std::int16_t[]>(layout.samples);
  AdpcmDecodeBlock(block.get(), out.get(), layout.samples);
}

// The whole input as one block with whatever header it starts with.
void DecodeAsBlock(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const int count = static_cast<int>(2 * (size - 4));
  auto block = std::make_unique<std::uint8_t[]>(size);
  std::memcpy(block.get(), data, size);
  auto out = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(count) + 1);
  out[count] = 0x5A5A;
  AdpcmDecodeBlock(block.get(), out.get(), count);
  Check(out[count] == 0x5A5A);
}

// The input as headerless codes from an arbitrary state.
void DecodeAsCodes(Input input, const std::uint8_t* data, std::size_t size) {
  std::uint32_t predictor = 0;
  for (int i = 0; i < 4; ++i) predictor = (predictor << 8) | input.Byte();
  ImaAdpcmState state;
  state.predictor = static_cast<std::int32_t>(predictor);
  state.index = static_cast<std::int8_t>(input.Byte());
  const int count = static_cast<int>(2 * size);
  auto out = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(count) + 1);
  ImaAdpcmDecode(state, data, count, out.get());
  Check(state.index >= 0 && state.index <= 88);
  Check(state.predictor >= -32768 && state.predictor <= 32767);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Settings in a private folder, read once; the back end is the speech
  // service, which drops frames while it has no connection.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvex_device_audio_fuzz";
  std::filesystem::create_directories(folder);
  os::SetProgramFolderForTesting(folder);
  CAppConfig* config = CAppConfig::Instance();
  config->SetAsrLang("EN_US");
  config->SetSaveData("off");
  config->SetFirmwareVersion(L"23");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeAsBlock(data, size);
  DecodeAsCodes(Input(data, size), data, size);

  Input input(data, size);
  const int families[] = {FamilyTeLinkReceiver, FamilyTeLinkBluetooth, 2, FamilyDisconnected};
  const int family = families[input.Byte() % 4];
  const std::string fv = input.Text(input.Byte() % 8);
  const std::string mouseType = input.Text(input.Byte() % 8);
  const std::vector<std::uint8_t> rest = input.Rest();

  const AudioBlockLayout layout =
      TeLinkAudioLayout(family, FirmwareNumber(std::wstring(fv.begin(), fv.end())), mouseType);
  CheckLayout(layout, family);
  DecodeWithLayout(layout, rest);

  // As the readers hand reports on: a zeroed buffer holding what was read.
  ReportBuffer report{};
  if (!rest.empty()) std::memcpy(report.data(), rest.data(), std::min(rest.size(), report.size()));
  OnTeLinkAudioReport(nullptr, report, family);
  OnReceiverAudioReport(nullptr, report);
  if (report[1] & 1) OnReceiverAudioEnd(nullptr);
  TakeDeviceSaveBuffer();
  return 0;
}
