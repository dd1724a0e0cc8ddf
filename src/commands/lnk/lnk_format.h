// Constants and bounded little-endian reads shared by the link reader, the
// dump and the writer.
#pragma once

#include <cstdint>

namespace lnk::format {

inline constexpr std::uint32_t kHeaderSize = 76;
// LinkCLSID 00021401-0000-0000-C000-000000000046 in file order.
inline constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// LinkFlags.
inline constexpr std::uint32_t kHasLinkTargetIdList = 0x01;
inline constexpr std::uint32_t kHasLinkInfo = 0x02;
inline constexpr std::uint32_t kHasName = 0x04;
inline constexpr std::uint32_t kHasRelativePath = 0x08;
inline constexpr std::uint32_t kHasWorkingDir = 0x10;
inline constexpr std::uint32_t kHasArguments = 0x20;
inline constexpr std::uint32_t kHasIconLocation = 0x40;
inline constexpr std::uint32_t kIsUnicode = 0x80;

// Header field offsets.
inline constexpr std::uint32_t kLinkFlagsOffset = 20;
inline constexpr std::uint32_t kFileAttributesOffset = 24;
inline constexpr std::uint32_t kCreationTimeOffset = 28;
inline constexpr std::uint32_t kAccessTimeOffset = 36;
inline constexpr std::uint32_t kWriteTimeOffset = 44;
inline constexpr std::uint32_t kFileSizeOffset = 52;
inline constexpr std::uint32_t kIconIndexOffset = 56;
inline constexpr std::uint32_t kShowCommandOffset = 60;
inline constexpr std::uint32_t kHotKeyOffset = 64;

// Shell item types.
inline constexpr unsigned char kVolumeItem = 0x2F;
inline constexpr unsigned char kFolderEntry = 0x31;
inline constexpr unsigned char kFileEntry = 0x32;

// Reads inside [0, size): out-of-range values read as 0.
inline std::uint16_t U16(const unsigned char* data, std::uint32_t size, std::uint64_t offset) {
  if (offset + 2 > size) return 0;
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}
inline std::uint32_t U32(const unsigned char* data, std::uint32_t size, std::uint64_t offset) {
  if (offset + 4 > size) return 0;
  return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

}  // namespace lnk::format
