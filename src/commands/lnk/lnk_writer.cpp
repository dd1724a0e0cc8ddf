// Writing a link from its record: the header, an ID list built from the
// target path, LinkInfo for a target that exists, the strings and the
// TerminalBlock. No ExtraData is written.
#include <cctype>
#include <limits>
#include <vector>

#include "commands/lnk/lnk.h"
#include "commands/lnk/lnk_format.h"
#include "config/system_helpers.h"
#include "os/file_io.h"
#include "os/paths.h"

namespace lnk {
namespace {

using namespace format;

constexpr unsigned char kRootItem[20] = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A,
                                         0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr unsigned char kFolderDosTime[4] = {0x3A, 0x3E, 0x0E, 0x6B};
constexpr unsigned char kFileDosTime[4] = {0x3A, 0x3E, 0x13, 0x6B};
constexpr std::uint32_t kFileAttributeDirectory = 0x10;
constexpr std::uint32_t kFileAttributeArchive = 0x20;
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kLocalBasePathOffset = 0x2D;
constexpr std::uint32_t kMaxUnitCount = std::numeric_limits<std::uint16_t>::max();

// A byte as the format's 16-bit unit: sign-extended, so 0x80 and above give
// a high byte of 0xFF.
std::uint16_t SignExtendedUnit(char byte) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(byte))); }

bool AppendUnits(MemoryBuffer& out, const std::string& text) {
  for (char byte : text) {
    if (!out.AppendU16(SignExtendedUnit(byte))) return false;
  }
  return true;
}

// One folder or file entry with its extension block; false when it does not
// fit its 16-bit sizes.
bool AppendEntry(MemoryBuffer& list, const std::string& shortName, const std::string& longName, bool isFile) {
  const std::uint64_t itemSize = 40 + shortName.size() + 2 * longName.size();
  if (itemSize > kMaxUnitCount) return false;
  const unsigned char* dosTime = isFile ? kFileDosTime : kFolderDosTime;
  const std::uint32_t start = list.Size();
  bool ok = list.AppendU16(0) && list.AppendByte(isFile ? kFileEntry : kFolderEntry) && list.AppendByte(0) &&
            list.AppendU32(0) && list.AppendBytes(dosTime, 4) &&
            list.AppendU16(static_cast<std::uint16_t>(isFile ? kFileAttributeArchive : kFileAttributeDirectory)) &&
            list.AppendBytes(shortName.data(), static_cast<std::uint32_t>(shortName.size())) && list.AppendByte(0) &&
            list.AppendByte(0);
  const std::uint32_t extension = list.Size();
  ok = ok && list.AppendU16(0) && list.AppendU16(3) && list.AppendBytes("\x04\x00\xEF\xBE", 4) &&
       list.AppendBytes(dosTime, 4) && list.AppendBytes(dosTime, 4) && list.AppendU16(0x0014) && list.AppendU16(0) &&
       AppendUnits(list, longName) && list.AppendU16(0) && list.AppendU16(0x0018);
  if (!ok) return false;
  list.PutU16(extension, static_cast<std::uint16_t>(list.Size() - extension));
  list.PutU16(start, static_cast<std::uint16_t>(list.Size() - start));
  return true;
}

bool AppendString(MemoryBuffer& out, const std::string& text) {
  return out.AppendU16(static_cast<std::uint16_t>(text.size())) && AppendUnits(out, text);
}

bool AppendLinkInfo(MemoryBuffer& out, const std::string& targetPath) {
  const auto length = static_cast<std::uint32_t>(targetPath.size());
  return out.AppendU32(47 + length) && out.AppendU32(kLinkInfoHeaderSize) && out.AppendU32(1) &&
         out.AppendU32(kLinkInfoHeaderSize) && out.AppendU32(kLocalBasePathOffset) && out.AppendU32(0) &&
         out.AppendU32(46 + length) &&
         // VolumeID: size, DRIVE_FIXED, serial 0, label offset, empty label.
         out.AppendU32(0x11) && out.AppendU32(3) && out.AppendU32(0) && out.AppendU32(0x10) && out.AppendByte(0) &&
         out.AppendBytes(targetPath.data(), length) && out.AppendByte(0) && out.AppendByte(0);
}

}  // namespace

