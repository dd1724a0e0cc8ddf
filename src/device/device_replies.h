// The receivers' answers to the program's queries and their link reports:
// the information, link and lighting replies of the family-2 receiver, the
// TeLink receiver's information and state replies, link and mouse-not-linked
// reports and speech-chip frames, and the fixed identity of the 8373
// receiver.
//
// Each reply has a pure decoder over the read buffer (no allocation, every
// offset inside the buffer) and a handler that applies it: settings written
// through CAppConfig, device timers started and stopped, messages posted.
// The handlers run on the reader thread that received the reply.
//
// Texts a device reports that become plain settings ([device] sn, vid, pid,
// fv, mouse_type, device_sn) end at their first zero byte and keep printable
// ASCII only, so no CR or LF from a device can reach custom.ini as a line
// break. The speech chip's auth data is stored protected and kept byte for
// byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/device_report.h"
#include "device/supported_devices.h"
#include "os/window_handle.h"

// ---- fixed identities -----------------------------------------------------------
// Placeholders of the right lengths; they stand for built-in identities of
// the maker's devices and are never logged.

// The serial of a 20AB receiver that reports none (30 characters).
inline constexpr std::string_view kFamily2TestSerial = "F2RCV0000000000000000000000000";
// The serial of the 8373 receiver, which reports none (30 characters).
inline constexpr std::string_view kReceiver8373Serial = "R83730000000000000000000000000";
// The serial stored when a TeLink information reply carries none (18 characters).
inline constexpr std::string_view kTeLinkDefaultSerial = "TL0000000000000000";
// The start of the serials of one production batch of TeLink mice (10
// characters: two letters and four bytes in hex, as the serials are built).
inline constexpr std::string_view kTeLinkBatchMarker = "TB0A0B0C0D";

// ---- texts ----------------------------------------------------------------------

// A text of at most N characters held in place.
template <std::size_t N>
struct ReplyText {
  std::array<char, N> chars{};
  std::size_t size = 0;

  std::string_view view() const { return {chars.data(), size}; }
  std::string str() const { return std::string(view()); }
  std::wstring wstr() const { return std::wstring(chars.begin(), chars.begin() + size); }
  void push_back(char c) {
    if (size < N) chars[size++] = c;
  }
};

// The plain-setting form of report bytes first to last: one character per
// byte up to the first zero byte, printable ASCII (0x20 to 0x7E) only.
template <std::size_t N>
ReplyText<N> PlainText(std::span<const std::uint8_t> bytes) {
  ReplyText<N> text;
  for (std::uint8_t byte : bytes) {
    if (byte == 0) break;
    if (byte >= 0x20 && byte <= 0x7E) text.push_back(static_cast<char>(byte));
  }
  return text;
}

// ---- decoders -------------------------------------------------------------------

// Family-2 information reply, command 0x61. Two layouts, chosen by [device]
// pid: "20AB" or any other family-2 pid.
struct Family2InfoReply {
  bool pid20AB = false;
  bool hasSerial = false;  // byte 5 is not 0
  ReplyText<30> serial;    // bytes 5-34; a CR TAB pair anywhere drops the first two characters
  ReplyText<4> productId;  // bytes 12-15 (other pids)
  ReplyText<4> vendorId;   // bytes 16-19 (other pids)
  std::uint8_t mouseType = 0;  // byte 35 (20AB) or 43; 0: not reported
  ReplyText<6> firmware;       // bytes 36-41 (20AB) or 46-50
  bool microphoneOn = false;   // byte 40 is 1 (other pids)
  std::uint8_t modelCode = 0;  // byte 41 (other pids)
  std::uint8_t dpiLevel = 0;   // byte 42 (other pids)
  std::uint8_t battery = 0;    // byte 44 (other pids)
};
Family2InfoReply DecodeFamily2InfoReply(const ReportBuffer& report, bool pid20AB);

// Family-2 link reply, command 0x69: true linked (byte 4 = 0), false lost
// (1), nullopt for any other value.
std::optional<bool> DecodeFamily2LinkReply(const ReportBuffer& report);

// TeLink information reply, command 0x61.
struct TeLinkInfoReply {
  // Bytes 4 and 5 as characters, then bytes 6-13 as hex text; empty when
  // byte 4 is 0.
  ReplyText<18> serial;
  int audioRateMode = 0;  // byte 14 shifted right by 2
  std::uint8_t modelCode = 0;
  std::uint8_t dpiLevel = 0;
  std::uint8_t mouseType = 0;  // 0: not reported
  std::uint8_t battery = 0;
  std::uint8_t firmware = 0;
  std::uint8_t mouseTypeHigh = 0;  // byte 20, for firmware 39 and above
};
TeLinkInfoReply DecodeTeLinkInfoReply(const ReportBuffer& report);

