#include "os/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "os/paths.h"
#include "support/temp_folder.h"

namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  std::filesystem::path KeyFile() const { return folders_.userConfig() / "talvex" / "data.key"; }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(DataProtectionTest, RoundTripGivesThePlainValueBack) {
  for (const std::string& plain : {std::string(), std::string("token-1234"), std::string("a\0b", 3)}) {
    const std::optional<std::string> protectedValue = os::ProtectData(plain);
    ASSERT_TRUE(protectedValue);
    EXPECT_EQ(protectedValue->size(), 12 + plain.size() + 16);
    EXPECT_EQ(os::UnprotectData(*protectedValue), plain);
  }
}

TEST_F(DataProtectionTest, SameValueProtectsDifferentlyEachTime) {
  EXPECT_NE(os::ProtectData("token"), os::ProtectData("token"));
}

TEST_F(DataProtectionTest, AlteredByteIsRefused) {
  const std::string protectedValue = *os::ProtectData("authData");
  for (const std::size_t index : {std::size_t{0}, std::size_t{12}, protectedValue.size() - 1}) {
    std::string altered = protectedValue;
    altered[index] = static_cast<char>(altered[index] ^ 0x01);
    EXPECT_EQ(os::UnprotectData(altered), std::nullopt) << "byte " << index;
  }
  EXPECT_EQ(os::UnprotectData(protectedValue.substr(0, protectedValue.size() - 1)), std::nullopt);
}

TEST_F(DataProtectionTest, PlainValuesOfEarlierVersionsAreRefused) {
  ASSERT_TRUE(os::ProtectData("creates the key"));
  EXPECT_EQ(os::UnprotectData(""), std::nullopt);
  EXPECT_EQ(os::UnprotectData("short"), std::nullopt);
  EXPECT_EQ(os::UnprotectData("dG9rZW4tZnJvbS1hbi1lYXJsaWVyLXZlcnNpb24="), std::nullopt);
}

TEST_F(DataProtectionTest, KeyFileIsPrivateToTheUser) {
  ASSERT_TRUE(os::ProtectData("x"));

  struct stat status;
  ASSERT_EQ(stat(KeyFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 32);
  ASSERT_EQ(stat(KeyFile().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(DataProtectionTest, WithoutAKeyNothingDecryptsAndNoKeyIsCreated) {
  EXPECT_EQ(os::UnprotectData(std::string(40, 'x')), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(DataProtectionTest, ValueFromAnotherKeyIsRefused) {
  const std::string protectedValue = *os::ProtectData("token");
  testsupport::TempFolder otherUser;
  os::SetUserConfigFolderForTesting(otherUser.path());
  ASSERT_TRUE(os::ProtectData("makes the other user's key"));

  EXPECT_EQ(os::UnprotectData(protectedValue), std::nullopt);
}

TEST_F(DataProtectionTest, KeyFileOfTheWrongSizeIsNeitherUsedNorReplaced) {
  std::filesystem::create_directories(KeyFile().parent_path());
  testsupport::WriteFileBytes(KeyFile(), "too short");

  EXPECT_EQ(os::ProtectData("token"), std::nullopt);
  EXPECT_EQ(testsupport::ReadFileBytes(KeyFile()), "too short");
}

TEST_F(DataProtectionTest, KeyOutlivesTheProcessThatMadeIt) {
  ASSERT_EQ(testsupport::RunInChildProcess([&] {
              const std::optional<std::string> value = os::ProtectData("token");
              if (!value) throw std::runtime_error("protect failed");
              testsupport::WriteFileBytes(folders_.program() / "value", *value);
            }),
            0);

  EXPECT_EQ(os::UnprotectData(testsupport::ReadFileBytes(folders_.program() / "value")), "token");
}

TEST_F(DataProtectionTest, TwoProcessesCreatingTheKeyAtOnceAgree) {
  // Both children wait on a pipe so they reach key creation together.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  auto protectAfterGate = [&](const std::string& name) {
    close(gate[1]);
    char byte;
    if (read(gate[0], &byte, 1) != 0) throw std::runtime_error("gate");
    const std::optional<std::string> value = os::ProtectData(name);
    if (!value) throw std::runtime_error("protect failed");
    testsupport::WriteFileBytes(folders_.program() / name, *value);
  };
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      int code = 0;
      try {
        protectAfterGate(i == 0 ? "first" : "second");
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate: both reads see end of file
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Each value decrypts with the one key file left behind, here in a
  // process that made neither of them.
  for (const char* name : {"first", "second"}) {
    EXPECT_EQ(os::UnprotectData(testsupport::ReadFileBytes(folders_.program() / name)), name);
  }
}

}  // namespace
