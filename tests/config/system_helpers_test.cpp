#include "config/system_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "os/codepage.h"
#include "os/drives.h"
#include "os/paths.h"
#include "os/system_info.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(GetMacAddressTest, FormatsTheFirstAdapterWithHyphens) {
  os::SetAdapterMacAddressForTesting(os::MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  EXPECT_EQ(GetMacAddress(), L"00-1A-2B-3C-4D-5E");
  os::SetAdapterMacAddressForTesting(os::MacAddress{0xFF, 0xEE, 0x0A, 0xB0, 0x01, 0x10});
  EXPECT_EQ(GetMacAddress(), L"FF-EE-0A-B0-01-10");
  os::ResetAdapterMacAddressForTesting();
}

TEST(GetMacAddressTest, NoAdapterGivesEmptyText) {
  os::SetAdapterMacAddressForTesting(std::nullopt);
  EXPECT_EQ(GetMacAddress(), L"");
  os::ResetAdapterMacAddressForTesting();
}

TEST(FileExistsTest, FilesAndFoldersExist) {
  testsupport::TempFolder folder;
  const std::filesystem::path file = folder / "settings.ini";
  testsupport::WriteFileBytes(file, "x");

  EXPECT_TRUE(FileExists(folder.path().string()));
  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_FALSE(FileExists((folder / "missing.ini").string()));
  EXPECT_FALSE(FileExists(""));
}

TEST(FileExistsTest, PathIsCodePage936Text) {
  testsupport::TempFolder folder;
  const std::filesystem::path chinese = folder / "模型";  // UTF-8 on disk
  std::filesystem::create_directory(chinese);

  EXPECT_TRUE(FileExists(os::EncodeCp936(os::DecodeUtf8(chinese.string()))));
}

TEST(GetProgramDataFolderTest, CreatesTheFolderAndAnswersInUtf8) {
  testsupport::ScopedProgramFolders folders;
  // Korean lies outside code page 936.
  const std::filesystem::path data = folders.machineData() / "데이터" / "앱";
  os::SetMachineDataFolderForTesting(data);

  const std::string folder = GetProgramDataFolder();

  EXPECT_EQ(folder, data.string());
  EXPECT_NE(folder.find("\xEB\x8D\xB0\xEC\x9D\xB4\xED\x84\xB0"), std::string::npos);  // 데이터 in UTF-8
  EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(GetProgramDataFolderTest, FolderThatCannotBeMadeRaises) {
  testsupport::ScopedProgramFolders folders;
  testsupport::WriteFileBytes(folders.machineData() / "file", "x");
  os::SetMachineDataFolderForTesting(folders.machineData() / "file" / "below");

  try {
    GetProgramDataFolder();
    FAIL() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "ProgramData could not be found");
  }
}

// The probes here only ever reach 127.0.0.1.
class CanOpenUrlTest : public ::testing::Test {
 protected:
  CanOpenUrlTest() { testsupport::ClearProxyEnvironment(); }

  testsupport::LocalHttpServer server_{404};
};

TEST_F(CanOpenUrlTest, ErrorStatusStillOpens) {
  const os::InternetSession session{std::string(kProbeAgentName), 1s, 2s};
  EXPECT_TRUE(CanOpenUrl(session, L"http://127.0.0.1:" + std::to_wstring(server_.port()) + L"/"));
}

TEST_F(CanOpenUrlTest, UnresolvableNameDoesNotOpen) {
  const os::InternetSession session{std::string(kProbeAgentName), 1s, 2s};
  EXPECT_FALSE(CanOpenUrl(session, L"http://no-such-host.invalid/"));
}

}  // namespace

namespace {

TEST(PathHelpersTest, ShortPathsAndComponents) {
  const std::vector<std::pair<std::string, std::string>> shortCases = {
      {"C:\\Tools\\a.exe", "C:\\Tools\\a.exe"},
      {"C:/Program Files/Long Name App.exe", "C:\\PROGRA~1\\LONGNA~1.EXE"},
      {"C:\\a b.txt", "C:\\AB~1.TXT"},                                 // a blank shortens a short name too
      {"C:\\exactly12.ab\\thirteen1.abc", "C:\\exactly12.ab\\THIRTE~1.ABC"},
      {"C:\\\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6", "C:\\\xD6\xD0\xCE\xC4\xD6\xD0~1"},  // whole characters
      {"", ""},
  };
  for (const auto& [path, shortPath] : shortCases) EXPECT_EQ(GetShortPathOf(path), shortPath) << path;

  std::vector<std::string> parts{"stale"};
  SplitPathComponents("\\\\C:\\a//b\\", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"C:", "a", "b"}));
  SplitPathComponents("C:\\\xB1\x5C\\x", parts);  // 0x5C is the trail byte of a character here
  EXPECT_EQ(parts, (std::vector<std::string>{"C:", "\xB1\x5C", "x"}));
}

TEST(PathHelpersTest, FilesFoldersAndSizesThroughAMappedDrive) {
  testsupport::TempFolder drive;
  std::filesystem::create_directories(drive / "Tools");
  testsupport::WriteFileBytes(drive / "Tools" / "a.exe", "12345");
  os::MapDrive('c', drive.path());
  struct Case {
    std::string path;
    bool canOpen, isDirectory;
    std::int64_t size;
  };
  const std::vector<Case> cases = {
      {"C:\\Tools\\a.exe", true, false, 5},
      {"c:/Tools/a.exe", true, false, 5},
      {"C:\\Tools", false, true, 0},
      {"C:\\", false, true, 0},
      {"C:\\Tools\\missing.exe", false, false, 0},
      {"D:\\Tools\\a.exe", false, false, 0},  // not mapped
      {"", false, false, 0},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    EXPECT_EQ(CanOpenFile(c.path), c.canOpen) << c.path;
    EXPECT_EQ(IsDirectory(c.path), c.isDirectory) << c.path;
    EXPECT_EQ(GetFileSizeByName(c.path), c.size) << c.path;
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  os::UnmapAllDrives();
  EXPECT_FALSE(CanOpenFile("C:\\Tools\\a.exe"));
}

}  // namespace
