// Test fixtures shared by every test folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Path of a name inside the folder.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points the program, user-configuration, user-data and machine-data folders at
// sub-folders of one temporary folder for the life of the object, so a test
// never touches the real ones.
class ScopedProgramFolders {
 public:
  ScopedProgramFolders();
  ~ScopedProgramFolders();

  // The folder holding the four.
  const std::filesystem::path& root() const { return root_.path(); }
  const std::filesystem::path& program() const { return program_; }
  const std::filesystem::path& userConfig() const { return userConfig_; }
  const std::filesystem::path& userData() const { return userData_; }
  const std::filesystem::path& machineData() const { return machineData_; }

 private:
  TempFolder root_;
  std::filesystem::path program_;
  std::filesystem::path userConfig_;
  std::filesystem::path userData_;
  std::filesystem::path machineData_;
};

// One set of private folders for the whole test process, for binaries whose
// settings objects read their folders once. The folder settings keep pointing
// at them until the very end, since a detached thread of the program may still
// ask for them while the process exits; the files are removed at exit.
ScopedProgramFolders& ProcessProgramFolders();

// Runs body in a forked child process and returns its exit status: 0 when
// body returned, 1 when it threw, or the signal number + 128. Fork before
// starting threads in the parent.
int RunInChildProcess(const std::function<void()>& body);

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport
