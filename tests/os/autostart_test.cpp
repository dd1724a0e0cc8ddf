#include "os/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

class AutostartTest : public ::testing::Test {
 protected:
  std::filesystem::path EntryFile(const std::string& name) const {
    return folders_.userConfig() / "autostart" / (name + ".desktop");
  }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(AutostartTest, EntryRunsTheQuotedExecutableWithItsArguments) {
  const std::filesystem::path exe = folders_.program() / "my \"talvex\" 100%" / "talvex";

  ASSERT_TRUE(os::SetAutostartEntry("official", exe, " -auto"));

  // The path is quoted with the quote escaped, the '%' doubled so it is no
  // field code, and each backslash doubled once more for the string value.
  EXPECT_EQ(testsupport::ReadFileBytes(EntryFile("official")),
            "[Desktop Entry]\nType=Application\nName=Talvex\nExec=\"" + folders_.program().string() +
                "/my \\\\\"talvex\\\\\" 100%%/talvex\" -auto\nX-GNOME-Autostart-enabled=true\n");
}

TEST_F(AutostartTest, ShellCharactersInThePathAreEscaped) {
  const std::filesystem::path exe = folders_.program() / "a$b`c\\d" / "talvex";

  ASSERT_TRUE(os::SetAutostartEntry("official", exe, "-auto"));

  const std::string entry = testsupport::ReadFileBytes(EntryFile("official"));
  EXPECT_NE(entry.find("/a\\\\$b\\\\`c\\\\\\\\d/talvex\" -auto\n"), std::string::npos) << entry;
}

TEST_F(AutostartTest, SettingAgainReplacesTheEntryWhole) {
  ASSERT_TRUE(os::SetAutostartEntry("official", "/opt/old/talvex", "-auto"));
  ASSERT_TRUE(os::SetAutostartEntry("official", "/opt/new/talvex", "-auto"));

  const std::string entry = testsupport::ReadFileBytes(EntryFile("official"));
  EXPECT_NE(entry.find("Exec=\"/opt/new/talvex\" -auto\n"), std::string::npos);
  EXPECT_EQ(entry.find("/opt/old/"), std::string::npos);
  // Only the entry is left: no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders_.userConfig() / "autostart"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(AutostartTest, LineBreakInThePathIsRefused) {
  EXPECT_FALSE(os::SetAutostartEntry("official", "/opt/x\nExec=/tmp/planted", "-auto"));
  EXPECT_FALSE(std::filesystem::exists(EntryFile("official")));
}

TEST_F(AutostartTest, UnwritableFolderFails) {
  // A file where the autostart folder should be.
  testsupport::WriteFileBytes(folders_.userConfig() / "autostart", "not a folder");
  EXPECT_FALSE(os::SetAutostartEntry("official", "/opt/talvex", "-auto"));
}

TEST_F(AutostartTest, ClearRemovesTheEntryAndAcceptsAMissingOne) {
  ASSERT_TRUE(os::SetAutostartEntry("official", "/opt/talvex", "-auto"));

  EXPECT_TRUE(os::ClearAutostartEntry("official"));
  EXPECT_FALSE(std::filesystem::exists(EntryFile("official")));
  EXPECT_TRUE(os::ClearAutostartEntry("official"));
}

TEST_F(AutostartTest, ClearFailsWhenTheEntryCannotBeRemoved) {
  // A folder that holds a file stands where the entry should be.
  std::filesystem::create_directories(EntryFile("official"));
  testsupport::WriteFileBytes(EntryFile("official") / "keep", "x");

  EXPECT_FALSE(os::ClearAutostartEntry("official"));
}

TEST_F(AutostartTest, UnsafeChannelWritesTheFallbackEntry) {
  ASSERT_TRUE(os::SetAutostartEntry("../escape", "/opt/talvex", "-auto"));
  EXPECT_TRUE(std::filesystem::exists(EntryFile("talvex")));
  EXPECT_FALSE(std::filesystem::exists(folders_.userConfig() / "escape.desktop"));
}

struct ChannelCase {
  std::string channel;
  std::string fileName;
};

void PrintTo(const ChannelCase& channel, std::ostream* out) { *out << ::testing::PrintToString(channel.channel); }

class SafeChannelFileNameTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(SafeChannelFileNameTest, MapsToAPlainFileName) {
  EXPECT_EQ(os::SafeChannelFileName(GetParam().channel), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Channels, SafeChannelFileNameTest,
                         ::testing::Values(ChannelCase{"", "talvex"}, ChannelCase{".", "talvex"},
                                           ChannelCase{"..", "talvex"}, ChannelCase{"a/b", "talvex"},
                                           ChannelCase{"a\\b", "talvex"}, ChannelCase{"a\nb", "talvex"},
                                           ChannelCase{"\xC3(", "talvex"},
                                           ChannelCase{std::string(201, 'x'), "talvex"},
                                           ChannelCase{std::string(200, 'x'), std::string(200, 'x')},
                                           ChannelCase{"ok-name", "ok-name"}, ChannelCase{"..name", "..name"},
                                           ChannelCase{"渠道", "渠道"}));

TEST(ExecutablePathTest, IsTheRunningTestBinary) {
  const std::filesystem::path path = os::ExecutablePath();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "talvex_os_tests");
}

}  // namespace
