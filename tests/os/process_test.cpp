#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "os/file_io.h"
#include "os/process.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// The started program sees its arguments as given, no shell reads them, and
// no descriptor of this process but the standard ones reaches it.
TEST(ProcessTest, TheProgramRunsWithItsArgumentsAndNoInheritedDescriptors) {
  testsupport::TempFolder folder;
  const std::filesystem::path script = folder / "program";
  const std::filesystem::path out = folder / "out";
  testsupport::WriteFileBytes(script,
                              "#!/bin/sh\nls /proc/$$/fd > \"" + (folder / "fds").string() +
                                  "\"\nprintf '%s|' \"$@\" > \"" + (folder / "args.tmp").string() + "\"\nmv \"" +
                                  (folder / "args.tmp").string() + "\" \"" + out.string() + "\"\n");
  ::chmod(script.c_str(), 0700);
  const int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(leaked, 3);

  ASSERT_TRUE(os::StartProcess(script, {"/install", "$(touch x); *"}));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ::close(leaked);
  EXPECT_EQ(os::ReadRegularFile(out, 4096).value_or(""), "/install|$(touch x); *|");
  const std::string fds = os::ReadRegularFile(folder / "fds", 4096).value_or("");
  // The shell has its own descriptors, 0 to 2 and the one ls lists with; none
  // is the leaked one unless it happens to reuse the number.
  EXPECT_EQ(fds.find(std::to_string(leaked) + "\n"), std::string::npos) << fds;
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  EXPECT_FALSE(os::StartProcess(folder / "missing", {}));
}

}  // namespace
