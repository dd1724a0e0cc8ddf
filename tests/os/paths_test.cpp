#include "os/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "os/codepage.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kZhongCp936 = "\xD6\xD0";      // U+4E2D
const std::string kZhongUtf8 = "\xE4\xB8\xAD";   // U+4E2D

TEST(PathFromAnsi, DecodesCp936AndAcceptsBothSeparators) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\b/c.ini", "a/b/c.ini"},
      {"/tmp\\" + kZhongCp936 + "\\custom.ini", "/tmp/" + kZhongUtf8 + "/custom.ini"},
      // U+4E57 is "\x81\x5C" in code page 936: its trail byte is no separator.
      {"x\\\x81\x5C", "x/" + os::EncodeUtf8(L"\u4E57")},
      // Not code page 936: kept as raw bytes, only the separator changes.
      {"bad\xFF\\name", "bad\xFF/name"},
  };
  for (const auto& [ansi, expected] : cases) EXPECT_EQ(os::PathFromAnsi(ansi).string(), expected) << ansi;
}

TEST(PathFromWide, EncodesUtf8AndAcceptsBothSeparators) {
  EXPECT_EQ(os::PathFromWide(L"C\\\u4E2D/x.ini").string(), "C/" + kZhongUtf8 + "/x.ini");
}

TEST(PathTo, ConvertsBackToNarrowAndWideText) {
  const fs::path path("/tmp/" + kZhongUtf8 + "/custom.ini");
  EXPECT_EQ(os::PathToAnsi(path), "/tmp/" + kZhongCp936 + "/custom.ini");
  EXPECT_EQ(os::PathToWide(path), L"/tmp/\u4E2D/custom.ini");
  EXPECT_EQ(os::PathFromAnsi(os::PathToAnsi(path)), path);
  EXPECT_EQ(os::PathFromWide(os::PathToWide(path)), path);
  // Raw bytes from a narrow path that was not code page 936 come back unchanged.
  EXPECT_EQ(os::PathToAnsi(os::PathFromAnsi("bad\xFF")), "bad\xFF");
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessRedirected) {
  const fs::path real = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(os::ProgramFolder(), real);
  os::SetProgramFolderForTesting("/somewhere/else");
  EXPECT_EQ(os::ProgramFolder(), fs::path("/somewhere/else"));
  os::SetProgramFolderForTesting({});
  EXPECT_EQ(os::ProgramFolder(), real);
}

// Where the folder falls back to without HOME: the password database's home.
fs::path PasswdConfigFolder() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return {};
  return fs::path(entry->pw_dir) / ".config";
}

