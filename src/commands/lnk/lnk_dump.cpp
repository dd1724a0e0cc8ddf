// The printed dump of a link, for diagnosis. It reads the file in order,
// without the header test; a short file reads as zeros past its end, and
// the item and block loops stop at the end.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands/lnk/lnk.h"
#include "commands/lnk/lnk_format.h"

namespace lnk {
namespace {

using namespace format;

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length > 0) out.append(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
}

// Text up to its first zero byte, as "%s" would print it.
std::string CText(const std::string& text) { return text.substr(0, text.find('\0')); }

// The zero-terminated text at the offset of a block, bounded by the block.
std::string TextAt(const std::string& block, std::uint64_t offset) {
  if (offset >= block.size()) return {};
  return CText(block.substr(static_cast<std::size_t>(offset)));
}

// Reads the file in sequence: a read past the end gives what there is.
class Sequence {
 public:
  Sequence(const unsigned char* data, std::uint32_t size) : m_data(data), m_size(size) {}
  bool AtEnd() const { return m_offset >= m_size; }
  std::string Read(std::uint64_t count) {
    const std::uint64_t available = m_size - m_offset;
    const auto length = static_cast<std::uint32_t>(count < available ? count : available);
    std::string bytes(reinterpret_cast<const char*>(m_data + m_offset), length);
    m_offset += length;
    return bytes;
  }
  // A value read in sequence; the bytes missing at the end count as 0.
  std::uint32_t ReadValue(unsigned bytes) {
    const std::string read = Read(bytes);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < read.size(); ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(read[i])) << (8 * i);
    return value;
  }

 private:
  const unsigned char* m_data;
  std::uint32_t m_size;
  std::uint32_t m_offset = 0;
};

void AppendHexBytes(std::string& out, const std::string& bytes) {
  out += "data=";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Append(out, i == 0 ? "%02x" : " %02x", static_cast<unsigned char>(bytes[i]));
  }
  out += "\n";
}

void AppendFlagLines(std::string& out, const char* first, const char* indent, unsigned value,
                     const char* const* labels, int count) {
  for (int bit = 0; bit < count; ++bit) {
    Append(out, "%s%-20s=%c\n", bit == 0 ? first : indent, labels[bit], (value >> bit) & 1 ? 'T' : 'F');
  }
}

void AppendField(std::string& out, const char* label, std::uint32_t value) {
  Append(out, "%s= 0x%04x (%d)\n", label, value, static_cast<int>(value));
}

void AppendQuoted(std::string& out, const char* label, const std::string& text) {
  Append(out, "%s= \"", label);
  out += CText(text);
  out += "\" \n";
}

void AppendHeader(std::string& out, const unsigned char* header) {
  const auto u16 = [&](std::uint32_t offset) { return U16(header, kHeaderSize, offset); };
  const auto u32 = [&](std::uint32_t offset) { return U32(header, kHeaderSize, offset); };
  Append(out, "HeaderSize: %d\n", static_cast<int>(u32(0)));
  for (int line = 0; line < 4; ++line) {
    const unsigned char* b = header + 4 + 4 * line;
    Append(out, line == 0 ? "LinkCLSID: 0x%02x 0x%02x 0x%02x 0x%02x \n" : "      0x%02x 0x%02x 0x%02x 0x%02x \n", b[0], b[1],
           b[2], b[3]);
  }
  static const char* const kLinkFlags[] = {"HasLinkTargetIDList", "HasLinkInfo",   "HasName",
                                           "HasRelativePath",     "HasWorkingDir", "HasArguments",
                                           "HasIconLocation",     "reserved1"};
  const unsigned char* flags = header + kLinkFlagsOffset;
  AppendFlagLines(out, "link flags: ", "            ", flags[0], kLinkFlags, 8);
  Append(out, "            reserved2           =%02x\n", flags[1]);
  Append(out, "            reserved3           =%02x\n", flags[2]);
  Append(out, "            reserved4           =%02x\n", flags[3]);
  static const char* const kLowAttributes[] = {"isReadOnly",  "isHidden", "isSystemFile", "isVolumeLabel",
                                               "isDirectory", "isArchive", "isEncrypted", "isNormal"};
  static const char* const kHighAttributes[] = {"isTemporary", "isSparseFile", "hasReparsePoint", "isCompressed",
                                                "isOffline"};
  const unsigned char* attributes = header + kFileAttributesOffset;
  AppendFlagLines(out, "target flags: ", "              ", attributes[0], kLowAttributes, 8);
  AppendFlagLines(out, "              ", "              ", attributes[1], kHighAttributes, 5);
  Append(out, "              %-20s=%c\n", "reserved1", attributes[1] >= 32 ? 'T' : 'F');
  Append(out, "              %-20s=%c\n", "reserved2", attributes[2] != 0 ? 'T' : 'F');
  Append(out, "              %-20s=%c\n", "reserved3", attributes[3] != 0 ? 'T' : 'F');
  const struct {
    const char* label;
    std::uint32_t offset;
  } times[] = {{"time stamps:  CreationTime      = 0x%08x ", kCreationTimeOffset},
               {"              WriteTime  = 0x%08x ", kWriteTimeOffset},
               {"              AccessTime    = 0x%08x ", kAccessTimeOffset}};
  for (const auto& time : times) {
    Append(out, time.label, u32(time.offset));
    Append(out, "(%s) \n", FileTimeToText(FileTime{u32(time.offset), u32(time.offset + 4)}).c_str());
  }
  Append(out, "FileSize = 0x%04x\n", u32(kFileSizeOffset));
  Append(out, "IconIndex = 0x%04x\n", u32(kIconIndexOffset));
  Append(out, "ShowCommand = 0x%04x\n", u32(kShowCommandOffset));
  Append(out, "HotKey    = 0x%04x (%s)\n", u16(kHotKeyOffset), HotKeyToText(u16(kHotKeyOffset)).c_str());
  Append(out, "Reserved1 = 0x%04x\n", u16(66));
  Append(out, "Reserved2 = 0x%04x\n", u32(68));
  Append(out, "Reserved3 = 0x%04x\n", u32(72));
}

