#include "commands/lnk/lnk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/drives.h"
#include "support/temp_folder.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Unhex(std::string text) {
  std::string out;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// Drive C: mapped to a fresh folder for each test.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { os::MapDrive('C', drive_.path()); }
  void TearDown() override { os::UnmapAllDrives(); }

  std::string LinkPath() const { return (links_ / "test.lnk").string(); }
  std::string WriteAndRead(const lnk::LinkData& record) {
    EXPECT_TRUE(lnk::WriteLinkFile(LinkPath(), record));
    return testsupport::ReadFileBytes(LinkPath());
  }
  // Bytes to a link file, read back into a fresh record.
  bool Parse(const std::string& bytes, lnk::LinkData& record) {
    testsupport::WriteFileBytes(links_ / "input.lnk", bytes);
    return lnk::ReadLinkFile((links_ / "input.lnk").string(), record);
  }

  testsupport::TempFolder drive_;
  testsupport::TempFolder links_;
};

const char* const kHeaderStart = "4C000000 0114020000000000C000000000000046";
const char* const kIdListOfToolsAExe =
    "9D00"
    "14001F50E04FD020EA3A6910A2D808002B30309D"
    "19002F433A5C" "00000000000000000000000000000000000000"
    "3700 3100 00000000 3A3E0E6B 1000 546F6F6C7300 00"
    "2200 0300 0400EFBE 3A3E0E6B 3A3E0E6B 1400 0000 54006F006F006C007300 0000 1800"
    "3700 3200 00000000 3A3E136B 2000 612E65786500 00"
    "2200 0300 0400EFBE 3A3E136B 3A3E136B 1400 0000 61002E00650078006500 0000 1800"
    "0000";

TEST_F(LinkTest, AnExistingProgramOnAMappedDriveGivesTheGoldenBytes) {
  std::filesystem::create_directories(drive_ / "Tools");
  testsupport::WriteFileBytes(drive_ / "Tools" / "a.exe", "12345");
  lnk::LinkData record;
  record.targetPath = "C:\\Tools\\a.exe";
  record.iconIndex = 7;  // no icon location: written as 0
  const std::string expected = Unhex(std::string(kHeaderStart) +
                                     "83000000 20000000" + std::string(48, '0') +
                                     "05000000 00000000 01000000 0000 00000000000000000000" + kIdListOfToolsAExe +
                                     "3D000000 1C000000 01000000 1C000000 2D000000 00000000 3C000000"
                                     "11000000 03000000 00000000 10000000 00"
                                     "433A5C546F6F6C735C612E65786500 00"
                                     "00000000");
  EXPECT_EQ(Hex(WriteAndRead(record)), Hex(expected));
}

TEST_F(LinkTest, AMissingTargetHasNoLinkInfoAndShortNamesByTheComponentRule) {
  lnk::LinkData record;
  record.targetPath = "C:\\Program Files\\Long Name App.exe";
  record.description = "\xD6\xD0";  // each byte sign-extended to its unit
  const std::string bytes = WriteAndRead(record);
  EXPECT_NE(bytes.find(std::string("\x02\x00\xD6\xFF\xD0\xFF", 6)), std::string::npos);
  EXPECT_EQ(U32At(bytes, 20), 0x85u);  // HasLinkTargetIDList | HasName | IsUnicode
  EXPECT_EQ(U32At(bytes, 24), 0x20u);
  EXPECT_EQ(U32At(bytes, 52), 0u);
  EXPECT_NE(bytes.find("PROGRA~1"), std::string::npos);
  EXPECT_NE(bytes.find("LONGNA~1.EXE"), std::string::npos);
  // ID list, the name, then the TerminalBlock: no LinkInfo.
  const std::size_t listSize = static_cast<unsigned char>(bytes[76]) | static_cast<unsigned char>(bytes[77]) << 8;
  EXPECT_EQ(bytes.size(), 76 + 2 + listSize + 2 + 4 + 4);
}

