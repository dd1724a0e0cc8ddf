// The vocabulary the device readers and the handlers they feed share: the
// read buffer every input report lands in, and the receiver kinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Every read lands in a zeroed buffer of this size; a report shorter than
// the buffer (or an empty read) leaves the rest zero, so a handler may read
// any offset below kReportBufferSize.
inline constexpr std::size_t kReportBufferSize = 256;
using ReportBuffer = std::array<std::uint8_t, kReportBufferSize>;

// The receivers the receiver reader serves, each with a read loop of its own.
enum class ReceiverKind {
  Family2,       // 3151:50AB, 12D1:3A06, 3151:20AB; 64-byte reports with id 0x0D
  TeLink,        // 248A:60AB; 128-byte reports with ids 0x0C and 0x1B
  Receiver8373,  // 248A:8373; 64-byte reports carrying key codes only
};
