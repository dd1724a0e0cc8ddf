#include "os/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "os/module_resource.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A reader that blocked would hang the test, not fail it: each case opens
// something that blocks or never ends when read naively.
TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheBound) {
  testsupport::TempFolder folder;
  testsupport::WriteFileBytes(folder / "file", "12345");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "device");
  fs::create_symlink(folder / "file", folder / "link");
  fs::create_directory(folder / "folder");

  EXPECT_EQ(os::ReadRegularFile(folder / "file", 5), "12345");
  EXPECT_EQ(os::ReadRegularFile(folder / "link", 5), "12345");
  EXPECT_EQ(os::ReadRegularFile(folder / "file", 4), std::nullopt);
  EXPECT_EQ(os::ReadRegularFile(folder / "fifo", 1 << 20), std::nullopt);
  EXPECT_EQ(os::ReadRegularFile(folder / "device", 1 << 20), std::nullopt);
  EXPECT_EQ(os::ReadRegularFile(folder / "folder", 1 << 20), std::nullopt);
  EXPECT_EQ(os::ReadRegularFile(folder / "absent", 1 << 20), std::nullopt);
}

TEST(LoadModuleResource, AFifoInTheSkinsPlaceDoesNotHangStartUp) {
  testsupport::ScopedProgramFolders folders;
  fs::create_directory(folders.program() / "resources");
  const fs::path skin = folders.program() / "resources" / "IDR_ZIPRES.ZIPRES";
  ASSERT_EQ(mkfifo(skin.c_str(), 0600), 0);
  EXPECT_EQ(os::LoadModuleResource("IDR_ZIPRES", "ZIPRES"), std::nullopt);

  fs::remove(skin);
  testsupport::WriteFileBytes(skin, "PK");
  EXPECT_EQ(os::LoadModuleResource("IDR_ZIPRES", "ZIPRES"), "PK");
  EXPECT_EQ(os::LoadModuleResource("../resources/IDR_ZIPRES", "ZIPRES"), std::nullopt);
}

}  // namespace
