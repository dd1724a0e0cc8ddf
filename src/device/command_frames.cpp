#include "device/command_frames.h"

#include <algorithm>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/window_system.h"

namespace {

constexpr std::uint8_t kFrameStart = 'M';
constexpr std::uint8_t kFrameEnd = 'L';

// Which frame style and handle a sender uses for each family.
enum class SenderKind {
  BothStyles,                // family 2: receiver frame; 10 and 11: TeLink frame
  ReceiverOnly,              // family 2 only
  TeLinkOnly,                // families 10 and 11 only
  TeLinkReceiverOrBluetooth  // TeLink frame: receiver handle for 10, Bluetooth handle otherwise
};

struct FramePath {
  bool teLink = false;
  HidDevicePtr device;  // null: nothing is sent
};

HidDevicePtr HandleOfTeLinkFamily(CAppConfig& config, int family) {
  return family == FamilyTeLinkReceiver ? config.m_hidReceiver.load() : config.m_hidBluetooth.load();
}

FramePath ChooseFramePath(CAppConfig& config, SenderKind kind, int family) {
  switch (kind) {
    case SenderKind::BothStyles:
      if (family == FamilyReceiver) return {false, config.m_hidReceiver.load()};
      if (IsTeLinkFamily(family))
        return {true, HandleOfTeLinkFamily(config, family)};
      return {};
    case SenderKind::ReceiverOnly:
      if (family == FamilyReceiver) return {false, config.m_hidReceiver.load()};
      return {};
    case SenderKind::TeLinkOnly:
      if (IsTeLinkFamily(family))
        return {true, HandleOfTeLinkFamily(config, family)};
      return {};
    case SenderKind::TeLinkReceiverOrBluetooth:
      return {true, HandleOfTeLinkFamily(config, family)};
  }
  return {};
}

void WriteFrame(const HidDevicePtr& device, const CommandFrame& frame) {
  if (device) hid_write(device.get(), frame.bytes.data(), frame.length);
}

// Sends command with its payload in the style the family selects.
void SendForFamily(CAppConfig& config, SenderKind kind, int family, std::uint8_t command,
                   std::initializer_list<std::uint8_t> payload = {},
                   std::size_t receiverBufferLength = kReceiverFrameLength) {
  const FramePath path = ChooseFramePath(config, kind, family);
  if (!path.device) return;
  WriteFrame(path.device, path.teLink ? TeLinkCommandFrame(command, payload)
                                      : ReceiverCommandFrame(command, payload, receiverBufferLength));
}

void Send(CAppConfig& config, SenderKind kind, std::uint8_t command,
          std::initializer_list<std::uint8_t> payload = {}) {
  SendForFamily(config, kind, config.m_deviceFamily.load(), command, payload);
}

bool AnyHandleOpen(CAppConfig& config) {
  return config.m_hidReceiver.IsOpen() || config.m_hidBluetooth.IsOpen();
}

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

void PostToMainWindow(unsigned message) {
  os::PostMessageW(FindMainWindow(), message, 0, 0);
}

}  // namespace

CommandFrame ReceiverCommandFrame(std::uint8_t command, std::initializer_list<std::uint8_t> payload,
                                  std::size_t bufferLength) {
  CommandFrame frame;
  frame.length = std::min(bufferLength, frame.bytes.size());
  std::size_t at = 0;
  frame.bytes[at++] = 0x0D;
  frame.bytes[at++] = 0xA5;
  frame.bytes[at++] = kFrameStart;
  frame.bytes[at++] = static_cast<std::uint8_t>(4 + payload.size());
  frame.bytes[at++] = command;
  for (std::uint8_t byte : payload) frame.bytes[at++] = byte;
  frame.bytes[at] = kFrameEnd;
  return frame;
}

