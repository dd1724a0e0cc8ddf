#include "os/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "os/seam.h"

extern char** environ;

namespace os {

namespace {

class SpawnStarter final : public IProcessStarter {
 public:
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    std::string file = program.string();
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    argv.push_back(file.data());
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Nothing of this process but its standard streams reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
};

IProcessStarter& TheSpawnStarter() {
  static SpawnStarter* const starter = new SpawnStarter;
  return *starter;
}

Seam<IProcessStarter> g_processStarter{TheSpawnStarter};

}  // namespace

bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  return GetProcessStarter().Start(program, arguments);
}

IProcessStarter& GetProcessStarter() { return g_processStarter.Get(); }
IProcessStarter* InstallProcessStarter(IProcessStarter* starter) { return g_processStarter.Install(starter); }

}  // namespace os
