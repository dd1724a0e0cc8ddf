// Feeds arbitrary input reports to the report classification and the reply
// decoders and checks what must always hold: texts for the settings are
// printable and within their lengths, and nothing is read outside the read
// buffer (the buffer sits on the heap, so AddressSanitizer sees any overrun).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "device/device_replies.h"
#include "device/receiver_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <std::size_t N>
void CheckPlain(const ReplyText<N>& text) {
  Check(text.size <= N);
  for (char c : text.view()) Check(c >= 0x20 && c <= 0x7E);
}

void CheckClassification(const ReportBuffer& report, int readResult) {
  const Family2Report kind = ClassifyReceiverReport(report);
  const UpgradeReplyAction action = UpgradeReplyActionFor(report);
  const bool upgrade = kind == Family2Report::ReceiverUpgradeReply || kind == Family2Report::MouseUpgradeReply;
  Check(upgrade || (action.message == 0 && action.deleteFile == nullptr));
  ClassifyTeLinkReport(report, readResult);
  TeLinkFrameWantsHeartbeat(report);
  IsTeLinkKeyEventFrame(report);
  IsTeLinkMouseNotLinkedFrame(report);
  IsSpeechChipFrame(report);
  Receiver8373WantsHeartbeat(report[2]);
}

void CheckDecoders(const ReportBuffer& report) {
  for (bool pid20AB : {false, true}) {
    const Family2InfoReply info = DecodeFamily2InfoReply(report, pid20AB);
    CheckPlain(info.serial);
    CheckPlain(info.productId);
    CheckPlain(info.vendorId);
    CheckPlain(info.firmware);
  }
  DecodeFamily2LinkReply(report);
  Family2ModelIndex(report[41]);

  const TeLinkInfoReply teLink = DecodeTeLinkInfoReply(report);
  CheckPlain(teLink.serial);
  TeLinkModelIndex(teLink.modelCode);
  const std::wstring serial(teLink.serial.chars.begin(), teLink.serial.chars.begin() + teLink.serial.size);
  const std::string storedType(reinterpret_cast<const char*>(report.data() + 21), 3);
  const TeLinkMouseTypes types = ResolveTeLinkMouseTypes(teLink, serial, storedType);
  Check(types.count <= types.types.size());
  for (std::size_t i = 0; i < types.count; ++i) {
    CheckPlain(types.types[i]);
    Check(types.types[i].size > 0);
  }

  const TeLinkStateReply state = DecodeTeLinkStateReply(report);
  Check(state.reportRate == nullptr || std::strlen(state.reportRate) == 1);

  const SpeechChipPiece piece = DecodeSpeechChipPiece(report);
  Check(piece.data.data() >= report.data());
  Check(piece.data.data() + piece.data.size() <= report.data() + report.size());
  unsigned sum = 0;
  for (std::uint8_t byte : piece.data) sum += byte;
  (void)sum;
  CheckPlain(PlainText<kReportBufferSize>(piece.data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As a read leaves it: the report at the start, zeros after it.
  auto report = std::make_unique<ReportBuffer>();
  report->fill(0);
  const std::size_t length = size < report->size() ? size : report->size();
  if (length > 0) std::memcpy(report->data(), data, length);
  CheckClassification(*report, static_cast<int>(length));
  CheckDecoders(*report);
  return 0;
}
