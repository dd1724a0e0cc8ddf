// Starting another program: the stand-in for the system's process creation.
//
// The real starter runs the program file itself (never through a shell, so
// no character of a path or argument is interpreted), with only the standard
// descriptors inherited, and does not wait for it. Tests install a recording
// starter, so nothing is ever run from a test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace os {

class IProcessStarter {
 public:
  virtual ~IProcessStarter() = default;
  // True when the program could be started.
  virtual bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

// Starts the program with the starter in force.
bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The starter in force: the real one unless another was installed.
// Installing returns the one it replaces; nullptr puts the real one back.
IProcessStarter& GetProcessStarter();
IProcessStarter* InstallProcessStarter(IProcessStarter* starter);

}  // namespace os
