#include "os/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "support/recording_shell.h"

namespace {

namespace fs = std::filesystem;

struct ArgumentCase {
  std::wstring target;
  std::string argument;  // empty: refused
};

TEST(ShellOpenArgumentTest, AddressesPassUnchangedAndPathsTakeSlashes) {
  const ArgumentCase cases[] = {
      {L"https://example.com/a b?x=1&y='2'", "https://example.com/a b?x=1&y='2'"},
      {L"mailto:someone@example.com", "mailto:someone@example.com"},
      {L"x-talvex+1.0:thing", "x-talvex+1.0:thing"},
      {L"/home/user/My Files/report.pdf", "/home/user/My Files/report.pdf"},
      {L"docs\\notes\\a.txt", "docs/notes/a.txt"},
      {L"C:\\Programs\\tool.exe", "C:/Programs/tool.exe"},  // one letter is a drive, not a scheme
      {L"/tmp/\u6587\u6863.txt", "/tmp/\xE6\x96\x87\xE6\xA1\xA3.txt"},
      {L"", ""},
      {L"--help", ""},
      {L"-x", ""},
      {std::wstring(L"/tmp/a\0b", 8), ""},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(os::ShellOpenArgument(c.target), c.argument) << os::ShellOpenArgument(c.target);
  }
}

TEST(ShellOpenTest, RecordingBackendKeepsTargetsAndRefusalsNeverReachIt) {
  {
    testsupport::RecordingShellBackend shell;
    EXPECT_TRUE(os::ShellOpen(L"https://example.com/"));
    EXPECT_TRUE(os::ShellOpen(L"C:\\a.txt"));
    EXPECT_FALSE(os::ShellOpen(L""));
    EXPECT_FALSE(os::ShellOpen(L"--version"));
    EXPECT_EQ(shell.Opened(), (std::vector<std::wstring>{L"https://example.com/", L"C:\\a.txt"}));
  }
  // Gone with its scope: a new recorder starts empty and is the one in force.
  testsupport::RecordingShellBackend next;
  EXPECT_TRUE(os::ShellOpen(L"/tmp/x"));
  EXPECT_EQ(next.Opened(), std::vector<std::wstring>{L"/tmp/x"});
}

// A stand-in xdg-open on PATH that writes its argument count and arguments
// to a file, so the test sees exactly what the process received.
class XdgOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = folder_ / "bin";
    fs::create_directories(bin);
    const std::string script = "#!/bin/sh\n"
                               "out='" + (folder_ / "args").string() + "'\n"
                               "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                               "mv \"$out.tmp\" \"$out\"\n";
    testsupport::WriteFileBytes(bin / "xdg-open", script);
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

  std::string WaitForArguments() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(folder_ / "args") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testsupport::ReadFileBytes(folder_ / "args");
  }

  testsupport::TempFolder folder_;
  std::string oldPath_;
};

TEST_F(XdgOpenTest, TargetIsOneArgumentThatNoShellInterprets) {
  const fs::path marker = folder_ / "pwned";
  const std::wstring target = L"https://example.com/?q=a b;$(touch " + marker.wstring() + L")&x='\"`id`\"' *";
  os::XdgOpenBackend backend;
  ASSERT_TRUE(backend.Open(target));
  EXPECT_EQ(WaitForArguments(),
            "1\nhttps://example.com/?q=a b;$(touch " + marker.string() + ")&x='\"`id`\"' *\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(XdgOpenTest, PathTargetArrivesWithSlashes) {
  os::XdgOpenBackend backend;
  ASSERT_TRUE(backend.Open(L"docs\\My Notes.txt"));
  EXPECT_EQ(WaitForArguments(), "1\ndocs/My Notes.txt\n");
}

TEST_F(XdgOpenTest, MissingHandlerOrRefusedTargetIsFalse) {
  ::setenv("PATH", (folder_ / "empty").c_str(), 1);
  os::XdgOpenBackend backend;
  EXPECT_FALSE(backend.Open(L"https://example.com/"));
  EXPECT_FALSE(backend.Open(L"-v"));
}

}  // namespace