TEST_F(LinkTest, AFolderTargetIsMarkedAsAFolderWhileItsLastEntryStaysAFileEntry) {
  std::filesystem::create_directories(drive_ / "Tools" / "Sub");
  lnk::LinkData record;
  record.targetPath = "C:\\Tools\\Sub";
  const std::string bytes = WriteAndRead(record);
  EXPECT_EQ(U32At(bytes, 20), 0x83u);
  EXPECT_EQ(U32At(bytes, 24), 0x30u);
  EXPECT_EQ(U32At(bytes, 52), 0u);
  const std::size_t lastEntry = 78 + 20 + 25 + (40 + 5 + 10);
  EXPECT_EQ(static_cast<unsigned char>(bytes[lastEntry + 2]), 0x32);
  EXPECT_EQ(static_cast<unsigned char>(bytes[lastEntry + 12]), 0x20);
}

TEST_F(LinkTest, PathsThatCannotBeExpressedWriteNoFile) {
  for (const char* target : {"C:\\a.txt", "", "C:"}) {
    lnk::LinkData record;
    record.targetPath = target;
    EXPECT_FALSE(lnk::WriteLinkFile(LinkPath(), record)) << target;
    EXPECT_FALSE(std::filesystem::exists(LinkPath())) << target;
  }
}

TEST_F(LinkTest, AFailedWriteReportsFalseAndKeepsTheOldFile) {
  lnk::LinkData record;
  record.targetPath = "C:\\Tools\\a.exe";
  EXPECT_FALSE(lnk::WriteLinkFile((links_ / "no such folder" / "x.lnk").string(), record));
  testsupport::WriteFileBytes(LinkPath(), "old");
  record.description = std::string(70000, 'x');  // its count cannot hold the length
  EXPECT_FALSE(lnk::WriteLinkFile(LinkPath(), record));
  EXPECT_EQ(testsupport::ReadFileBytes(LinkPath()), "old");
}