CommandFrame TeLinkCommandFrame(std::uint8_t command, std::initializer_list<std::uint8_t> payload) {
  CommandFrame frame;
  frame.length = kTeLinkFrameLength;
  std::size_t at = 0;
  frame.bytes[at++] = 0x0C;
  frame.bytes[at++] = kFrameStart;
  frame.bytes[at++] = static_cast<std::uint8_t>(4 + payload.size());
  frame.bytes[at++] = command;
  for (std::uint8_t byte : payload) frame.bytes[at++] = byte;
  frame.bytes[at] = kFrameEnd;
  return frame;
}

CommandFrame TimeSyncFrame(std::int64_t unixSeconds) {
  const auto t = static_cast<std::uint32_t>(unixSeconds);
  CommandFrame frame;
  frame.length = kTeLinkFrameLength;
  frame.bytes[0] = 0x0C;
  frame.bytes[1] = kFrameStart;
  frame.bytes[2] = static_cast<std::uint8_t>(t);
  frame.bytes[3] = 0x72;
  frame.bytes[4] = static_cast<std::uint8_t>(t >> 8);
  frame.bytes[5] = static_cast<std::uint8_t>(t >> 16);
  frame.bytes[6] = static_cast<std::uint8_t>(t >> 24);
  frame.bytes[7] = kFrameEnd;
  return frame;
}

std::optional<std::uint8_t> DpiLevelByte(int family, const std::string& level) {
  if (level.size() != 1 || level[0] < '0' || level[0] > '9') return std::nullopt;
  const int value = level[0] - '0';
  if (family == FamilyReceiver && value <= 4) return static_cast<std::uint8_t>(value);
  if (IsTeLinkFamily(family) && value >= 1 && value <= 8)
    return static_cast<std::uint8_t>(value);
  return std::nullopt;
}

std::uint8_t ReportRateIndex(const std::string& rate) {
  if (rate.size() == 1 && rate[0] >= '0' && rate[0] <= '7') return static_cast<std::uint8_t>(rate[0] - '0');
  return 0;
}

// ---- the senders ---------------------------------------------------------------

void CAppConfig::SendHeartbeat() { Send(*this, SenderKind::BothStyles, 0x10); }

void CAppConfig::SetKeyMapping(int key, int pressKind, int code) {
  Send(*this, SenderKind::TeLinkReceiverOrBluetooth, 0x11, {LowByte(key), LowByte(pressKind), LowByte(code)});
}

void CAppConfig::SetMouseReportRate(const std::string& rate) {
  Send(*this, SenderKind::TeLinkOnly, 0x13, {ReportRateIndex(rate)});
  SetMouseRate(rate);
}

void CAppConfig::SendKeyChord(int modifier, int usage) {
  Send(*this, SenderKind::BothStyles, 0x20, {LowByte(modifier), LowByte(usage)});
}

void CAppConfig::QueryMouseInfo() {
  // The family-2 request goes to whatever receiver is open, whatever the family.
  WriteFrame(m_hidReceiver.load(), ReceiverCommandFrame(0x61));
}

void CAppConfig::QueryMouseInfoTeLink() { Send(*this, SenderKind::TeLinkOnly, 0x61); }

void CAppConfig::SetMicrophone(bool open) {
  if (!AnyHandleOpen(*this) || GetMouseType() == "113") return;
  const int family = m_deviceFamily.load();
  SendForFamily(*this, SenderKind::BothStyles, family, open ? 0x62 : 0x63, {},
                kReceiverMicrophoneFrameLength);
  if (open) return;
  // The TeLink families signal no end of audio themselves; the family-2
  // receiver does, so it gets no message here.
  if (family == FamilyTeLinkBluetooth) PostToMainWindow(UM_RECORDING_ENDED);
  if (family == FamilyTeLinkReceiver) PostToMainWindow(UM_RECEIVER_RECORDING_ENDED);
}

void CAppConfig::SendDeviceToggleFG() {
  if (!AnyHandleOpen(*this)) return;
  Send(*this, SenderKind::BothStyles, 0x67);
}

