// What tests and benchmarks need to run the whole program in private
// folders: the program's folder laid out as the build lays it out, and a
// wait on a condition with the real clock.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "os/single_instance.h"
#include "support/temp_folder.h"

namespace testsupport {

// The program's folder as the build lays it out beside the executable: the
// packed skin (skinZip) and the shipped default key files (every file of
// keyFolder into "Mouse").
inline void LayOutProgramFolder(const std::filesystem::path& program, const std::filesystem::path& skinZip,
                                const std::filesystem::path& keyFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(program / "resources");
  fs::copy_file(skinZip, program / "resources" / "IDR_ZIPRES.ZIPRES");
  fs::create_directories(program / "Mouse");
  for (const fs::directory_entry& entry : fs::directory_iterator(keyFolder)) {
    fs::copy_file(entry.path(), program / "Mouse" / entry.path().filename());
  }
}

// Polls done every poll until it holds (true) or timeout has passed (done's
// last answer).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout,
                      std::chrono::steady_clock::duration poll = std::chrono::milliseconds(1)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(poll);
  }
  return true;
}

// Private folders for a whole run of the program, its own folder laid out:
// the settings, the autostart entry and the single-instance lock never meet
// a real installation's. Made before the settings object first reads them.
class PrivateProgramFolders {
 public:
  PrivateProgramFolders(const std::filesystem::path& skinZip, const std::filesystem::path& keyFolder) {
    os::testing::SetRuntimeFolderForTesting(runtime_.path());
    LayOutProgramFolder(folders_.program(), skinZip, keyFolder);
  }

  const std::filesystem::path& program() const { return folders_.program(); }

 private:
  TempFolder runtime_;
  ScopedProgramFolders folders_;
};

}  // namespace testsupport