TEST_F(LinkTest, AWrittenLinkReadsBackWithItsTexts) {
  testsupport::WriteFileBytes(drive_ / "a.exe", "x");
  std::filesystem::create_directories(drive_ / "Tools");
  testsupport::WriteFileBytes(drive_ / "Tools" / "a.exe", "x");
  struct Case {
    std::string target, description, workingDirectory, arguments, iconLocation;
    std::int32_t iconIndex;
    std::uint16_t hotKey;
  };
  const std::vector<Case> cases = {
      {"C:\\Tools\\a.exe", "", "", "", "", 0, 0},
      {"C:\\Tools\\a.exe", "A tool", "C:\\Tools", "--x \"y z\"", "C:\\Tools\\a.exe", 3, 0x0641},
      {"C:\\Missing Folder\\Sub\\b c.exe", "\xD6\xD0\xCE\xC4", "", "\xB2\xE2", "", 0, 0x0270},  // code page 936 bytes
      // A folder whose last character's second byte is the backslash's.
      {"C:\\\xFB\\\\b.exe", "", "", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    lnk::LinkData written;
    written.targetPath = c.target;
    written.description = c.description;
    written.workingDirectory = c.workingDirectory;
    written.arguments = c.arguments;
    written.iconLocation = c.iconLocation;
    written.iconIndex = c.iconIndex;
    written.hotKey = c.hotKey;
    ASSERT_TRUE(lnk::WriteLinkFile(LinkPath(), written)) << c.target;
    lnk::LinkData read;
    ASSERT_TRUE(lnk::ReadLinkFile(LinkPath(), read)) << c.target;
    EXPECT_EQ(read.targetPath, c.target);
    EXPECT_EQ(read.description, c.description);
    EXPECT_EQ(read.workingDirectory, c.workingDirectory);
    EXPECT_EQ(read.arguments, c.arguments);
    EXPECT_EQ(read.iconLocation, c.iconLocation);
    EXPECT_EQ(read.iconIndex, c.iconIndex);
    EXPECT_EQ(read.hotKey, c.hotKey);
  }
}

// A header with the given flags, then the body.
std::string Link(std::uint32_t flags, const std::string& body) {
  std::string header = Unhex(kHeaderStart);
  for (int i = 0; i < 4; ++i) header += static_cast<char>(flags >> (8 * i));
  header += std::string(76 - header.size(), '\0');
  return header + body;
}

std::string U16(std::uint16_t value) { return std::string{static_cast<char>(value), static_cast<char>(value >> 8)}; }

std::string Units(const std::string& text) {
  std::string out = U16(static_cast<std::uint16_t>(text.size()));
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

std::string IdList(const std::vector<std::string>& items) {
  std::string body;
  for (const std::string& item : items) body += item;
  body += U16(0);
  return U16(static_cast<std::uint16_t>(body.size())) + body;
}

std::string VolumeItem(const std::string& root) {
  std::string item = "\x2F" + root + std::string(1, '\0');
  return U16(static_cast<std::uint16_t>(item.size() + 2)) + item;
}

// A file entry laid out as the writer lays it out.
std::string FileEntry(const std::string& name) {
  std::string item = std::string("\x32\0", 2) + std::string(10, '\0') + name + std::string(2, '\0');
  std::string extension = U16(3) + "\x04\x00\xEF\xBE" + std::string(8, '\0') + U16(0x14) + U16(0);
  for (char c : name) extension += std::string{c, '\0'};
  extension += U16(0) + U16(0x18);
  item += U16(static_cast<std::uint16_t>(extension.size() + 2)) + extension;
  return U16(static_cast<std::uint16_t>(item.size() + 2)) + item;
}

std::string RootItem() { return Unhex("14001F50E04FD020EA3A6910A2D808002B30309D"); }

TEST_F(LinkTest, TargetsAndCommandLinesOfHandMadeLinks) {
  const std::string linkInfo = std::string("\x08\0\0\0", 4) + "ABCD";  // LinkInfoSize 8
  struct Case {
    const char* what;
    std::string bytes;
    std::string targetPath;
    std::string commandLine;
  };
  const std::vector<Case> cases = {
      {"root and volume", Link(0x81, IdList({RootItem(), VolumeItem("C:\\")})), "C:\\", "C:\\"},
      {"entries without a volume", Link(0x91, IdList({FileEntry("dir"), FileEntry("b.exe")}) + Units("D:\\Work")),
       ".\\dir\\b.exe", "D:\\Work\\dir\\b.exe"},
      {"arguments", Link(0xA1, IdList({VolumeItem("C:\\"), FileEntry("a.exe")}) + Units("-v 1")), "C:\\a.exe",
       "C:\\a.exe -v 1"},
      {"strings after LinkInfo", Link(0xA3, IdList({VolumeItem("C:\\"), FileEntry("a.exe")}) + linkInfo + Units("x")),
       "C:\\a.exe", "C:\\a.exe x"},
      {"no working folder", Link(0x81, IdList({FileEntry("b.exe")})), ".\\b.exe", "b.exe"},
  };
  for (const Case& c : cases) {
    lnk::LinkData record;
    ASSERT_TRUE(Parse(c.bytes, record)) << c.what;
    EXPECT_EQ(record.targetPath, c.targetPath) << c.what;
    EXPECT_EQ(lnk::GetLinkTarget((links_ / "input.lnk").string()), c.commandLine) << c.what;
  }
}

TEST_F(LinkTest, MalformedLinksAreRejectedWhole) {
  const std::string good = Link(0xA1, IdList({VolumeItem("C:\\"), FileEntry("a.exe")}) + Units("-v"));
  std::string badClsid = good;
  badClsid[10] ^= 1;
  std::string itemPastList = good;
  itemPastList[78] = '\x7F';  // first item larger than the list
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"76 bytes only", good.substr(0, 76)},
      {"header size not 76", std::string("\x4D") + good.substr(1)},
      {"wrong CLSID", badClsid},
      {"list longer than the file", Link(0x01, U16(400) + RootItem())},
      {"item past its list", itemPastList},
      {"list without its terminal", Link(0x01, U16(20) + RootItem())},
      {"string cut short", good.substr(0, good.size() - 1)},
      {"LinkInfo past the end", Link(0x03, IdList({RootItem()}) + std::string("\xFF\0\0\0", 4))},
      {"item smaller than its type", Link(0x01, U16(4) + U16(2) + U16(0))},
  };
  for (const Case& c : cases) {
    lnk::LinkData record;
    record.description = "kept";
    EXPECT_FALSE(Parse(c.bytes, record)) << c.what;
    EXPECT_EQ(record.description, "kept") << c.what;
    EXPECT_EQ(record.targetPath, "") << c.what;
  }
  EXPECT_FALSE(lnk::IsLinkFile((links_ / "none.lnk").string()));
  testsupport::WriteFileBytes(links_ / "good.lnk", good);
  EXPECT_TRUE(lnk::IsLinkFile((links_ / "good.lnk").string()));
}

