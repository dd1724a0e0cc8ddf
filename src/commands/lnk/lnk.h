// lnk: reading and writing Windows shell-link files (.lnk), in the layout
// the published shell-link format fixes (ShellLinkHeader, LinkTargetIDList,
// LinkInfo, StringData, ExtraData; all numbers little-endian). Texts are
// narrow, in the system code page (936); paths may name a mapped drive.
//
// The reader takes outside input: every size is checked against its item
// and the file, and a link that ends early or whose sizes point outside is
// rejected whole.
#pragma once

#include <cstdint>
#include <string>

namespace lnk {

// A growable block of bytes that the buffer owns. Every change of size
// takes a new block; operations that can run out of memory return false.
class MemoryBuffer {
 public:
  MemoryBuffer() = default;
  explicit MemoryBuffer(std::uint32_t size);
  MemoryBuffer(const MemoryBuffer& other);
  MemoryBuffer& operator=(const MemoryBuffer& other);
  virtual ~MemoryBuffer();

  bool CopyFrom(const MemoryBuffer& other);
  // A new block of n bytes, contents undefined.
  bool Allocate(std::uint32_t n);
  // A new block of n bytes holding the first min(old size, n) bytes.
  bool Resize(std::uint32_t n);
  void Release();
  unsigned char* Data() const { return m_data; }
  std::uint32_t Size() const { return m_size; }
  // The whole file; false when it does not open, is no regular file, is
  // larger than kMaxFileBytes or memory runs out.
  bool ReadFromFile(const std::string& path);

  // Appends in little-endian order, growing with Resize; false when memory
  // runs out or the size would pass 4 GiB.
  bool AppendByte(std::uint8_t value);
  bool AppendU16(std::uint16_t value);
  bool AppendU32(std::uint32_t value);
  bool AppendBytes(const void* bytes, std::uint32_t count);
  // Writes a 16-bit value at an offset already inside the buffer.
  void PutU16(std::uint32_t offset, std::uint16_t value);

  // Link files are small; anything larger is no link.
  static constexpr std::uint32_t kMaxFileBytes = 4u << 20;

 private:
  unsigned char* m_data = nullptr;
  std::uint32_t m_size = 0;
};

// What a link says.
struct LinkData {
  std::string targetPath;
  std::string arguments;         // COMMAND_LINE_ARGUMENTS
  std::string description;       // NAME_STRING
  std::string workingDirectory;  // WORKING_DIR
  std::string iconLocation;      // ICON_LOCATION
  std::int32_t iconIndex = 0;
  // Low byte the virtual-key code, high byte 0x01 Shift, 0x02 Ctrl, 0x04 Alt.
  std::uint16_t hotKey = 0;
};

// A FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
struct FileTime {
  std::uint32_t lowDateTime = 0;
  std::uint32_t highDateTime = 0;
};

// Reads the link at the path into the record; false when the file does not
// open, fails the header test or is malformed (the record is then left as
// it was). Fields the link does not carry keep the record's values.
bool ReadLinkFile(const std::string& path, LinkData& record);
// The same over bytes in memory; on success extraDataOffset, when given,
// receives where ExtraData begins.
bool ParseLink(const unsigned char* data, std::uint32_t size, LinkData& record,
               std::uint32_t* extraDataOffset = nullptr);
// The command line the link runs; empty for a link that does not read.
std::string GetLinkTarget(const std::string& path);
// True when the file reads and passes the header test.
bool IsLinkFile(const std::string& path);
// The header test: more than 76 bytes, HeaderSize 76 and the link CLSID.
bool PassesHeaderTest(const unsigned char* data, std::uint32_t size);
// Prints a dump of the link to standard output; false when the file does
// not open.
bool PrintLinkInfo(const std::string& path);
// The dump's text over bytes in memory (what PrintLinkInfo prints after its
// first line).
std::string FormatLinkInfo(const unsigned char* data, std::uint32_t size);
std::string GetVersion();
// "CTRL + ALT + K" and the like.
std::string HotKeyToText(std::uint16_t hotKey);
// Local time (the TZ environment) as "YYYY-MM-DD hh:mm:ss.mmm".
std::string FileTimeToText(const FileTime& time);

// Writes the link file from the record, whole: a failure leaves no partial
// file and an existing file unchanged. False when the ID list cannot be
// built, a text is too long for the format, or the file cannot be written.
bool WriteLinkFile(const std::string& linkPath, const LinkData& record);
// The complete LinkTargetIDList (IDListSize and items) of a drive path such
// as "C:\Tools\a.exe"; empty when the path cannot be expressed.
MemoryBuffer BuildTargetIdList(const std::string& targetPath);

}  // namespace lnk
