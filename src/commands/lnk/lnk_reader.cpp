// Reading a link into its record, the command line it runs, and the texts
// the dump uses.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "commands/lnk/lnk.h"
#include "commands/lnk/lnk_format.h"
#include "os/codepage.h"

namespace lnk {
namespace {

using namespace format;

// A cursor over the link's bytes; every read checks what is left.
class Reader {
 public:
  Reader(const unsigned char* data, std::uint32_t size) : m_data(data), m_size(size) {}

  std::uint32_t Offset() const { return m_offset; }
  bool Has(std::uint64_t count) const { return m_offset + count <= m_size; }
  bool Skip(std::uint64_t count) {
    if (!Has(count)) return false;
    m_offset += static_cast<std::uint32_t>(count);
    return true;
  }
  bool ReadU16(std::uint16_t& value) {
    if (!Has(2)) return false;
    value = U16(m_data, m_size, m_offset);
    m_offset += 2;
    return true;
  }
  bool ReadU32(std::uint32_t& value) {
    if (!Has(4)) return false;
    value = U32(m_data, m_size, m_offset);
    m_offset += 4;
    return true;
  }
  // A string of StringData: a 16-bit count, then that many 16-bit units,
  // each giving its low byte.
  bool ReadString(std::string& text) {
    std::uint16_t count = 0;
    if (!ReadU16(count) || !Has(2ull * count)) return false;
    text.clear();
    text.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) text.push_back(static_cast<char>(m_data[m_offset + 2u * i]));
    m_offset += 2u * count;
    return true;
  }

 private:
  const unsigned char* m_data;
  std::uint32_t m_size;
  std::uint32_t m_offset = 0;
};

// The long name of a folder or file entry at [item, end): after the nearest
// zero unit found backwards from six bytes before the end, up to the first
// unit whose low byte is zero. False when the entry holds no such unit.
bool EntryLongName(const unsigned char* data, std::uint32_t item, std::uint32_t end, std::string& name) {
  if (end < item + 6) return false;
  std::int64_t unit = static_cast<std::int64_t>(end) - 6;
  while (unit >= item && (data[unit] != 0 || data[unit + 1] != 0)) unit -= 2;
  if (unit < item) return false;
  name.clear();
  for (std::uint32_t at = static_cast<std::uint32_t>(unit) + 2; at + 2 <= end && data[at] != 0; at += 2) {
    name.push_back(static_cast<char>(data[at]));
  }
  return true;
}

// Whether text ends with a separator of its own, not with the second byte
// of a double-byte character that has the backslash's value.
bool EndsWithSeparator(const std::string& text) {
  bool separator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (os::IsCp936LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      ++i;
      separator = false;
    } else {
      separator = text[i] == '\\';
    }
  }
  return separator;
}

// The items of the LinkTargetIDList between start and end.
bool ReadIdList(const unsigned char* data, std::uint32_t start, std::uint32_t end, std::string& targetPath) {
  std::uint32_t item = start;
  bool separated = false;  // whether targetPath ends with a separator
  while (item + 2 <= end) {
    const std::uint16_t itemSize = U16(data, end, item);
    if (itemSize == 0) return true;
    if (itemSize < 3 || itemSize > end - item) return false;
    const std::uint32_t itemEnd = item + itemSize;
    const unsigned char type = data[item + 2];
    if (type == kVolumeItem) {
      const unsigned char* text = data + item + 3;
      const void* zero = std::memchr(text, 0, itemEnd - (item + 3));
      const std::size_t length = zero != nullptr ? static_cast<const unsigned char*>(zero) - text : itemEnd - (item + 3);
      targetPath.assign(reinterpret_cast<const char*>(text), length);
      separated = EndsWithSeparator(targetPath);
    } else if (type == kFolderEntry || type == kFileEntry) {
      std::string name;
      if (!EntryLongName(data, item, itemEnd, name)) return false;
      if (targetPath.empty()) {
        targetPath = ".\\";
      } else if (!separated) {
        targetPath += '\\';
      }
      targetPath += name;
      separated = EndsWithSeparator(name);
    }
    item = itemEnd;
  }
  // The list ended without its TerminalID.
  return false;
}

}  // namespace

bool PassesHeaderTest(const unsigned char* data, std::uint32_t size) {
  return data != nullptr && size > kHeaderSize && U32(data, size, 0) == kHeaderSize &&
         std::memcmp(data + 4, kLinkClsid, sizeof kLinkClsid) == 0;
}