// TeLink state reply, command 0x69.
struct TeLinkStateReply {
  bool mouseLinked = false;       // byte 4 is 0
  std::uint8_t battery = 0;       // byte 5
  const char* reportRate = nullptr;  // byte 6 as the [device] mouse_rate text; null: unknown code
  bool lightingEffects = false;   // byte 7 is 1
  bool lightFunctionOff = false;  // byte 8 is 0
};
TeLinkStateReply DecodeTeLinkStateReply(const ReportBuffer& report);

// TeLink speech-chip frame 0x0C 'N' step count data.
struct SpeechChipPiece {
  std::uint8_t step = 0;                // 1 to 5
  std::span<const std::uint8_t> data;  // bytes 4 to 3 + count, cut at the buffer's end
};
SpeechChipPiece DecodeSpeechChipPiece(const ReportBuffer& report);

// The model index of a model code; nullopt leaves the stored index as it is.
std::optional<int> Family2ModelIndex(std::uint8_t modelCode);
std::optional<int> TeLinkModelIndex(std::uint8_t modelCode);

// The mouse types a TeLink information reply stores, in order (one or two).
struct TeLinkMouseTypes {
  std::array<ReplyText<8>, 2> types;
  std::size_t count = 0;
};
// storedSerial is [device] sn after the reply's serial was stored,
// storedType [device] mouse_type before the reply. Nothing for mouse type 0.
TeLinkMouseTypes ResolveTeLinkMouseTypes(const TeLinkInfoReply& reply, std::wstring_view storedSerial,
                                         std::string_view storedType);

// ---- handlers -------------------------------------------------------------------

// What a reader takes once at its start and the handlers use.
struct ReplyContext {
  os::WindowHandle mainWindow = nullptr;
  std::map<int, std::string> engineNames;  // CAppConfig::GetRecognitionEngineNames
  // Who receives the TeLink replies: the TeLink receiver, or the mouse over
  // Bluetooth, whose reader did the information reply's opening steps when
  // the mouse opened.
  DeviceFamily teLinkFamily = FamilyTeLinkReceiver;

  std::string EngineName(int id) const;
};

// Family-2 command frames (0x0D 0x5A 'M' code) that are replies: link,
// information and lighting replies are applied, 0x60 is ignored. False when
// the code is no reply code (a key or event code for the dispatch).
bool HandleReceiverReplyCode(const ReportBuffer& report, const ReplyContext& context);
void OnReceiverLinkReply(const ReportBuffer& report, const ReplyContext& context);
void OnReceiverInfoReply(const ReportBuffer& report, const ReplyContext& context);
void OnReceiverLightingReply(const ReportBuffer& report);

// TeLink command codes (byte 3 of any 0x0C frame) that are replies: the
// information and state replies and the link report 0x70 are applied, 0x68
// is ignored. False when the code is no reply code. The link report sets
// the context's TeLink family.
bool HandleTeLinkReplyCode(const ReportBuffer& report, const ReplyContext& context);
void OnTeLinkInfoReply(const ReportBuffer& report, const ReplyContext& context);
void OnTeLinkStateReply(const ReportBuffer& report, const ReplyContext& context);
void OnTeLinkLinkReport(const ReplyContext& context);
// The frame 0x0C 'M' 0 0 0.
bool IsTeLinkMouseNotLinkedFrame(const ReportBuffer& report);
void OnTeLinkMouseNotLinked(const ReplyContext& context);
// The frame 0x0C 'N' step count data.
bool IsSpeechChipFrame(const ReportBuffer& report);
void OnSpeechChipPiece(const ReportBuffer& report);

// The fixed identity of the 8373 receiver, applied once after it was opened.
void ReceiverIdentity8373(const ReplyContext& context);

// ---- posts ----------------------------------------------------------------------

// Posts UM_DEVICE_STATE with a new zero-filled MessageParamBlock holding the
// event code; the block is freed here when the post fails and by the window
// otherwise.
bool PostDeviceState(os::WindowHandle window, std::int32_t event);
// Posts a message with zero parameters; nothing when window is null.
void PostZero(os::WindowHandle window, unsigned message);