void AppendLinkInfo(std::string& out, const std::string& block) {
  const auto* data = reinterpret_cast<const unsigned char*>(block.data());
  const auto size = static_cast<std::uint32_t>(block.size());
  const auto u32 = [&](std::uint64_t offset) { return U32(data, size, offset); };
  const std::uint32_t length = u32(0), flags = u32(8), volumeOffset = u32(12), baseOffset = u32(16),
                      networkOffset = u32(20), suffixOffset = u32(24);
  AppendField(out, "file location info: length       ", length);
  AppendField(out, "                    endOffset    ", u32(4));
  AppendField(out, "                    location     ", flags);
  AppendField(out, "                    localVolumeTableOffset ", volumeOffset);
  AppendField(out, "                    basePathOffset ", baseOffset);
  AppendField(out, "                    networkVolumeTableOffset ", networkOffset);
  AppendField(out, "                    finalPathOffset ", suffixOffset);
  if (length == 0) return;
  AppendQuoted(out, "basePath ", baseOffset != 0 ? TextAt(block, baseOffset) : std::string());
  AppendQuoted(out, "finalPath ", suffixOffset != 0 ? TextAt(block, suffixOffset) : std::string());
  if (volumeOffset != 0 && flags == 1) {
    out += "LNK_LOCAL_VOLUME_TABLE:\n";
    AppendField(out, "    length ", u32(volumeOffset));
    AppendField(out, "    volumeType ", u32(std::uint64_t{volumeOffset} + 4));
    AppendField(out, "    volumeSerialNumber ", u32(std::uint64_t{volumeOffset} + 8));
    AppendField(out, "    volumeNameOffset ", u32(std::uint64_t{volumeOffset} + 12));
    AppendQuoted(out, "    volumeLabel ", TextAt(block, std::uint64_t{volumeOffset} + 16));
  }
  if (networkOffset != 0 && flags == 2) {
    out += "LNK_NETWORK_VOLUME_TABLE:\n";
    static const char* const kLabels[] = {"    length ", "    reserved1 ", "    networkShareNameOffset ",
                                          "    reserved2 ", "    reserved3 "};
    for (int i = 0; i < 5; ++i) AppendField(out, kLabels[i], u32(std::uint64_t{networkOffset} + 4u * i));
    AppendQuoted(out, "    networkShareName ", TextAt(block, std::uint64_t{networkOffset} + 20));
  }
}

}  // namespace

std::string FormatLinkInfo(const unsigned char* data, std::uint32_t size) {
  std::string out;
  Sequence file(data, size);
  unsigned char header[kHeaderSize] = {};
  const std::string headerBytes = file.Read(kHeaderSize);
  std::memcpy(header, headerBytes.data(), headerBytes.size());
  AppendHeader(out, header);
  const std::uint32_t flags = U32(header, kHeaderSize, kLinkFlagsOffset);
  if ((flags & kHasLinkTargetIdList) != 0) {
    const std::uint32_t listSize = file.ReadValue(2);
    Append(out, "LinkTargetIDList size=0x%02x (%02d)\n", listSize, static_cast<int>(listSize));
    for (int number = 1; !file.AtEnd(); ++number) {
      const std::uint32_t itemSize = file.ReadValue(2);
      if (itemSize == 0) break;
      Append(out, "itemId %d size=0x%02x (%02d)\n", number, itemSize, static_cast<int>(itemSize));
      AppendHexBytes(out, file.Read(itemSize >= 2 ? itemSize - 2 : 0));
    }
  }
  if ((flags & kHasLinkInfo) != 0) {
    std::string block = file.Read(4);
    const std::uint32_t infoSize = U32(reinterpret_cast<const unsigned char*>(block.data()),
                                       static_cast<std::uint32_t>(block.size()), 0);
    if (infoSize > 4) block += file.Read(infoSize - 4);
    AppendLinkInfo(out, block);
  }
  const struct {
    std::uint32_t flag;
    const char* label;
  } strings[] = {{kHasName, "Description "},
                 {kHasRelativePath, "Relative path string "},
                 {kHasWorkingDir, "Working directory "},
                 {kHasArguments, "Command line arguments "},
                 {kHasIconLocation, "Icon filename "}};
  for (const auto& string : strings) {
    if ((flags & string.flag) == 0) continue;
    const std::uint32_t count = file.ReadValue(2);
    const std::string units = file.Read(2ull * count);
    std::string text;
    for (std::size_t i = 0; i < units.size(); i += 2) text.push_back(units[i]);
    AppendQuoted(out, string.label, text);
  }
  for (int number = 1; !file.AtEnd(); ++number) {
    const std::uint32_t blockSize = file.ReadValue(4);
    if (blockSize == 0) break;
    Append(out, "Additionnal information block #%d size=0x%02x (%02d) \n", number, blockSize,
           static_cast<int>(blockSize));
    AppendHexBytes(out, file.Read(blockSize >= 4 ? blockSize - 4 : 0));
  }
  return out;
}

bool PrintLinkInfo(const std::string& path) {
  MemoryBuffer buffer;
  if (!buffer.ReadFromFile(path)) return false;
  std::string out = "Link file: " + path + "\n";
  out += FormatLinkInfo(buffer.Data(), buffer.Size());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace lnk