bool ParseLink(const unsigned char* data, std::uint32_t size, LinkData& record, std::uint32_t* extraDataOffset) {
  if (!PassesHeaderTest(data, size)) return false;
  LinkData read = record;
  const std::uint32_t flags = U32(data, size, kLinkFlagsOffset);
  read.iconIndex = static_cast<std::int32_t>(U32(data, size, kIconIndexOffset));
  read.hotKey = U16(data, size, kHotKeyOffset);
  Reader reader(data, size);
  reader.Skip(kHeaderSize);
  if ((flags & kHasLinkTargetIdList) != 0) {
    std::uint16_t listSize = 0;
    if (!reader.ReadU16(listSize) || !reader.Has(listSize)) return false;
    const std::uint32_t start = reader.Offset();
    if (!ReadIdList(data, start, start + listSize, read.targetPath)) return false;
    reader.Skip(listSize);
  }
  if ((flags & kHasLinkInfo) != 0) {
    const std::uint32_t infoSize = U32(data, size, reader.Offset());
    if (!reader.Has(4) || !reader.Skip(infoSize)) return false;
  }
  std::string relativePath;
  const struct {
    std::uint32_t flag;
    std::string* text;
  } strings[] = {{kHasName, &read.description},
                 {kHasRelativePath, &relativePath},
                 {kHasWorkingDir, &read.workingDirectory},
                 {kHasArguments, &read.arguments},
                 {kHasIconLocation, &read.iconLocation}};
  for (const auto& string : strings) {
    if ((flags & string.flag) != 0 && !reader.ReadString(*string.text)) return false;
  }
  record = std::move(read);
  if (extraDataOffset != nullptr) *extraDataOffset = reader.Offset();
  return true;
}

bool ReadLinkFile(const std::string& path, LinkData& record) {
  MemoryBuffer buffer;
  if (!buffer.ReadFromFile(path)) return false;
  return ParseLink(buffer.Data(), buffer.Size(), record);
}

bool IsLinkFile(const std::string& path) {
  MemoryBuffer buffer;
  return buffer.ReadFromFile(path) && PassesHeaderTest(buffer.Data(), buffer.Size());
}

std::string GetLinkTarget(const std::string& path) {
  LinkData record;
  if (!ReadLinkFile(path, record)) record = LinkData();
  std::string command;
  const std::string& target = record.targetPath;
  if (target.size() >= 3 && target[1] == ':') {
    command = target;
  } else {
    command = record.workingDirectory;
    // A relative target without a working folder stays relative.
    if (!command.empty() && command.back() != '\\' && command.back() != '/') command += '\\';
    const bool dotted = target.size() >= 2 && target[0] == '.' && (target[1] == '\\' || target[1] == '/');
    command += dotted ? target.substr(2) : target;
  }
  if (!record.arguments.empty()) command += " " + record.arguments;
  return command;
}

std::string GetVersion() { return "0.1.0"; }

std::string HotKeyToText(std::uint16_t hotKey) {
  const unsigned modifiers = hotKey >> 8;
  const unsigned key = hotKey & 0xFF;
  std::string text;
  const struct {
    unsigned bit;
    const char* label;
  } names[] = {{0x02, "CTRL +"}, {0x04, "ALT +"}, {0x01, "SHIFT +"}};
  for (const auto& name : names) {
    if ((modifiers & name.bit) == 0) continue;
    if (!text.empty()) text += ' ';
    text += name.label;
  }
  if (!text.empty()) text += ' ';
  if (key >= 0x30 && key <= 0x5A) {
    text += static_cast<char>(key);
  } else if (key >= 0x70 && key <= 0x7B) {
    text += "F" + std::to_string(key - 0x70 + 1);
  } else if (key == 0x90) {
    text += "Numlock";
  } else if (key == 0x91) {
    text += "ScroolLock";
  }
  return text;
}

std::string FileTimeToText(const FileTime& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.highDateTime) << 32) | time.lowDateTime;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  const auto seconds = static_cast<time_t>(static_cast<std::int64_t>(ticks / 10000000) - kSecondsFrom1601To1970);
  const int milliseconds = static_cast<int>((ticks / 10000) % 1000);
  tzset();
  struct tm local {};
  char text[64] = "0000-00-00 00:00:00.000";
  if (localtime_r(&seconds, &local) != nullptr) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
  }
  return text;
}

}  // namespace lnk
