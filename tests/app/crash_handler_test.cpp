#include "app/crash_handler.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "support/temp_folder.h"

namespace {

TEST(CrashDumpName, FollowsTheReportFormat) {
  char name[96];
  // 2026-12-21 16:30:53 local time.
  FormatCrashDumpName(1797870653L, 4242, 4243, name, sizeof name);
  EXPECT_STREQ(name, "v1.0-20261221-163053-4242-4243.dmp");
  FormatCrashDumpName(0, 1, 2, name, sizeof name);
  EXPECT_STREQ(name, "v1.0-19700101-000000-1-2.dmp");
}

TEST(CrashDump, WritesTheSignalAndABacktrace) {
  testsupport::TempFolder folder;
  const auto path = folder / "report.dmp";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  siginfo_t info{};
  info.si_signo = SIGSEGV;
  EXPECT_EQ(WriteCrashDump(fd, &info, "tag"), 1);
  close(fd);
  const std::string report = testsupport::ReadFileBytes(path);
  EXPECT_NE(report.find("signal 11"), std::string::npos) << report;
  EXPECT_NE(report.find("backtrace:"), std::string::npos);
}

TEST(CrashDump, APlantedLinkUnderTheReportsNameIsNeitherFollowedNorTruncated) {
  testsupport::TempFolder folder;
  const auto target = folder / "precious";
  testsupport::WriteFileBytes(target, "keep me");
  const int status = testsupport::RunInChildProcess([&] {
    if (chdir(folder.path().c_str()) != 0) _exit(2);
    // Links under every name the report can take in the next seconds (the
    // handler is not installed, so the names are in UTC).
    const long now = static_cast<long>(time(nullptr));
    for (long second = now - 1; second <= now + 3; ++second) {
      char name[96];
      FormatCrashDumpName(second, getpid(), getpid(), name, sizeof name);
      if (symlink(target.c_str(), name) != 0) _exit(3);
    }
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    WriteCrashDump(-1, &info, "v1.0");
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "keep me");
  int links = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.is_symlink()) ++links;
  }
  EXPECT_EQ(links, 5);
}

TEST(CrashDump, AFatalSignalLeavesAPrivateReportAndEndsTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallCrashHandler();
    raise(SIGSEGV);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // ended by the signal itself

  // The report lands in the current folder, named after the child.
  const std::string suffix = "-" + std::to_string(child) + "-" + std::to_string(child) + ".dmp";
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("v1.0-", 0) != 0 || name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const auto perms = std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(testsupport::ReadFileBytes(entry.path()).find("signal 11"), std::string::npos);
    std::filesystem::remove(entry.path());
    found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