MemoryBuffer BuildTargetIdList(const std::string& targetPath) {
  const std::string shortPath = GetShortPathOf(targetPath);
  if (shortPath.empty()) return {};
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(shortPath[0])));
  std::vector<std::string> shortParts, longParts;
  SplitPathComponents(shortPath, shortParts);
  if (shortParts.size() < 3) return {};
  SplitPathComponents(targetPath, longParts);
  if (longParts.size() < 3 || longParts.size() != shortParts.size()) return {};

  MemoryBuffer items;
  const unsigned char driveHead[6] = {0x19, 0x00, kVolumeItem, static_cast<unsigned char>(drive), ':', '\\'};
  const unsigned char driveTail[19] = {};
  bool ok = items.AppendBytes(kRootItem, sizeof kRootItem) && items.AppendBytes(driveHead, sizeof driveHead) &&
            items.AppendBytes(driveTail, sizeof driveTail);
  for (std::size_t i = 1; ok && i < shortParts.size(); ++i) {
    ok = AppendEntry(items, shortParts[i], longParts[i], i + 1 == shortParts.size());
  }
  ok = ok && items.AppendU16(0);  // TerminalID
  if (!ok || items.Size() > kMaxUnitCount) return {};
  MemoryBuffer list;
  if (!list.AppendU16(static_cast<std::uint16_t>(items.Size())) || !list.AppendBytes(items.Data(), items.Size())) {
    return {};
  }
  return list;
}

bool WriteLinkFile(const std::string& linkPath, const LinkData& record) {
  const std::string& target = record.targetPath;
  const bool isFile = CanOpenFile(target);
  const bool isFolder = IsDirectory(target);
  const struct {
    std::uint32_t flag;
    const std::string* text;
  } strings[] = {{kHasName, &record.description},
                 {kHasWorkingDir, &record.workingDirectory},
                 {kHasArguments, &record.arguments},
                 {kHasIconLocation, &record.iconLocation}};
  std::uint32_t flags = kHasLinkTargetIdList | kIsUnicode;
  if (isFile || isFolder) flags |= kHasLinkInfo;
  for (const auto& string : strings) {
    // A count that does not fit its 16 bits would make the link unreadable.
    if (string.text->size() > kMaxUnitCount) return false;
    if (!string.text->empty()) flags |= string.flag;
  }

  const MemoryBuffer idList = BuildTargetIdList(target);
  if (idList.Size() == 0) return false;

  MemoryBuffer out;
  const unsigned char reserved[10] = {};
  bool ok = out.AppendU32(kHeaderSize) && out.AppendBytes(kLinkClsid, sizeof kLinkClsid) && out.AppendU32(flags) &&
            out.AppendU32(kFileAttributeArchive | (isFolder ? kFileAttributeDirectory : 0)) &&
            out.AppendBytes(reserved, 8) && out.AppendBytes(reserved, 8) && out.AppendBytes(reserved, 8) &&
            out.AppendU32(isFile ? static_cast<std::uint32_t>(GetFileSizeByName(target)) : 0) &&
            out.AppendU32(record.iconLocation.empty() ? 0 : static_cast<std::uint32_t>(record.iconIndex)) &&
            out.AppendU32(1) && out.AppendU16(record.hotKey) && out.AppendBytes(reserved, 10);
  ok = ok && out.AppendBytes(idList.Data(), idList.Size());
  if ((flags & kHasLinkInfo) != 0) ok = ok && AppendLinkInfo(out, target);
  for (const auto& string : strings) {
    if ((flags & string.flag) != 0) ok = ok && AppendString(out, *string.text);
  }
  ok = ok && out.AppendU32(0);  // TerminalBlock
  if (!ok) return false;
  const std::string bytes(reinterpret_cast<const char*>(out.Data()), out.Size());
  return os::ReplaceFileAtomically(os::PathFromAnsi(linkPath), bytes, 0644);
}

}  // namespace lnk