struct EnvCase {
  std::optional<std::string> configHome;
  std::optional<std::string> home;
  fs::path expected;  // empty: PasswdConfigFolder()
};

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Each test runs in its own process, so changing the environment here is safe.
TEST(UserConfigFolder, FollowsXdgConfigHomeThenHome) {
  const std::vector<EnvCase> cases = {
      {"/xdg/config", "/home/u", "/xdg/config"},
      {"relative/config", "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {std::nullopt, "/home/u", "/home/u/.config"},
      {std::nullopt, std::nullopt, {}},
  };
  for (const EnvCase& c : cases) {
    SetOrUnset("XDG_CONFIG_HOME", c.configHome);
    SetOrUnset("HOME", c.home);
    const fs::path expected = c.expected.empty() ? PasswdConfigFolder() : c.expected;
    EXPECT_EQ(os::UserConfigFolder(), expected) << c.configHome.value_or("(unset)");
  }
  os::SetUserConfigFolderForTesting("/redirected");
  EXPECT_EQ(os::UserConfigFolder(), fs::path("/redirected"));
  os::SetUserConfigFolderForTesting({});
  EXPECT_EQ(os::UserConfigFolder(), PasswdConfigFolder());
}

TEST(UserDataFolder, FollowsXdgDataHomeThenHome) {
  const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, fs::path>> cases = {
      {"/xdg/data", "/home/u", "/xdg/data"},
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {std::nullopt, "/home/u", "/home/u/.local/share"},
  };
  for (const auto& [dataHome, home, expected] : cases) {
    SetOrUnset("XDG_DATA_HOME", dataHome);
    SetOrUnset("HOME", home);
    EXPECT_EQ(os::UserDataFolder(), expected) << dataHome.value_or("(unset)");
  }
}

// ---- Files the program keeps beside itself ----------------------------------

TEST(ProgramFiles, AWritableProgramFolderHoldsThemAll) {
  testsupport::ScopedProgramFolders folders;
  ASSERT_TRUE(os::ProgramFolderIsWritable());  // asked of the system
  EXPECT_EQ(os::ProgramFileForWriting("custom.ini"), folders.program() / "custom.ini");
  EXPECT_EQ(os::ProgramFileForWriting("pcms", os::ProgramFileKind::kRecording), folders.program() / "pcms");
  EXPECT_EQ(os::ProgramFileForReading("Mouse/1key.json"), folders.program() / "Mouse/1key.json");
  EXPECT_TRUE(os::ShippedFileFor(folders.program() / "custom.ini").empty());
}

TEST(ProgramFiles, AFolderTheUserCannotWriteSendsThemToTheUsersFolders) {
  testsupport::ScopedProgramFolders folders;
  os::SetProgramFolderForTesting(folders.program() / "absent");  // nobody can write there
  const fs::path program = folders.program() / "absent";
  const fs::path own = folders.userConfig() / "talvex";
  EXPECT_FALSE(os::ProgramFolderIsWritable());
  EXPECT_EQ(os::ProgramFileForWriting("custom.ini"), own / "custom.ini");
  EXPECT_EQ(os::ProgramFileForWriting("Mouse/1key.json"), own / "Mouse/1key.json");
  EXPECT_EQ(os::ProgramFileForWriting("pcms", os::ProgramFileKind::kRecording),
            folders.userData() / "talvex" / "pcms");

  // Each file is read from the user's copy when there is one, else where it was shipped.
  EXPECT_EQ(os::ProgramFileForReading("Mouse/1key.json"), program / "Mouse/1key.json");
  fs::create_directories(own / "Mouse");
  testsupport::WriteFileBytes(own / "Mouse/1key.json", "{}");
  EXPECT_EQ(os::ProgramFileForReading("Mouse/1key.json"), own / "Mouse/1key.json");
  EXPECT_EQ(os::ProgramFileForReading("Mouse/2defaultkey.json"), program / "Mouse/2defaultkey.json");

  EXPECT_EQ(os::ShippedFileFor(own / "custom.ini"), program / "custom.ini");
  EXPECT_EQ(os::ShippedFileFor(own / "Mouse" / ".." / "custom.ini"), program / "custom.ini");
  EXPECT_TRUE(os::ShippedFileFor(own).empty());
  EXPECT_TRUE(os::ShippedFileFor(own / ".." / "custom.ini").empty());
  EXPECT_TRUE(os::ShippedFileFor(folders.machineData() / "custom.ini").empty());
}

TEST(ProgramFiles, TheAnswerIsKeptForTheProcess) {
  testsupport::ScopedProgramFolders folders;
  const fs::path later = folders.program() / "later";
  os::SetProgramFolderForTesting(later);
  EXPECT_FALSE(os::ProgramFolderIsWritable());
  fs::create_directories(later);  // becoming writable does not move the files mid-run
  EXPECT_FALSE(os::ProgramFolderIsWritable());
  EXPECT_EQ(os::ProgramFileForWriting("custom.ini"), folders.userConfig() / "talvex" / "custom.ini");
}

TEST(MachineDataFolder, TakesFirstAbsoluteXdgDataDir) {
  const std::vector<std::pair<std::optional<std::string>, fs::path>> cases = {
      {"/opt/share:/usr/share", "/opt/share"},
      {"relative:/srv/data:/usr/share", "/srv/data"},
      {":", "/usr/share"},
      {"", "/usr/share"},
      {std::nullopt, "/usr/share"},
  };
  for (const auto& [dirs, expected] : cases) {
    SetOrUnset("XDG_DATA_DIRS", dirs);
    EXPECT_EQ(os::MachineDataFolder(), expected) << dirs.value_or("(unset)");
  }
  os::SetMachineDataFolderForTesting("/redirected");
  EXPECT_EQ(os::MachineDataFolder(), fs::path("/redirected"));
  os::SetMachineDataFolderForTesting({});
  EXPECT_EQ(os::MachineDataFolder(), fs::path("/usr/share"));
}

TEST(ScopedProgramFolders, RedirectsAllFourFoldersForItsLifetime) {
  const fs::path real = os::ProgramFolder();
  {
    testsupport::ScopedProgramFolders folders;
    EXPECT_EQ(os::ProgramFolder(), folders.program());
    EXPECT_EQ(os::UserConfigFolder(), folders.userConfig());
    EXPECT_EQ(os::UserDataFolder(), folders.userData());
    EXPECT_EQ(os::MachineDataFolder(), folders.machineData());
  }
  EXPECT_EQ(os::ProgramFolder(), real);
}

}  // namespace