TEST(LinkTextsTest, HotKeys) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0x0270, "CTRL + F1"}, {0x0091, "ScroolLock"}, {0x0041, "A"},       {0x064B, "CTRL + ALT + K"},
      {0x077B, "CTRL + ALT + SHIFT + F12"},           {0x0190, "SHIFT + Numlock"}, {0x0220, "CTRL + "},
  };
  for (const auto& [hotKey, text] : cases) EXPECT_EQ(lnk::HotKeyToText(hotKey), text) << std::hex << hotKey;
}

TEST(LinkTextsTest, FileTimesInTheLocalTimeOfTz) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  // 2024-01-02 03:04:05.678 UTC.
  const std::uint64_t ticks = (1704164645ull + 11644473600ull) * 10000000ull + 6780000ull;
  const lnk::FileTime time{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(lnk::FileTimeToText(time), "2024-01-02 03:04:05.678");
  setenv("TZ", "Asia/Shanghai", 1);
  EXPECT_EQ(lnk::FileTimeToText(time), "2024-01-02 11:04:05.678");
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  EXPECT_EQ(lnk::GetVersion(), "0.1.0");
}

TEST_F(LinkTest, TheDumpShowsEachPartAndStopsAtTheEnd) {
  testsupport::WriteFileBytes(drive_ / "a.exe", "x");
  std::filesystem::create_directories(drive_ / "Tools");
  testsupport::WriteFileBytes(drive_ / "Tools" / "a.exe", "12345");
  lnk::LinkData record;
  record.targetPath = "C:\\Tools\\a.exe";
  record.arguments = "-v";
  record.hotKey = 0x0270;
  const std::string bytes = WriteAndRead(record);
  const std::string dump =
      lnk::FormatLinkInfo(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  for (const char* line : {"HeaderSize: 76\n", "LinkCLSID: 0x01 0x14 0x02 0x00 \n", "HotKey    = 0x0270 (CTRL + F1)\n",
                           "LinkTargetIDList size=0x9d (157)\n", "itemId 4 size=0x37 (55)\n",
                           "basePath = \"C:\\Tools\\a.exe\" \n", "LNK_LOCAL_VOLUME_TABLE:\n",
                           "Command line arguments = \"-v\" \n", "FileSize = 0x0005\n"}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  }
  EXPECT_EQ(dump.find("Additionnal information block"), std::string::npos);
  // Cut anywhere, the dump still ends.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
    lnk::FormatLinkInfo(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::uint32_t>(cut));
  }
  EXPECT_FALSE(lnk::PrintLinkInfo((links_ / "missing.lnk").string()));
}

}  // namespace
