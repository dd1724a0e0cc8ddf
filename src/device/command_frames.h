// The command frames the program writes to the mouse and its receivers.
//
// The senders themselves are operations of the settings object (CAppConfig,
// declared in config/app_config.h, defined in command_frames.cpp): each
// builds its frame in a fresh buffer, picks frame style and handle from the
// device family at the moment of the call, writes once when that handle is
// open and ignores the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// The DPI level text that the sender CAppConfig::SetMouseDpi sends to the
// device. A type of its own because the settings setter of the same name
// stores the [mouse_dpi] text and sends nothing:
//   config->SetMouseDpi("3");                  // stores the setting
//   config->SetMouseDpi(DeviceDpiLevel{"3"});  // sends level 3
struct DeviceDpiLevel {
  std::string text;
};

// One frame as handed to hid_write: the first length bytes of bytes.
struct CommandFrame {
  std::array<std::uint8_t, 64> bytes{};
  std::size_t length = 0;
};

inline constexpr std::size_t kReceiverFrameLength = 64;
inline constexpr std::size_t kReceiverMicrophoneFrameLength = 32;
inline constexpr std::size_t kTeLinkFrameLength = 21;

// ReceiverCommandFrame (family 2): 0x0D 0xA5 'M' length command payload 'L',
// zeros up to bufferLength. The length byte counts 'M' through 'L'.
CommandFrame ReceiverCommandFrame(std::uint8_t command, std::initializer_list<std::uint8_t> payload = {},
                                  std::size_t bufferLength = kReceiverFrameLength);
// TeLinkCommandFrame (families 10 and 11): 0x0C 'M' length command payload
// 'L', zeros up to 21 bytes.
CommandFrame TeLinkCommandFrame(std::uint8_t command, std::initializer_list<std::uint8_t> payload = {});
// The time-sync frame for t seconds since 1970: the low byte of t sits where
// the length byte would be.
CommandFrame TimeSyncFrame(std::int64_t unixSeconds);

// The byte SetMouseDpi sends for a level text: "0" to "4" for the family-2
// receiver, "1" to "8" for the TeLink families; nullopt for any other text or
// family (then nothing is sent).
std::optional<std::uint8_t> DpiLevelByte(int family, const std::string& level);
// The report-rate index of a text: "0" to "7" give 0 to 7, anything else 0.
std::uint8_t ReportRateIndex(const std::string& rate);
