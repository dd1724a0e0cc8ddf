// A child program gets the descriptors it is given at the numbers asked for
// and no other of ours, and the environment with the overrides.
#include "os/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace {

int HighestOpenDescriptor() {
  int highest = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string name = entry.path().filename().string();
    highest = std::max(highest, std::atoi(name.c_str()));
  }
  return highest;
}

std::string ReadAll(int fd) {
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  return text;
}

TEST(ChildProcessTest, TheChildHasOnlyTheGivenDescriptorsAndTheEnvironmentOverride) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  // Inheritable descriptors of ours that the child must not see, one below
  // the highest number it is given and one above. The numbers follow what
  // this process already holds, since whoever started it may have left some
  // of its own open.
  const int devNull = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(devNull, 0);
  const int below = ::fcntl(devNull, F_DUPFD, 3);
  ASSERT_GE(below, 3);
  const int given = HighestOpenDescriptor() + 2;
  const int above = ::fcntl(devNull, F_DUPFD, given + 1);
  ASSERT_GT(above, given);
  os::ChildProcess child;
  os::ChildProcessOptions options;
  options.descriptors = {{1, out[1]}, {given, out[1]}};
  options.environment = {{"TALVEX_CHILD_VALUE", "a b;$(x)"}};
  ASSERT_TRUE(child.Start("/bin/sh",
                          // A plain command, not a pipeline: the shell would hold the
                          // pipe's ends while ls reads its descriptors.
                          {"-c", "printf '%s\\n' \"$TALVEX_CHILD_VALUE\"; ls /proc/$$/fd"},
                          options));
  ::close(out[1]);
  const std::string got = ReadAll(out[0]);
  ::close(out[0]);
  ::close(above);
  ::close(below);
  ::close(devNull);
  EXPECT_TRUE(child.WaitFor(std::chrono::seconds(10)));
  EXPECT_TRUE(child.ExitedCleanly());
  const std::size_t lineEnd = got.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << got;
  EXPECT_EQ(got.substr(0, lineEnd), "a b;$(x)");
  std::set<int> descriptors;
  std::istringstream listed(got.substr(lineEnd + 1));
  for (int fd; listed >> fd;) descriptors.insert(fd);
  EXPECT_EQ(descriptors, (std::set<int>{0, 1, 2, given})) << got;
}

TEST(ChildProcessTest, AProgramThatCannotStartIsReported) {
  os::ChildProcess child;
  EXPECT_FALSE(child.Start("/nonexistent/program", {}, {}));
  EXPECT_FALSE(child.Running());
}

}  // namespace