void CAppConfig::SetMouseDpi(const DeviceDpiLevel& level) {
  if (!AnyHandleOpen(*this)) return;
  const int family = m_deviceFamily.load();
  const std::optional<std::uint8_t> byte = DpiLevelByte(family, level.text);
  if (!byte) return;
  SendForFamily(*this, SenderKind::BothStyles, family, 0x68, {*byte});
}

void CAppConfig::SendLinkCheck() { Send(*this, SenderKind::BothStyles, 0x69); }

void CAppConfig::SendTeLinkCmd71() { Send(*this, SenderKind::TeLinkOnly, 0x71); }

void CAppConfig::SendTimeSync() {
  const std::int64_t now = os::GetClock().UnixSeconds();
  m_syncTime.store(static_cast<std::int32_t>(now));
  const int family = m_deviceFamily.load();
  const FramePath path = ChooseFramePath(*this, SenderKind::TeLinkOnly, family);
  WriteFrame(path.device, TimeSyncFrame(now));
}

void CAppConfig::QueryLightingMode() { Send(*this, SenderKind::ReceiverOnly, 0x83); }
void CAppConfig::SetLightingMode(int value) { Send(*this, SenderKind::ReceiverOnly, 0x84, {LowByte(value)}); }
void CAppConfig::QueryLightingBrightness() { Send(*this, SenderKind::ReceiverOnly, 0x85); }
void CAppConfig::SetLightingBrightness(int value) {
  Send(*this, SenderKind::ReceiverOnly, 0x86, {LowByte(value)});
}
void CAppConfig::QueryLightingSpeed() { Send(*this, SenderKind::ReceiverOnly, 0x87); }
void CAppConfig::SetLightingSpeed(int value) {
  Send(*this, SenderKind::ReceiverOnly, 0x88, {LowByte(value)});
}
void CAppConfig::QueryLightingColor() { Send(*this, SenderKind::ReceiverOnly, 0x89); }
void CAppConfig::SetLightingColor(int value) {
  Send(*this, SenderKind::ReceiverOnly, 0x8A, {LowByte(value)});
}

void CAppConfig::SendRgbOn() { Send(*this, SenderKind::TeLinkReceiverOrBluetooth, 0x83); }
void CAppConfig::SendRgbOff() { Send(*this, SenderKind::TeLinkReceiverOrBluetooth, 0x84); }

void CAppConfig::SendPresentationMode(int mode) {
  const FramePath path = ChooseFramePath(*this, SenderKind::ReceiverOnly, m_deviceFamily.load());
  CommandFrame frame = ReceiverCommandFrame(0xAA, {LowByte(mode)});
  frame.bytes[3] = 4;  // the device expects 4 here although the frame carries a payload byte
  WriteFrame(path.device, frame);
}

void CAppConfig::SetMouseMode(bool enter) { Send(*this, SenderKind::ReceiverOnly, enter ? 0xAB : 0xAC); }

int CAppConfig::StartMouseOta() {
  const FramePath path = ChooseFramePath(*this, SenderKind::ReceiverOnly, m_deviceFamily.load());
  if (!path.device) return -1;
  CommandFrame frame;
  frame.length = kReceiverFrameLength;
  const std::uint8_t start[] = {0x0D, 0xA6, 0x4D, 0x04, 0x70, 0x4C};
  std::copy(std::begin(start), std::end(start), frame.bytes.begin());
  return hid_write(path.device.get(), frame.bytes.data(), frame.length);
}

int CAppConfig::StartReceiverOta() {
  const HidDevicePtr receiver = m_hidReceiver.load();
  if (!receiver) return -1;
  CommandFrame frame;
  frame.length = kReceiverFrameLength;
  const std::uint8_t start[] = {0x0D, 0xBA, 0xC0};
  std::copy(std::begin(start), std::end(start), frame.bytes.begin());
  return hid_write(receiver.get(), frame.bytes.data(), frame.length);
}
