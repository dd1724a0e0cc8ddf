#include "support/private_pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "os/audio_capture_pulse.h"

namespace testsupport {

using namespace std::chrono_literals;

PrivatePulseServer::PrivatePulseServer() {
  const std::string dir = folder_.path().string();
  socket_ = dir + "/native";
  const std::string protocol = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
  std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no",
                                   "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
                                   "--log-level=0", "-L", protocol, "-L",
                                   "module-null-source source_name=test_mic description=Test_Microphone",
                                   "-L", "module-null-sink sink_name=test_out"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Not ctest's pipes: a server outliving a killed test would keep them open
  // and ctest waiting for their end.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  const int spawned = posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    why_ = "pulseaudio cannot be run (is it installed?)";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      why_ = "pulseaudio ended at once";
      return;
    }
    if (std::filesystem::exists(socket_)) {
      capture_ = os::MakePulseAudioCapture(Server());
      if (capture_ != nullptr) return;
    }
    std::this_thread::sleep_for(50ms);
  }
  why_ = "the private pulseaudio server did not answer within 10 s";
}

PrivatePulseServer::~PrivatePulseServer() {
  capture_.reset();
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace testsupport
